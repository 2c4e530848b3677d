// The start-up check of the history's header, and the log text that shows a first line it
// refuses: the plug-in's alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The history's first line found while its start is read, each piece looked at as it arrives and
// each byte once: where the line ends and, in a UTF-8 history, whether a control character stands
// in it.
class FirstLineScan {
 public:
  // Takes the bytes the history's start `text` gained, its last `added`; true once the first line
  // has ended in them.
  bool ended(std::string_view text, std::size_t added);
  // The first line of that `text`, as the header check reads it, as UTF-8 text: without its LF or
  // CR LF, and without a byte-order mark in front, which a spreadsheet may have saved there unseen.
  // A view of `text`, or, for a history saved as UTF-16 ("Unicode text"), of `decoded`, which
  // holds it decoded.
  std::string_view line(std::string_view text, std::string& decoded) const;
  // Whether `line`, the first line that `line` read from that `text`, holds a control character,
  // which its log line shows escaped.
  bool holdsControl(std::string_view text, std::string_view line) const;

 private:
  // Where the first control character of a UTF-8 `text` stands, LF included; npos while none.
  std::size_t control_ = std::string_view::npos;
  // Where the first line's LF stands; npos while none has come.
  std::size_t end_ = std::string_view::npos;
  bool utf8_ = true;
};

// Appends text for a log line, the log's rule for control characters: each C0 control and DEL
// shown as an escape ("\t", "\x1B"), so that no log line carries one; every other byte as it
// stands, as the host's log keeps bytes. (highwater-history prints by the terminal's rule,
// terminalText, which a terminal needs: C1 controls escaped too, and bytes that are no UTF-8
// replaced. The log's lines stay byte for byte as hosts and players have always seen them.)
void appendLogText(std::string& shown, std::string_view text);
// Whether `text` holds a control character, which a log line shows escaped.
bool needsEscaping(std::string_view text);
