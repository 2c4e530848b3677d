#include "Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

// One colour per mode, in row order, each of middle lightness so that it reads on a light page
// and on a dark one.
const char* const kColours[] = {"#4e79a7", "#f28e2b", "#e15759", "#59a14f", "#b07aa1", "#17becf", "#d4a017"};

// Marks a page as this tool's report, so that the next report may replace it and nothing else.
constexpr std::string_view kGeneratorMark = "<meta name=\"generator\" content=\"highwater-history\">";

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Text from the history goes into the page only escaped: a row is data, never markup.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

// A step of 1, 2 or 5 times a power of ten that cuts `span` into at most about `count` parts.
double niceStep(double span, int count) {
  const double raw = span / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= raw) return factor * power;
  }
  return 10.0 * power;
}

struct Chart {
  static constexpr double kWidth = 960, kHeight = 440;
  static constexpr double kLeft = 64, kRight = 24, kTop = 20, kBottom = 44;
  int64_t firstDay = 0, lastDay = 0;
  double low = 0, high = 0;

  double x(int64_t day) const {
    return kLeft +
           (kWidth - kLeft - kRight) * static_cast<double>(day - firstDay) / static_cast<double>(lastDay - firstDay);
  }
  double y(double rating) const {
    return kHeight - kBottom - (kHeight - kTop - kBottom) * (rating - low) / (high - low);
  }
};

std::string chartSvg(const std::vector<const HistoryRow*>& dated) {
  Chart chart;
  chart.firstDay = chart.lastDay = dated.front()->date->daysSinceEpoch();
  chart.low = chart.high = dated.front()->rating;
  for (const HistoryRow* row : dated) {
    chart.firstDay = std::min(chart.firstDay, row->date->daysSinceEpoch());
    chart.lastDay = std::max(chart.lastDay, row->date->daysSinceEpoch());
    chart.low = std::min<double>(chart.low, row->rating);
    chart.high = std::max<double>(chart.high, row->rating);
  }
  // Room around the data, and some width and height when it is a single point.
  const int64_t daySpan = std::max<int64_t>(chart.lastDay - chart.firstDay, 30);
  chart.firstDay -= daySpan / 20 + 1;
  chart.lastDay += daySpan / 20 + 1;
  const double ratingSpan = std::max(chart.high - chart.low, 100.0);
  const double step = niceStep(ratingSpan * 1.1, 6);
  chart.low = std::floor((chart.low - ratingSpan * 0.05) / step) * step;
  chart.high = std::ceil((chart.high + ratingSpan * 0.05) / step) * step;

  std::string svg = "<svg class=\"chart\" viewBox=\"0 0 " + number(Chart::kWidth) + " " + number(Chart::kHeight) +
                    "\" role=\"img\" aria-label=\"Peak rating of each mode over time\">\n";
  // Rating axis: grid lines with their values.
  for (double value = chart.low; value <= chart.high + step / 2; value += step) {
    const std::string y = number(chart.y(value));
    svg += "<line class=\"grid\" x1=\"" + number(Chart::kLeft) + "\" x2=\"" + number(Chart::kWidth - Chart::kRight) +
           "\" y1=\"" + y + "\" y2=\"" + y + "\"/>";
    svg += "<text class=\"axis\" x=\"" + number(Chart::kLeft - 8) + "\" y=\"" + y +
           "\" text-anchor=\"end\" dominant-baseline=\"middle\">" + std::to_string(static_cast<int64_t>(value)) +
           "</text>\n";
  }
  // Date axis: months, quarters or years, whichever gives a handful of ticks.
  const int64_t months = daySpan / 30;
  const int monthStep = months <= 8 ? 1 : months <= 24 ? 3 : months <= 72 ? 12 : 12 * static_cast<int>(months / 72 + 1);
  // The calendar months of the chart's first and last day.
  const Date first = Date::fromDaysSinceEpoch(chart.firstDay);
  const Date last = Date::fromDaysSinceEpoch(chart.lastDay);
  for (int year = first.year, month = first.month; year < last.year || (year == last.year && month <= last.month);) {
    const int64_t day = Date{year, month, 1}.daysSinceEpoch();
    const bool onStep = monthStep < 12 ? (month - 1) % monthStep == 0 : month == 1 && year % (monthStep / 12) == 0;
    if (day >= chart.firstDay && day <= chart.lastDay && onStep) {
      const std::string x = number(chart.x(day));
      svg += "<line class=\"tick\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + number(Chart::kTop) + "\" y2=\"" +
             number(Chart::kHeight - Chart::kBottom) + "\"/>";
      const std::string label =
          monthStep >= 12 ? std::to_string(year) : std::string(kMonths[month - 1]) + " " + std::to_string(year);
      svg += "<text class=\"axis\" x=\"" + x + "\" y=\"" + number(Chart::kHeight - Chart::kBottom + 18) +
             "\" text-anchor=\"middle\">" + label + "</text>\n";
    }
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  svg += "<rect class=\"frame\" x=\"" + number(Chart::kLeft) + "\" y=\"" + number(Chart::kTop) + "\" width=\"" +
         number(Chart::kWidth - Chart::kLeft - Chart::kRight) + "\" height=\"" +
         number(Chart::kHeight - Chart::kTop - Chart::kBottom) + "\"/>\n";

  // Per mode, a step line: a peak holds until the next one, and up to the chart's last date.
  for (const TrackedMode& mode : modesInRowOrder()) {
    std::vector<const HistoryRow*> points;
    for (const HistoryRow* row : dated) {
      if (row->mode == &mode) points.push_back(row);
    }
    if (points.empty()) continue;
    std::stable_sort(points.begin(), points.end(),
                     [](const HistoryRow* a, const HistoryRow* b) { return *a->date < *b->date; });
    const std::string colour = modeColour(mode);
    std::string path =
        "M" + number(chart.x(points[0]->date->daysSinceEpoch())) + " " + number(chart.y(points[0]->rating));
    for (std::size_t i = 1; i < points.size(); ++i) {
      path += " H" + number(chart.x(points[i]->date->daysSinceEpoch())) + " V" + number(chart.y(points[i]->rating));
    }
    path += " H" + number(chart.x(chart.lastDay));
    svg += "<path class=\"step\" stroke=\"" + colour + "\" d=\"" + path + "\"/>\n";
    for (const HistoryRow* row : points) {
      svg += "<circle class=\"marker\" fill=\"" + colour + "\" cx=\"" + number(chart.x(row->date->daysSinceEpoch())) +
             "\" cy=\"" + number(chart.y(row->rating)) + "\" r=\"4.5\"><title>" + escaped(row->text) +
             "</title></circle>\n";
    }
  }
  return svg + "</svg>\n";
}

std::string legend(const std::vector<ModeSummary>& modes) {
  std::string html = "<ul class=\"legend\">\n";
  for (const ModeSummary& mode : modes) {
    html += "<li><span class=\"swatch\" style=\"background:" + std::string(modeColour(*mode.mode)) + "\"></span>" +
            escaped(mode.mode->historyName) + (mode.peaks == 0 ? " <small>(no peaks)</small>" : "") + "</li>\n";
  }
  return html + "</ul>\n";
}

std::string summaryTable(const std::vector<ModeSummary>& modes) {
  std::string html =
      "<table>\n<thead><tr><th>Mode</th><th class=\"num\">Stored</th><th class=\"num\">Best in history</th>"
      "<th>Date</th><th>Rank</th><th class=\"num\">Peaks</th><th>Note</th></tr></thead>\n<tbody>\n";
  for (const ModeSummary& mode : modes) {
    html += "<tr><td><span class=\"swatch\" style=\"background:" + std::string(modeColour(*mode.mode)) + "\"></span>" +
            escaped(mode.mode->historyName) + "</td><td class=\"num\">" + storedText(mode) + "</td><td class=\"num\">" +
            (mode.best ? std::to_string(mode.best->rating) : "&ndash;") + "</td><td>" + bestDateText(mode) +
            "</td><td>" + (mode.best ? escaped(mode.best->rank) : "") + "</td><td class=\"num\">" +
            std::to_string(mode.peaks) + "</td><td>" + escaped(summaryNote(mode)) + "</td></tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

const char* const kStyle = R"(<style>
:root { color-scheme: light dark; --page: #ffffff; --ink: #1d1d24; --muted: #5d5d6a; --grid: #dcdce4; --frame: #9a9aa8; }
@media (prefers-color-scheme: dark) {
  :root { --page: #15151b; --ink: #ececf2; --muted: #a4a4b2; --grid: #30303a; --frame: #6a6a78; }
}
body { margin: 2rem auto; max-width: 62rem; padding: 0 1rem; background: var(--page); color: var(--ink);
       font: 15px/1.45 system-ui, -apple-system, "Segoe UI", sans-serif; }
h1 { font-size: 1.5rem; margin-bottom: 0.2rem; }
h2 { font-size: 1.15rem; margin-top: 2rem; }
.where { color: var(--muted); margin-top: 0; overflow-wrap: anywhere; }
.chart { width: 100%; height: auto; }
.chart .grid { stroke: var(--grid); stroke-width: 1; }
.chart .tick { stroke: var(--grid); stroke-width: 1; stroke-dasharray: 3 4; }
.chart .frame { fill: none; stroke: var(--frame); stroke-width: 1; }
.chart .axis { fill: var(--muted); font-size: 12px; }
.chart .step { fill: none; stroke-width: 2.5; stroke-linejoin: round; }
.chart .marker { stroke: var(--page); stroke-width: 1.5; }
.legend { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 0.4rem 1.2rem; }
.swatch { display: inline-block; width: 0.8rem; height: 0.8rem; border-radius: 2px; margin-right: 0.4rem;
          vertical-align: -0.05rem; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: 0.35rem 0.6rem; border-bottom: 1px solid var(--grid); }
td.num, th.num { text-align: right; font-variant-numeric: tabular-nums; }
.empty { padding: 2rem; border: 1px dashed var(--frame); text-align: center; color: var(--muted); }
</style>
)";

}  // namespace

const char* modeColour(const TrackedMode& mode) { return kColours[rowIndex(mode)]; }

std::string renderReport(const std::vector<HistoryRow>& rows, const std::vector<ModeSummary>& modes,
                         const std::string& folderName, const std::string& readingNote) {
  std::vector<const HistoryRow*> dated;
  std::vector<const HistoryRow*> undated;
  for (const HistoryRow& row : rows) (row.date ? dated : undated).push_back(&row);

  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" +
      std::string(kGeneratorMark) +
      "\n"
      "<title>HighWater: peak history</title>\n";
  html += kStyle;
  html += "</head>\n<body>\n<h1>Peak history</h1>\n<p class=\"where\">" + escaped(folderName) + ". " +
          escaped(readingNote) + "</p>\n";
  if (rows.empty()) {
    html += "<p class=\"empty\">" +
            escaped(readingNote.find("could not be used") == std::string::npos
                        ? "No peaks recorded yet: the history holds no rows."
                        : "No row of the history could be used, so no peak could be weighed.") +
            "</p>\n";
  } else if (dated.empty()) {
    html += "<p class=\"empty\">No row has a date, so there is nothing to draw; the rows are listed below.</p>\n";
  } else {
    html += chartSvg(dated);
  }
  html += legend(modes);
  html += "<h2>Summary</h2>\n" + summaryTable(modes);
  if (!undated.empty()) {
    html += "<h2>Rows without a date</h2>\n<ul>\n";
    for (const HistoryRow* row : undated) {
      html += "<li>line " + std::to_string(row->line) + ": " + escaped(row->text) + "</li>\n";
    }
    html += "</ul>\n";
  }
  return html + "</body>\n</html>\n";
}

std::string reportTargetRefusal(const std::filesystem::path& target, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const std::u8string name = target.filename().u8string();
  const std::string ours = "that is one of HighWater's own files";
  if (isHighWaterOrTemporaryFileName(std::string(name.begin(), name.end()))) return ours;
  std::error_code error;
  if (!fs::exists(fs::symlink_status(target, error))) return "";
  for (const TrackedMode& mode : modesInRowOrder()) {
    if (fs::equivalent(target, folder / (std::string(mode.varName) + ".txt"), error)) return ours;
  }
  if (fs::equivalent(target, folder / "HighWater.csv", error)) return ours;
  if (!fs::is_regular_file(target, error)) return "that is no file a report can replace";
  std::string head;
  filestore::readPieces(target, [&](std::string_view piece) {
    head.append(piece);
    return head.size() < 4096;
  });
  if (head.find(kGeneratorMark) == std::string::npos) {
    return "that file exists and is no report of highwater-history; give another name, or remove it first";
  }
  return "";
}
