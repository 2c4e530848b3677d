// The report's chart of each mode's peak over time, and how each mode looks in it and beside it:
// its shape and its colours on a light and a dark page.
#pragma once

#include <string>
#include <vector>

#include "Markup.h"
#include "Summary.h"

// The chart of the rows in `dated` (each has a date), with a description of `modes` for those who
// cannot see it.
void chart(Markup& page, const std::vector<const ReadRow*>& dated, const std::vector<ModeSummary>& modes);
// The mode's shape in its colour, as the chart draws it.
void swatch(Markup& page, const TrackedMode& mode);
// Each mode's colour, light and dark, and the chart's rules that use it, as a style element.
std::string modeStyle();
