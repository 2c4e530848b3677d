// The README and the books in docs/ as a reader has them, so that a test can hold what they show
// (a usage line, an exit code, an output, a file to open) to what the programs and the tree are.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "Utf8.h"

// The repository's file at `name`, a path from its top ("README.md", "docs/storage.md").
inline std::filesystem::path repositoryFile(const std::string& name) {
  return std::filesystem::path(REPOSITORY_ROOT) / name;
}

inline std::string documentText(const std::string& name) { return readBytes(repositoryFile(name)); }

// A document's text with each run of blanks and line ends made one blank, so that a sentence is
// found however its lines were wrapped.
inline std::string documentProse(const std::string& name) {
  std::string prose;
  for (const char c : documentText(name)) {
    const bool blank = c == ' ' || c == '\n' || c == '\r';
    if (!blank) {
      prose += c;
    } else if (!prose.empty() && prose.back() != ' ') {
      prose += ' ';
    }
  }
  return prose;
}

// The lines of the first fenced code block after the first line that starts with `marker`.
inline std::vector<std::string> codeBlockAfter(const std::string& text, const std::string& marker) {
  std::vector<std::string> block;
  bool afterMarker = false;
  bool inBlock = false;
  for (const std::string& line : splitLines(text, "\n")) {
    if (!afterMarker) {
      afterMarker = line.starts_with(marker);
    } else if (line.starts_with("```")) {
      if (inBlock) return block;
      inBlock = true;
    } else if (inBlock) {
      block.push_back(line);
    }
  }
  return {};
}

// The cells of each row of the table whose header row is `headerRow`, blanks around each cell
// taken away.
inline std::vector<std::vector<std::string>> tableRows(const std::string& text, const std::string& headerRow) {
  std::vector<std::vector<std::string>> rows;
  bool inTable = false;
  for (const std::string& line : splitLines(text, "\n")) {
    if (!inTable) {
      inTable = line == headerRow;
      continue;
    }
    if (!line.starts_with("|")) break;
    if (line.starts_with("|---") || line.starts_with("| ---")) continue;
    std::vector<std::string> cells;
    for (std::size_t at = 1, end; (end = line.find('|', at)) != std::string::npos; at = end + 1) {
      std::string cell = line.substr(at, end - at);
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
    }
    rows.push_back(cells);
  }
  return rows;
}

// The words of a command line as a POSIX shell splits it: blanks apart, "double quotes" keep
// blanks.
inline std::vector<std::string> shellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// A command the docs show, to run here: `program` in place of the built program it names
// (build/run/bin/<name>), the repository's own files in place of paths from its top, and a file
// it writes (into docs/ or /tmp/) in `scratch` instead.
inline std::vector<std::string> documentedCommand(const std::string& line, const std::string& program,
                                                  const std::filesystem::path& scratch) {
  std::vector<std::string> words = shellWords(line);
  for (std::string& word : words) {
    if (word.starts_with("build/run/bin/")) {
      word = program;
    } else if (word.starts_with("docs/") || word.starts_with("/tmp/")) {
      word = pathText(scratch / std::filesystem::path(word).filename());
    } else if (word.find('/') != std::string::npos && std::filesystem::exists(repositoryFile(word))) {
      word = pathText(repositoryFile(word));
    }
  }
  return words;
}
