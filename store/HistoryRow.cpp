// What a history row holds, written and read, and how its lines are told apart.
#include "HistoryRow.h"

#include <charconv>

#include "CsvFields.h"
#include "Platform.h"
#include "ValueFile.h"

// Turns ranked results into history rows and reads rows back into their parts. Writing joins mode,
// rating, rank and date with commas, the date having been made text beforehand. For reading,
// filledLines cuts text into lines and readRowMeaning judges one of them, splitting it into
// caller-owned fields before looking up the mode and checking the rating. Both hand back views
// rather than copies, so the text and the fields must outlive the results.
std::string rankTitle(int32_t tier) {
  // Tier 21's title begins with a space, as the history rows have always shown it.
  static const char* const titles[] = {
      "Unranked",          "Bronze I",
      "Bronze II",         "Bronze III",
      "Silver I",          "Silver II",
      "Silver III",        "Gold I",
      "Gold II",           "Gold III",
      "Platinum I",        "Platinum II",
      "Platinum III",      "Diamond I",
      "Diamond II",        "Diamond III",
      "Champion I",        "Champion II",
      "Champion III",      "Grand Champion I",
      "Grand Champion II", " Grand Champion III",
      "Supersonic Legend",
  };
  if (tier < 0 || tier >= static_cast<int32_t>(std::size(titles))) return "Unknown";
  return titles[tier];
}

std::string formatHistoryDate(std::time_t when) {
  std::tm local{};
  if (!filestore::platform::localTime(when, local)) return {};
  char buffer[15];
  // Returns 0 when the text and its terminator don't fit, which they do up to an eight-digit year
  // (6 + 8 + 1 = 15), so a longer one gives an empty string.
  std::size_t length = std::strftime(buffer, sizeof buffer, "%d/%m/%Y", &local);
  return std::string(buffer, length);
}

// Nothing is quoted, so a comma in `mode` or `date` would shift the fields. "Duel", 1234.9, tier
// 4, division 0 and "16/12/2026" give "Duel,1234,Silver I Div 1,16/12/2026".
std::string formatHistoryRow(std::string_view mode, float rating, int32_t tier, int32_t division,
                             std::string_view date) {
  std::string row;
  row.reserve(64);
  row.append(mode);
  row += ',';
  row += std::to_string(wholeRating(rating));
  row += ',';
  row += rankTitle(tier);
  row += " Div ";
  // Widened so that the largest division still counts up instead of overflowing.
  row += std::to_string(int64_t{division} + 1);
  row += ',';
  row.append(date);
  return row;
}

std::vector<std::string_view> filledLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Trimming only decides whether the line counts; the view kept still has its outer blanks.
    if (!trimmed(line).empty()) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

RowVerdict readRowMeaning(std::string_view line, bool mayBeHeader, CsvFields& fields, RowMeaning& row) {
  switch (splitHistoryLine(line, mayBeHeader, fields)) {
    case LineFields::header:
      return RowVerdict::header;
    case LineFields::tooFew:
      return RowVerdict::tooFew;
    case LineFields::row:
      break;
  }
  row.mode = findModeByHistoryName(fields.field[0]);
  if (row.mode == nullptr) return RowVerdict::unknownMode;
  const std::string_view rating = fields.field[1];
  const auto [stop, failure] = std::from_chars(rating.data(), rating.data() + rating.size(), row.rating);
  // The number must fill the whole field: "1200.5" stops at the point and is refused, though
  // `row.rating` already holds 1200.
  if (rating.empty() || failure != std::errc() || stop != rating.data() + rating.size())
    return RowVerdict::ratingNotWhole;
  row.rank = fields.field[2];
  row.dateText = fields.field[3];
  // A date that can't be read doesn't refuse the row; the caller has to look at `row.date`.
  row.date = readDate(row.dateText);
  return RowVerdict::row;
}
