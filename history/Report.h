// The peak history as one self-contained HTML page: a chart of each mode's peak over time, then
// the summary table. Nothing is fetched from anywhere; it opens from disk.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Summary.h"

// `folderName` is the folder's own name (never its whole path, which may hold the user's name);
// `reading` tells how many lines of the history were used.
std::string renderReport(const std::vector<ReadRow>& rows, const std::vector<ModeSummary>& modes,
                         const std::string& folderName, const HistoryReading& reading);

// Why `target` may not take a report of `folder`, or empty when it may. HighWater's own files
// (the history, the value files, their temporaries), by name or by any path that reaches them,
// are never written over, nor is an existing file that is not a report of this tool.
std::string reportTargetRefusal(const std::filesystem::path& target, const std::filesystem::path& folder);
