// The report's chart: its scales, the rating and date axes, and each mode's line and markers,
// each mode drawn in its look (kLooks).
#include "Chart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// How each mode looks in the chart, in table order: a shape drawn around (0, 0) at a size of about
// 9 units, so that modes differ by more than their colour, and its colour on a light and on a
// dark page (each with a contrast of at least 3:1 against its page).
struct ModeLook {
  const char* shape;
  const char* light;
  const char* dark;
};

const ModeLook kLooks[] = {
    {"m-4.5 0a4.5 4.5 0 1 0 9 0a4.5 4.5 0 1 0 -9 0", "#2166ac", "#74a9e0"},                // circle
    {"m-4 -4h8v8h-8z", "#b35806", "#f0a05a"},                                              // square
    {"m0 -5l4.8 8.5h-9.6z", "#c2263a", "#f07c88"},                                         // triangle up
    {"m0 -5.5l5.5 5.5l-5.5 5.5l-5.5 -5.5z", "#2e7d32", "#7ccf78"},                         // diamond
    {"m0 5l4.8 -8.5h-9.6z", "#7b3fa0", "#c59be6"},                                         // triangle down
    {"m-1.6 -5h3.2v3.4h3.4v3.2h-3.4v3.4h-3.2v-3.4h-3.4v-3.2h3.4z", "#00727d", "#4dc4d0"},  // plus
    {"m-4.6 -2.2l2.4-2.4l2.2 2.2l2.2-2.2l2.4 2.4l-2.2 2.2l2.2 2.2l-2.4 2.4l-2.2-2.2l-2.2 2.2l-2.4-2.4l2.2-2.2z",
     "#806400", "#d8b84a"},  // x
};
static_assert(std::size(kLooks) == kModeCount, "every tracked mode needs its look in the chart");

// A step of 1, 2 or 5 times a power of ten that cuts `span` into at most about `count` parts.
double niceStep(double span, int count) {
  const double raw = span / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= raw) return factor * power;
  }
  return 10.0 * power;
}

// Where days and ratings land. Drawn in 640 by 360 units: the page shows the chart at most 44rem
// wide, so that its 16-unit text reads at 9 px and more from a phone's 400 px to a desktop.
struct Scales {
  static constexpr double kWidth = 640, kHeight = 360;
  static constexpr double kLeft = 58, kRight = 14, kTop = 14, kBottom = 40;
  int64_t firstDay = 0, lastDay = 0;
  double low = 0, high = 0, step = 1;

  double x(int64_t day) const {
    return kLeft +
           (kWidth - kLeft - kRight) * static_cast<double>(day - firstDay) / static_cast<double>(lastDay - firstDay);
  }
  double y(double rating) const {
    return kHeight - kBottom - (kHeight - kTop - kBottom) * (rating - low) / (high - low);
  }
};

Scales scalesOf(const std::vector<const ReadRow*>& dated) {
  Scales scales;
  scales.firstDay = scales.lastDay = dated.front()->date->daysSinceEpoch();
  scales.low = scales.high = dated.front()->rating;
  for (const ReadRow* row : dated) {
    scales.firstDay = std::min(scales.firstDay, row->date->daysSinceEpoch());
    scales.lastDay = std::max(scales.lastDay, row->date->daysSinceEpoch());
    scales.low = std::min<double>(scales.low, row->rating);
    scales.high = std::max<double>(scales.high, row->rating);
  }
  // Room around the data, and a week's width and some height when it is a day or a rating alone,
  // so that the axis has dates to show.
  const int64_t daySpan = std::max<int64_t>(scales.lastDay - scales.firstDay, 6);
  const int64_t widened = daySpan - (scales.lastDay - scales.firstDay);
  scales.firstDay -= widened / 2 + daySpan / 20 + 1;
  scales.lastDay += widened - widened / 2 + daySpan / 20 + 1;
  const double ratingSpan = std::max(scales.high - scales.low, 100.0);
  scales.step = niceStep(ratingSpan * 1.1, 5);
  scales.low = std::floor((scales.low - ratingSpan * 0.05) / scales.step) * scales.step;
  scales.high = std::ceil((scales.high + ratingSpan * 0.05) / scales.step) * scales.step;
  return scales;
}

void ratingAxis(Markup& svg, const Scales& scales) {
  for (double value = scales.low; value <= scales.high + scales.step / 2; value += scales.step) {
    const std::string y = number(scales.y(value));
    svg.leaf("line", {{"class", "grid"},
                      {"x1", number(Scales::kLeft)},
                      {"x2", number(Scales::kWidth - Scales::kRight)},
                      {"y1", y},
                      {"y2", y}});
    svg.element("text", std::to_string(static_cast<int64_t>(value)),
                {{"class", "axis"},
                 {"x", number(Scales::kLeft - 6)},
                 {"y", y},
                 {"text-anchor", "end"},
                 {"dominant-baseline", "middle"}})
        .newline();
  }
}

// A tick at `day` with its label under the axis.
void dateTick(Markup& svg, const Scales& scales, int64_t day, const std::string& label) {
  const std::string x = number(scales.x(day));
  svg.leaf("line", {{"class", "tick"},
                    {"x1", x},
                    {"x2", x},
                    {"y1", number(Scales::kTop)},
                    {"y2", number(Scales::kHeight - Scales::kBottom)}});
  svg.element("text", label,
              {{"class", "axis date"},
               {"x", x},
               {"y", number(Scales::kHeight - Scales::kBottom + 22)},
               {"text-anchor", "middle"}})
      .newline();
}

// The most date labels the axis holds: "Sep 2026" takes about a seventh of its width.
constexpr std::size_t kMostDateTicks = 6;

// The days of the date axis's ticks, each with its label.
using DateTicks = std::vector<std::pair<int64_t, std::string>>;

// Ticks every `step` days inside the span.
DateTicks dayTicks(const Scales& scales, int64_t step) {
  DateTicks ticks;
  for (int64_t day = scales.firstDay + 1; day < scales.lastDay; day += step) {
    const Date date = Date::fromDaysSinceEpoch(day);
    ticks.emplace_back(day, std::to_string(date.day) + " " + kMonths[date.month - 1]);
  }
  return ticks;
}

// Ticks on the first day of every `step`th month inside the span, counted from January of year 0,
// so that a step of 3 marks quarters and one of 12 or more marks years alone.
DateTicks monthTicks(const Scales& scales, int step) {
  const Date first = Date::fromDaysSinceEpoch(scales.firstDay);
  const int firstMonth = first.year * 12 + first.month - (first.day == 1 ? 1 : 0);
  const Date last = Date::fromDaysSinceEpoch(scales.lastDay);
  DateTicks ticks;
  for (int month = (firstMonth + step - 1) / step * step; month <= last.year * 12 + last.month - 1; month += step) {
    const int year = month / 12;
    ticks.emplace_back(
        Date{year, month % 12 + 1, 1}.daysSinceEpoch(),
        step >= 12 ? std::to_string(year) : std::string(kMonths[month % 12]) + " " + std::to_string(year));
  }
  return ticks;
}

// Days or weeks for a short span; months, quarters, half years or years for a long one: the
// finest step that keeps to kMostDateTicks. Each step is at most twice the one before, so the
// span that gave the one before more than that many gives this one at least three.
void dateAxis(Markup& svg, const Scales& scales) {
  DateTicks ticks;
  if (scales.lastDay - scales.firstDay <= 100) {
    for (int64_t step : {1, 2, 4, 7, 14, 21, 28}) {
      ticks = dayTicks(scales, step);
      if (ticks.size() <= kMostDateTicks) break;
    }
  } else {
    for (int step : {1, 2, 3, 6, 12, 24, 48, 96, 192, 384}) {
      ticks = monthTicks(scales, step);
      if (ticks.size() <= kMostDateTicks) break;
    }
  }
  for (const auto& [day, label] : ticks) dateTick(svg, scales, day, label);
}

// One mode: a step line (a peak holds until the next one, and up to the chart's last day) and
// its markers, both a single path; markers that would overlap the last one drawn are left out.
void modeLine(Markup& svg, const Scales& scales, const TrackedMode& mode, std::vector<const ReadRow*> points) {
  std::stable_sort(points.begin(), points.end(),
                   [](const ReadRow* a, const ReadRow* b) { return *a->date < *b->date; });
  const std::size_t index = tableIndex(mode);
  std::string line;
  std::string markers;
  double lastX = -100, lastY = -100;
  double drawnX = -100, drawnY = -100;
  for (const ReadRow* row : points) {
    const double x = scales.x(row->date->daysSinceEpoch());
    const double y = scales.y(row->rating);
    if (line.empty()) {
      line = "M" + number(x) + " " + number(y);
    } else if (x - lastX >= 0.5 || std::abs(y - lastY) >= 0.5) {
      line += " H" + number(x) + " V" + number(y);
    }
    lastX = x;
    lastY = y;
    if (std::abs(x - drawnX) >= 10 || std::abs(y - drawnY) >= 10) {
      markers += "M" + number(x) + " " + number(y) + kLooks[index].shape;
      drawnX = x;
      drawnY = y;
    }
  }
  line += " H" + number(scales.x(scales.lastDay));
  const std::string modeClass = "mode" + std::to_string(index);
  const ReadRow& best = **std::max_element(points.begin(), points.end(),
                                           [](const ReadRow* a, const ReadRow* b) { return a->rating < b->rating; });
  svg.open("g", {{"class", modeClass}});
  svg.element("title", std::string(mode.historyName) + ": " + std::to_string(points.size()) + " dated peaks, best " +
                           std::to_string(best.rating) + " on " + best.date->text());
  svg.leaf("path", {{"class", "step"}, {"d", line}});
  svg.leaf("path", {{"class", "marker"}, {"d", markers}});
  svg.close("g").newline();
}

// What the chart shows, for those who cannot see it.
std::string chartDescription(const std::vector<ModeSummary>& modes) {
  std::string text;
  for (const ModeSummary& mode : modes) {
    if (!mode.best) continue;
    text += std::string(mode.mode->historyName) + ": " + std::to_string(mode.peaks) + " peaks, best " +
            std::to_string(mode.best->rating) + (mode.best->date ? " on " + mode.best->date->text() : "") + ". ";
  }
  return text + "Every row is listed in the tables below.";
}

}  // namespace

void chart(Markup& page, const std::vector<const ReadRow*>& dated, const std::vector<ModeSummary>& modes) {
  const Scales scales = scalesOf(dated);
  page.open("svg", {{"class", "chart"},
                    {"viewBox", "0 0 " + number(Scales::kWidth) + " " + number(Scales::kHeight)},
                    {"role", "img"},
                    {"aria-labelledby", "chart-title chart-desc"}});
  page.element("title", "Peak rating of each mode over time", {{"id", "chart-title"}});
  page.element("desc", chartDescription(modes), {{"id", "chart-desc"}}).newline();
  ratingAxis(page, scales);
  dateAxis(page, scales);
  page.leaf("rect", {{"class", "frame"},
                     {"x", number(Scales::kLeft)},
                     {"y", number(Scales::kTop)},
                     {"width", number(Scales::kWidth - Scales::kLeft - Scales::kRight)},
                     {"height", number(Scales::kHeight - Scales::kTop - Scales::kBottom)}})
      .newline();
  for (const TrackedMode& mode : modesInTableOrder()) {
    std::vector<const ReadRow*> points;
    for (const ReadRow* row : dated) {
      if (row->mode == &mode) points.push_back(row);
    }
    if (!points.empty()) modeLine(page, scales, mode, points);
  }
  page.close("svg").newline();
}

void swatch(Markup& page, const TrackedMode& mode) {
  const std::size_t index = tableIndex(mode);
  page.open("svg", {{"class", "swatch mode" + std::to_string(index)},
                    {"viewBox", "-6 -6 12 12"},
                    {"aria-hidden", "true"},
                    {"focusable", "false"}});
  page.leaf("path", {{"class", "marker"}, {"d", std::string("M0 0") + kLooks[index].shape}});
  page.close("svg");
}

std::string modeStyle() {
  std::string light, dark, rules;
  for (std::size_t index = 0; index < kModeCount; ++index) {
    const std::string name = "mode" + std::to_string(index);
    light += " --" + name + ": " + kLooks[index].light + ";";
    dark += " --" + name + ": " + kLooks[index].dark + ";";
    rules += "." + name + " { stroke: var(--" + name + "); } ." + name + " .marker { fill: var(--" + name + "); }\n";
  }
  return "<style>\n:root {" + light + " }\n@media (prefers-color-scheme: dark) {\n  :root {" + dark + " }\n}\n" +
         rules + "</style>\n";
}
