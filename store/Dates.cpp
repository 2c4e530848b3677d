// Dates as people and spreadsheets write them, read into calendar days. Sections:
//   [dates.calendar]  days since 1970 and back, calendar days
//   [dates.forms]     the forms a date is written in, day or month first as far as its numbers tell
#include "Dates.h"

#include <cstdio>

// [dates.calendar] ----------------------------------------------------------------------------

int64_t Date::daysSinceEpoch() const {
  // Days from a civil date on the proleptic Gregorian calendar, counting March as the first month.
  const int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

Date Date::fromDaysSinceEpoch(int64_t days) {
  // The inverse of daysSinceEpoch, again with March as the first month of the year.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t marchMonth = (5 * dayOfYear + 2) / 153;
  const int month = static_cast<int>(marchMonth < 10 ? marchMonth + 3 : marchMonth - 9);
  return Date{static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0)), month,
              static_cast<int>(dayOfYear - (153 * marchMonth + 2) / 5 + 1)};
}

std::string Date::text() const {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  return buffer;
}

// [dates.forms] -------------------------------------------------------------------------------

std::optional<int> digitsNumber(std::string_view text, std::size_t least, std::size_t most) {
  if (text.size() < least || text.size() > most) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

namespace {

// `text` without a time of day after its date, as spreadsheets add one ("15/12/2026 00:00",
// "2026-12-15 00:00:00", "2026-12-15T00:00"): hours, minutes, maybe seconds, maybe AM or PM.
std::string_view withoutTime(std::string_view text) {
  const std::size_t gap = text.find_first_of(" T");
  if (gap == std::string_view::npos) return text;
  std::string_view time = text.substr(gap + 1);
  while (!time.empty() && time.front() == ' ') time.remove_prefix(1);
  if (time.ends_with("AM") || time.ends_with("PM") || time.ends_with("am") || time.ends_with("pm")) {
    time.remove_suffix(2);
    while (!time.empty() && time.back() == ' ') time.remove_suffix(1);
  }
  const std::size_t colon = time.find(':');
  if (colon == std::string_view::npos || !digitsNumber(time.substr(0, colon), 1, 2)) return text;
  const std::string_view rest = time.substr(colon + 1);
  const bool minutes = digitsNumber(rest, 2, 2).has_value();
  const bool seconds =
      rest.size() == 5 && rest[2] == ':' && digitsNumber(rest.substr(0, 2), 2, 2) && digitsNumber(rest.substr(3), 2, 2);
  return minutes || seconds ? text.substr(0, gap) : text;
}

}  // namespace

DateReading readDate(std::string_view text) {
  DateReading reading;
  text = withoutTime(text);
  const std::size_t first = text.find_first_of("-/.");
  if (first == std::string_view::npos) return reading;
  const std::size_t second = text.find(text[first], first + 1);
  if (second == std::string_view::npos) return reading;
  const std::string_view head = text.substr(0, first);
  const std::string_view middle = text.substr(first + 1, second - first - 1);
  const std::string_view tail = text.substr(second + 1);
  if (head.size() == 4) {
    // Year first (2026-12-15, 2026/12/15): never month last.
    const auto year = digitsNumber(head, 4, 4);
    const auto month = digitsNumber(middle, 1, 2);
    const auto day = digitsNumber(tail, 1, 2);
    if (year && month && day && isCalendarDay(*year, *month, *day)) {
      reading.kind = DateReading::Kind::certain;
      reading.date = Date{*year, *month, *day};
    }
    return reading;
  }
  if (text[first] == '-') return reading;
  const auto one = digitsNumber(head, 1, 2);
  const auto two = digitsNumber(middle, 1, 2);
  // A two-digit year, as spreadsheets show dates by default, is in this century.
  auto year = digitsNumber(tail, 4, 4);
  if (!year && (year = digitsNumber(tail, 2, 2))) *year += 2000;
  if (!one || !two || !year) return reading;
  return readDayMonth(*one, *two, *year);
}
