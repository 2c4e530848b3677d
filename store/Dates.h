// A calendar day, and dates as people and spreadsheets write them. Shared by the history reader,
// the summary and the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct Date {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31

  // Days since 1 January 1970; what the chart's date axis measures.
  int64_t daysSinceEpoch() const;
  // "yyyy-mm-dd", which nobody reads with day and month swapped.
  std::string text() const;
  // The date `days` days after 1 January 1970.
  static Date fromDaysSinceEpoch(int64_t days);
  auto operator<=>(const Date&) const = default;
};

// A date as people write it: "dd/mm/yyyy" (the plug-in's), "d/m/yyyy", "d.m.yyyy", "yyyy-mm-dd",
// or month first. Which order a "d/m/yyyy" date is in is certain only where one of its first two
// numbers exceeds 12 or makes no calendar day the other way round.
struct DateReading {
  enum class Kind { none, certain, ambiguous };
  // plugIn: day first, as the plug-in's own rows are; what a spreadsheet's rows show outweighs it.
  enum class Order { unknown, dayFirst, monthFirst, plugIn };
  Kind kind = Kind::none;
  Order order = Order::unknown;  // certain: which order it showed, if it had one at all
  Date date;                     // certain: the date, whichever order showed it; ambiguous: read day first
  Date monthFirst;               // ambiguous: read month first
};
DateReading readDate(std::string_view text);

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The number `text` holds when it is `least` to `most` digits and nothing else.
std::optional<int> digitsNumber(std::string_view text, std::size_t least, std::size_t most);
inline bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

inline bool isCalendarDay(int year, int month, int day) {
  static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (static_cast<unsigned>(month - 1) >= 12 || day < 1 || day > days[month - 1]) return false;
  return day < 29 || month != 2 || isLeapYear(year);
}

// The date of "one/two/year", day first or month first as far as the numbers tell. Inline: every
// row of a long history reads its date here.
inline DateReading readDayMonth(int one, int two, int year) {
  DateReading reading;
  const bool dayFirst = isCalendarDay(year, two, one);
  const bool monthFirst = isCalendarDay(year, one, two);
  if (dayFirst && monthFirst && one != two) {
    reading.kind = DateReading::Kind::ambiguous;
    reading.date = Date{year, two, one};
    reading.monthFirst = Date{year, one, two};
  } else if (dayFirst || monthFirst) {
    reading.kind = DateReading::Kind::certain;
    reading.date = dayFirst ? Date{year, two, one} : Date{year, one, two};
    if (!(dayFirst && monthFirst)) {
      reading.order = dayFirst ? DateReading::Order::dayFirst : DateReading::Order::monthFirst;
    }
  }
  return reading;
}
