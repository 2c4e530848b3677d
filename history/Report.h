// The peak history as one self-contained HTML page: a chart of each mode's peak over time, then
// the summary table. Nothing is fetched from anywhere; it opens from disk.
#pragma once

#include <string>
#include <vector>

#include "History.h"

std::string renderReport(const std::vector<HistoryRow>& rows, const std::vector<ModeSummary>& modes,
                         const std::string& folderText);

// The colour a mode has in the chart and its legend, as "#rrggbb"; readable on light and dark.
const char* modeColour(const TrackedMode& mode);
