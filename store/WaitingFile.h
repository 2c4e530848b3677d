// What a waiting file holds: the history rows that a process could not append yet, in the
// history's row form (HistoryRow.h), one per line, oldest first, and nothing else.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FileStore.h"

// The rows of a waiting file, each without its line end; blank lines are none.
std::vector<std::string> waitingRows(std::string_view text);
// Reads a waiting file, in bounded memory: a file of more rows than ever wait is `unreadable`.
filestore::ReadOutcome readWaitingFile(const std::filesystem::path& path, std::vector<std::string>& rows);
