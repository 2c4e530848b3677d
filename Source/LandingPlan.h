// Where rows that waited land in the history: a pure function of the history's content and the
// rows, so that a writer stopped part way through an earlier landing lands each row once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "FileStore.h"

// How a history's content takes waiting rows that may have landed in it before: a writer stopped
// (a kill, a power cut) after the rows were flushed but before their waiting file went, or part
// way through the rows. The rows landed when the history holds them all, in order, as lines one
// after the other; they landed part way when the history's last lines are the first of them,
// perhaps followed by a torn piece of the next one, which is cut away. Lines are compared by what
// highwater-history reads in them, so that a spreadsheet's save matches: UTF-16, other separators,
// quotes, blanks, and dates in other forms or with day and month swapped. The plan appends the
// rows that did not land.
filestore::AppendPlan landingPlan(std::string_view history, const std::vector<std::string>& rows);
