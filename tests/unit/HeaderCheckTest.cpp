// The header check's reading of the history's first line, as the start-up reads it: piece by
// piece, each piece scanned as it comes, and the line shown in the log with its control
// characters escaped.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "HeaderCheck.h"

namespace {

// What a scan of `text`, read in pieces of `piece` bytes, makes of it: the first line, how much
// was read before the scan said the line had ended, and whether the line holds a control
// character.
struct Scanned {
  std::string line;
  std::size_t read = 0;
  bool ended = false;
  bool holdsControl = false;
};

Scanned scanned(std::string_view text, std::size_t piece) {
  FirstLineScan scan;
  Scanned out;
  while (out.read < text.size() && !out.ended) {
    const std::size_t added = std::min(piece, text.size() - out.read);
    out.read += added;
    out.ended = scan.ended(text.substr(0, out.read), added);
  }
  std::string decoded;
  const std::string_view head = text.substr(0, out.read);
  const std::string_view line = scan.line(head, decoded);
  out.line = line;
  out.holdsControl = scan.holdsControl(head, line);
  return out;
}

TEST(HeaderCheck, FirstLineDropsOnlyItsLineEndAndAByteOrderMark) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"GameMode,PeakMMR,Rank,DateAchieved\r\nrow\r\n", "GameMode,PeakMMR,Rank,DateAchieved"},
      {"GameMode,PeakMMR,Rank,DateAchieved\nrow\n", "GameMode,PeakMMR,Rank,DateAchieved"},
      {"no line end", "no line end"},
      {"", ""},
      {"\r\n", ""},
      {"trailing cr\r", "trailing cr\r"},
      {"\xEF\xBB\xBFGameMode,PeakMMR,Rank,DateAchieved\r\n", "GameMode,PeakMMR,Rank,DateAchieved"},
      {"\xEF\xBB\xBF", ""},
      {"x\xEF\xBB\xBF\n", "x\xEF\xBB\xBF"},
      // UTF-8 by its first bytes: a UTF-16 mark behind them is two bytes of the line.
      {"\xEF\xBB\xBF\xFE\xFFx\r\n", "\xFE\xFFx"},
      {"\xEF\xBB\xBF\xFF\xFE\r\r\nrow\r\n", "\xFF\xFE\r"},
      // UTF-16 is decoded, its line end found in code units even where a piece splits one.
      {std::string_view("\xFF\xFEG\0a\0\r\0\n\0r\0", 12), "Ga"},
      {std::string_view("\xFE\xFF\0G\0a\0\n\0r", 10), "Ga"},
  };
  for (const auto& [text, line] : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20})
      EXPECT_EQ(scanned(text, piece).line, line) << '"' << text << "\" in pieces of " << piece;
  }
}

// Each control character, DEL included, at every offset of a first line longer than two blocks of
// the scan: escaped in the log's text, and, an LF, ending the line and the read right there.
TEST(HeaderCheck, AControlCharacterAnywhereInALongFirstLineIsFound) {
  constexpr std::size_t kLength = 200;
  const std::string rest = "\r\nDuel,900,Gold I Div 1,01/01/2026\r\n";
  std::string controls;
  for (int byte = 0; byte < 0x20; ++byte) controls += static_cast<char>(byte);
  controls += '\x7F';
  for (const char control : controls) {
    for (std::size_t at = 0; at < kLength; ++at) {
      std::string text(kLength, 'x');
      text[at] = control;
      text += rest;
      for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{64}, std::size_t{7}}) {
        const Scanned scan = scanned(text, piece);
        const std::string where =
            "byte " + std::to_string(control) + " at " + std::to_string(at) + ", pieces of " + std::to_string(piece);
        ASSERT_TRUE(scan.ended) << where;
        if (control == '\n') {
          EXPECT_EQ(scan.line, std::string(at, 'x')) << where;
          EXPECT_EQ(scan.read, std::min(text.size(), (at / piece + 1) * piece)) << where << ": read on past the LF";
          EXPECT_FALSE(scan.holdsControl) << where;
          continue;
        }
        EXPECT_EQ(scan.line, text.substr(0, kLength)) << where;
        EXPECT_TRUE(scan.holdsControl) << where;
        static const char hex[] = "0123456789ABCDEF";
        const auto value = static_cast<unsigned char>(control);
        const std::string escape = control == '\t' ? "\\t" : std::string("\\x") + hex[value >> 4] + hex[value & 0xF];
        std::string shown = "Recieved: ";
        appendLogText(shown, scan.line);
        EXPECT_EQ(shown, "Recieved: " + std::string(at, 'x') + escape + std::string(kLength - at - 1, 'x')) << where;
      }
    }
  }
}

}  // namespace
