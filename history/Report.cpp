// The report page: title, chart, legend, summary, each mode's rows, rows without a date; and
// which files a report may replace.
#include "Report.h"

#include <algorithm>
#include <utility>

#include "Chart.h"
#include "ExtendedLengthPath.h"
#include "Markup.h"
#include "Utf8.h"

namespace {

// Marks a page as this tool's report, so that the next report may replace it and nothing else.
constexpr std::string_view kGeneratorMark = "<meta name=\"generator\" content=\"highwater-history\">";

// Walks every mode given, in the order given, so a mode without peaks keeps its place in the list
// with a small remark and is not dropped.
void legend(Markup& page, const std::vector<ModeSummary>& modes) {
  page.open("ul", {{"class", "legend"}, {"aria-label", "Modes"}}).newline();
  for (const ModeSummary& mode : modes) {
    page.open("li");
    swatch(page, *mode.mode);
    page.text(mode.mode->historyName);
    if (mode.peaks == 0) page.text(" ").element("small", "(no peaks)");
    page.close("li").newline();
  }
  page.close("ul").newline();
}

// The summary as a table, each cell labelled with its column too: on a narrow screen its rows
// stack, one line a cell, so that the note is on the screen beside nothing.
void summaryTable(Markup& page, const std::vector<ModeSummary>& modes) {
  // The tabindex lets a keyboard user focus this box and scroll a table wider than the screen; the
  // role and label give the box a name once it has the focus.
  page.open("div", {{"class", "scroll"}, {"role", "region"}, {"aria-label", "Summary"}, {"tabindex", "0"}});
  page.open("table", {{"class", "summary"}}).open("thead").open("tr");
  for (const char* heading : kSummaryColumns) {
    page.element("th", heading, {{"scope", "col"}});
  }
  page.close("tr").close("thead").newline().open("tbody").newline();
  for (const ModeSummary& mode : modes) {
    page.open("tr").open("th", {{"scope", "row"}});
    swatch(page, *mode.mode);
    page.text(mode.mode->historyName).close("th");
    // These cells follow kSummaryColumns from its second entry on, the first column being the row
    // heading just written. A new or moved column has to change here, in `classes`, in
    // kSummaryColumns and in formatSummary together.
    const std::string cells[] = {storedText(mode),           mode.best ? std::to_string(mode.best->rating) : "\u2013",
                                 bestDateText(mode),         mode.best ? std::string(mode.best->rank) : "",
                                 std::to_string(mode.peaks), summaryNote(mode)};
    const char* const classes[] = {"num", "num", "date", "", "num", "note"};
    for (std::size_t cell = 0; cell < std::size(cells); ++cell) {
      // The heading row counts the mode's column and `cells` does not, hence the one added: cell 0
      // is labelled "Stored" and cell 5 "Note".
      const char* label = kSummaryColumns[cell + 1];
      // An empty class stands for none, as for the rank, and the cell is then written without a
      // class attribute.
      if (*classes[cell] == '\0') {
        page.element("td", cells[cell], {{"data-label", label}});
      } else {
        page.element("td", cells[cell], {{"class", classes[cell]}, {"data-label", label}});
      }
    }
    page.close("tr").newline();
  }
  page.close("tbody").close("table").close("div").newline();
}

// What the page shows, in a sentence: how many peaks, over which dates, from which folder.
std::string subtitle(const std::vector<ReadRow>& rows, const std::vector<const ReadRow*>& dated,
                     const std::string& folderName) {
  const std::string from = "from the folder \u201c" + folderName + "\u201d.";
  // Without rows there is neither a count nor a date to give, so the sentence is just "Nothing
  // yet" and the folder.
  if (rows.empty()) return "Nothing yet " + from;
  // The count takes in rows without a date, though the dates that follow come from the dated rows
  // alone.
  std::string text = std::to_string(rows.size()) + (rows.size() == 1 ? " peak, " : " peaks, ");
  if (!dated.empty()) {
    // The rows come in the order they were read, which need not be the order of their dates, so
    // the earliest and latest are searched for. The comparison dereferences each date unchecked:
    // `dated` must hold only rows that have one, and must not be empty here.
    const auto [first, last] = std::minmax_element(
        dated.begin(), dated.end(), [](const ReadRow* a, const ReadRow* b) { return *a->date < *b->date; });
    // One shared date reads "on" that date; two different ones read as first "to" last.
    text += *(*first)->date == *(*last)->date ? "on " + (*first)->date->text() + ", "
                                              : (*first)->date->text() + " to " + (*last)->date->text() + ", ";
  }
  return text + from;
}

// Whether the reading note says more than how many rows were used: lines it could not use, rows or
// values that wait, a history missing or unreadable.
bool readingSaysMore(const HistoryReading& reading) {
  // When this is false the note is left off the page, since the subtitle already gives the number
  // of rows. Any single condition is enough: a fully used history with one waiting value still
  // gets its note.
  return reading.outcome != filestore::ReadOutcome::read || reading.linesSkipped > 0 || reading.rowsWaiting > 0 ||
         anyValue(reading.valuesWaiting);
}

// Every row of each mode, readable without pointing at the chart.
void rowTables(Markup& page, const std::vector<ReadRow>& rows) {
  page.element("h2", "Every peak").newline();
  // One pass over all rows for each mode: the tables stand in table order, and the rows within a
  // table keep the order they were read in.
  for (const TrackedMode& mode : modesInTableOrder()) {
    std::vector<const ReadRow*> own;
    for (const ReadRow& row : rows) {
      // Modes are told apart by address, so a row's mode has to point into the same table this
      // loop walks; a copy of a TrackedMode would match nothing.
      if (row.mode == &mode) own.push_back(&row);
    }
    // A mode without rows gets no foldable section; the legend and the summary still name it.
    if (own.empty()) continue;
    page.open("details").open("summary");
    swatch(page, mode);
    page.text(std::string(mode.historyName) + ": " + std::to_string(own.size()) + (own.size() == 1 ? " row" : " rows"));
    page.close("summary").open("table", {{"class", "rows"}}).open("thead").open("tr");
    // The cells below follow this order. They carry no classes, so the stylesheet aligns the
    // second and fourth, and keeps the first on one line, by position alone: moving a column means
    // changing those selectors too.
    for (const char* heading : {"Date", "Rating", "Rank", "Line"}) page.element("th", heading, {{"scope", "col"}});
    page.close("tr").close("thead").open("tbody").newline();
    for (const ReadRow* row : own) {
      // Plain cells: a long history has ten thousand of these rows.
      page.open("tr")
          .element("td", row->date ? row->date->text() : "no date")
          .element("td", std::to_string(row->rating))
          .element("td", row->rank)
          .element("td", std::to_string(row->line))
          .close("tr");
    }
    page.close("tbody").close("table").close("details").newline();
  }
}

// Stands inside the page, so that the page needs no other file. The colours are variables, and the
// dark scheme only reassigns them. On a narrow screen the summary's heading row is clipped, not
// removed, so that screen readers still find it; each cell then shows its data-label in front, and
// an empty cell, such as a blank note, takes no line.
const char* const kStyle = R"(<style>
:root { color-scheme: light dark; --page: #ffffff; --ink: #1d1d24; --muted: #55555f; --grid: #dcdce4; --frame: #8a8a98; }
@media (prefers-color-scheme: dark) {
  :root { --page: #15151b; --ink: #ececf2; --muted: #b4b4c2; --grid: #30303a; --frame: #7a7a88; }
}
body { margin: 2rem auto; max-width: 62rem; padding: 0 1rem; background: var(--page); color: var(--ink);
       font: 15px/1.45 system-ui, -apple-system, "Segoe UI", sans-serif; }
h1 { font-size: 1.5rem; margin-bottom: 0.2rem; }
h2 { font-size: 1.15rem; margin-top: 2rem; }
.where { color: var(--muted); margin-top: 0; overflow-wrap: anywhere; }
.chart { display: block; width: 100%; max-width: 44rem; height: auto; }
.chart .grid { stroke: var(--grid); stroke-width: 1; }
.chart .tick { stroke: var(--grid); stroke-width: 1; stroke-dasharray: 3 4; }
.chart .frame { fill: none; stroke: var(--frame); stroke-width: 1; }
.chart .axis { fill: var(--muted); font-size: 16px; }
.chart .step { fill: none; stroke-width: 2.5; stroke-linejoin: round; }
.marker { stroke: var(--page); stroke-width: 1; }
.legend { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 0.4rem 1.2rem; }
.swatch { display: inline-block; width: 0.9rem; height: 0.9rem; margin-right: 0.4rem; vertical-align: -0.1rem; }
.scroll { overflow-x: auto; }
.date, .rows td:first-child { white-space: nowrap; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: 0.35rem 0.6rem; border-bottom: 1px solid var(--grid); }
thead th { font-weight: 600; }
tbody th { font-weight: normal; white-space: nowrap; }
td.num, .rows td:nth-child(2), .rows td:nth-child(4) { text-align: right; font-variant-numeric: tabular-nums; }
details { margin: 0.4rem 0; }
summary { cursor: pointer; }
.empty { padding: 2rem; border: 1px dashed var(--frame); text-align: center; color: var(--muted); }
@media (min-width: 60rem) { .chart { max-width: none; } .chart .axis { font-size: 12px; } }
@media (max-width: 40rem) {
  body { padding: 0 0.75rem; }
  .summary thead { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); }
  .summary tr { display: block; padding: 0.4rem 0; border-bottom: 1px solid var(--grid); }
  .summary th, .summary td { display: flex; gap: 0.6rem; padding: 0.1rem 0; border: 0; text-align: left; }
  .summary tbody th { font-weight: 600; }
  .summary td::before { content: attr(data-label); flex: 0 0 8.5rem; color: var(--muted); }
  .summary td:empty { display: none; }
}
</style>
)";

}  // namespace

// Builds the page from top to bottom in one Markup, so each element opened here has to be closed
// in reverse order further down. The two lists below hold pointers into `rows`, which must stay
// unchanged until the page is taken.
std::string renderReport(const std::vector<ReadRow>& rows, const std::vector<ModeSummary>& modes,
                         const std::string& folderName, const HistoryReading& reading) {
  std::vector<const ReadRow*> dated;
  std::vector<const ReadRow*> undated;
  // Each row goes into exactly one of the lists, and both keep the order of `rows`. chart and
  // subtitle rely on `dated` holding no row without a date.
  for (const ReadRow& row : rows) (row.date ? dated : undated).push_back(&row);

  Markup page;
  page.trusted("<!DOCTYPE html>\n").open("html", {{"lang", "en"}}).newline().open("head").newline();
  page.leaf("meta", {{"charset", "utf-8"}}).newline();
  page.leaf("meta", {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1"}}).newline();
  // Written from the same constant that reportTargetRefusal searches for, and early in the head,
  // ahead of the long stylesheet. That check collects little more than the first 4096 bytes, so a
  // mark placed much later would make the next report refuse to replace this one.
  page.trusted(kGeneratorMark).newline();
  page.element("title", "HighWater: peak history").newline().trusted(kStyle).trusted(modeStyle());
  page.close("head").newline();
  page.open("body").open("main").newline();
  page.element("h1", "Peak history").newline();
  page.element("p", subtitle(rows, dated, folderName), {{"class", "where"}}).newline();
  if (readingSaysMore(reading)) page.element("p", readingNote(reading), {{"class", "where"}}).newline();
  // Three cases: no rows at all, rows of which none has a date, and something to draw. Only the
  // last calls chart, which therefore gets at least one dated row.
  if (rows.empty()) {
    page.element("p",
                 reading.linesSkipped == 0 ? "No peaks recorded yet: the history holds no rows."
                                           : "No row of the history could be used, so no peak could be weighed.",
                 {{"class", "empty"}})
        .newline();
  } else if (dated.empty()) {
    page.element("p", "No row has a date, so there is nothing to draw; the rows are listed below.",
                 {{"class", "empty"}})
        .newline();
  } else {
    chart(page, dated, modes);
  }
  legend(page, modes);
  page.element("h2", "Summary").newline();
  summaryTable(page, modes);
  // Rows without a date are in these tables too, with "no date" in the first cell, and come once
  // more in the list below.
  if (!rows.empty()) rowTables(page, rows);
  if (!undated.empty()) {
    page.element("h2", "Rows without a date").newline().open("ul").newline();
    for (const ReadRow* row : undated) {
      // Gives the line number and the row as it was read, so that a person can see what stands
      // where the date should be and find the place in the file.
      page.element("li", "line " + std::to_string(row->line) + ": " + std::string(row->text)).newline();
    }
    page.close("ul").newline();
  }
  page.close("main").newline().close("body").newline().close("html").newline();
  return page.take();
}

// ---------------------------------------------------------------------------------------------
// Targets

std::string reportTargetRefusal(const std::filesystem::path& target, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  // The name is judged before the disk is asked, so one of HighWater's names is refused in
  // whatever folder it lies and even when no such file exists yet.
  const std::string name = pathText(target.filename());
  const std::string ours = "that is one of HighWater's own files";
  const std::optional<ProcessFileName> temporary = temporaryName(name);
  if (isHighWaterFileName(name) || (temporary && isHighWaterFileName(temporary->stem))) return ours;
  std::error_code error;
  const fs::path at = systemPath(target);
  // symlink_status looks at the link itself, so a link whose target is gone counts as existing. It
  // is then refused below as no regular file, where a check that follows links would have taken
  // the name for a free one.
  if (!fs::exists(fs::symlink_status(at, error))) return "";
  // A different name may still lead to a value file, through a link or another spelling of the
  // path. equivalent compares the files themselves; when it fails, as for a value file that does
  // not exist, it returns false and the search goes on.
  for (const TrackedMode& mode : modesInTableOrder()) {
    if (fs::equivalent(at, systemPath(folder / valueFileName(mode.varName)), error)) return ours;
  }
  if (fs::equivalent(at, systemPath(folder / kHistoryFileName), error)) return ours;
  // This check follows links: a folder or a device is refused here, before anything tries to read
  // it.
  if (!fs::is_regular_file(at, error)) return "that is no file a report can replace";
  std::string head;
  // Asks for more only while fewer than 4096 bytes are in hand, so a huge file is not read whole
  // just to look for a mark near its top.
  filestore::readPieces(target, [&](std::string_view piece) {
    head.append(piece);
    return head.size() < 4096;
  });
  // An empty file holds no mark either and is refused like any other foreign file: an existing
  // file is given up only on proof that it is a report.
  if (head.find(kGeneratorMark) == std::string::npos) {
    return "that file exists and is no report of highwater-history; give another name, or remove it first";
  }
  return "";
}
