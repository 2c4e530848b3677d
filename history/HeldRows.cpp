// Rows held while their date is unsettled, until a neighbour tells its order, and the dates settled
// when one does: highwater-history's date rule, over the rows the reader hands in.
#include "HeldRows.h"

namespace {

bool shownBySpreadsheet(DateReading::Order order) {
  return order == DateReading::Order::dayFirst || order == DateReading::Order::monthFirst;
}

// The order for dates held between rows that showed `before` and `next`: what a spreadsheet's rows
// show, where they agree; else day first where the plug-in's rows are the only sign; else unknown.
DateReading::Order settledOrder(DateReading::Order before, DateReading::Order next) {
  using Order = DateReading::Order;
  if (shownBySpreadsheet(before) && shownBySpreadsheet(next)) return before == next ? before : Order::unknown;
  if (shownBySpreadsheet(before)) return before;
  if (shownBySpreadsheet(next)) return next;
  return before == Order::plugIn || next == Order::plugIn ? Order::dayFirst : Order::unknown;
}

}  // namespace

DateReading::Order HeldRows::pluginFormOrder(const Held& entry, DateReading::Order before, DateReading::Order next,
                                             const std::optional<Date>& nextDate) const {
  using Order = DateReading::Order;
  const auto inOrder = [&](const Date& date) {
    return (!lastDate_ || *lastDate_ <= date) && (!nextDate || date <= *nextDate);
  };
  const bool dayFirstFits = inOrder(entry.reading.date);
  if (dayFirstFits != inOrder(entry.reading.monthFirst)) return dayFirstFits ? Order::dayFirst : Order::monthFirst;
  // A spreadsheet's save after which the plug-in went on writing shows month first only before.
  return before == Order::monthFirst && next == Order::monthFirst ? Order::monthFirst : Order::dayFirst;
}

bool HeldRows::dayFirstWhateverFollows(int dayFirstKey, int monthFirstKey) const {
  // Unless the rows before were saved month first, it is read month first only where month first
  // alone keeps it in time: never once month first falls before the last date, nor where day first
  // keeps it after the last date and before month first, as then day first fits whenever month
  // first does.
  if (lastOrder_ == DateReading::Order::monthFirst) return false;
  if (lastDate_ && monthFirstKey < sortKey(*lastDate_)) return true;
  return (!lastDate_ || sortKey(*lastDate_) <= dayFirstKey) && dayFirstKey <= monthFirstKey;
}

void HeldRows::settle(DateReading::Order next, const std::optional<Date>& nextDate) {
  using Order = DateReading::Order;
  const Order before = lastOrder_;
  if (shownBySpreadsheet(next) || (next == Order::plugIn && !shownBySpreadsheet(lastOrder_))) lastOrder_ = next;
  if (heldCount_ == 0) return;
  const Order order = settledOrder(before, next);
  // Nothing is held while these are handed on: the sinks do not call back into the reader.
  for (std::size_t i = 0; i < heldCount_; ++i) {
    const Held& entry = held_[i];
    if (!entry.warning.empty()) {
      warn_(entry.line, entry.warning);
      continue;
    }
    ReadRow row = entry.heldRow();
    const std::string_view dateText = entry.heldDateText();
    const Date* date = nullptr;
    if (entry.pluginFormEitherDate) {
      const Order pluginOrder = pluginFormOrder(entry, before, next, nextDate);
      if (pluginOrder == Order::dayFirst && before == Order::monthFirst && next == Order::monthFirst) {
        warn_(entry.line, "date " + quoted(dateText) + " read day first (" + entry.reading.date.text() +
                              "), the only order that keeps the rows in time, though the rows around it were saved "
                              "month first");
      }
      date = pluginOrder == Order::monthFirst ? &entry.reading.monthFirst : &entry.reading.date;
      if (pluginOrder == Order::monthFirst)
        noteMonthFirst(entry.line, dateText, entry.reading.kind == DateReading::Kind::certain);
    } else if (entry.reading.kind == DateReading::Kind::ambiguous) {
      if (order == Order::unknown) {
        warn_(entry.line, "date " + quoted(dateText) + " could be day first (" + entry.reading.date.text() +
                              ") or month first (" + entry.reading.monthFirst.text() + "); read day first");
      }
      date = order == Order::monthFirst ? &entry.reading.monthFirst : &entry.reading.date;
      if (order == Order::monthFirst)
        noteMonthFirst(entry.line, dateText, entry.reading.kind == DateReading::Kind::certain);
    } else if (entry.reading.kind == DateReading::Kind::certain) {
      date = &entry.reading.date;
      if (entry.reading.order == Order::monthFirst)
        noteMonthFirst(entry.line, dateText, entry.reading.kind == DateReading::Kind::certain);
    }
    if (date != nullptr) {
      // Both from one copy of the held date: read again after either write, it would wait for it.
      const Date settled = *date;
      row.date = settled;
      lastDate_ = settled;
    }
    ++rowsHanded_;
    onRow_(row);
  }
  heldCount_ = 0;
}

HeldRows::Held& HeldRows::nextHeld() {
  if (heldCount_ == held_.size()) held_.emplace_back();
  return held_[heldCount_++];
}

void HeldRows::Held::keepTexts() {
  if (textsKept) return;
  text.assign(row.text);
  rank.assign(row.rank);
  keptDateText.assign(dateText);
  textsKept = true;
}

ReadRow HeldRows::Held::heldRow() const {
  ReadRow held = row;
  if (textsKept) {
    held.text = text;
    held.rank = rank;
  }
  return held;
}

void HeldRows::keepTexts() {
  for (std::size_t i = 0; i < heldCount_; ++i) {
    if (held_[i].warning.empty()) held_[i].keepTexts();  // a warning holds no texts of a row
  }
}

void HeldRows::noteMonthFirst(int line, std::string_view dateText, bool onlyMonthFirst) {
  if (onlyMonthFirst && monthFirstEvidence_.empty()) {
    monthFirstEvidence_.assign(dateText);
    monthFirstEvidenceLine_ = line;
  }
  if (!monthFirst_.empty() && monthFirst_.back().second + 1 >= line) {
    monthFirst_.back().second = line;
  } else {
    monthFirst_.emplace_back(line, line);
  }
}

void HeldRows::warnMonthFirst() {
  // One line names every date read month first: none is ever read so unsaid.
  std::string lines;
  for (const auto& [from, to] : monthFirst_) {
    lines += (lines.empty() ? "" : ", ") + std::to_string(from);
    if (to != from) lines += "-" + std::to_string(to);
  }
  const bool one = monthFirst_.size() == 1 && monthFirst_[0].first == monthFirst_[0].second;
  // Without a date that could only be month first, the dates around them alone read them so.
  const std::string why = monthFirstEvidence_.empty()
                              ? std::string("the only order that keeps the rows in time")
                              : "as a spreadsheet saved them (" + quoted(std::string_view(monthFirstEvidence_)) +
                                    " on line " + std::to_string(monthFirstEvidenceLine_) + " is no date day first)";
  warn_(monthFirst_.front().first, "dates read month first, " + why + ": " + (one ? "line " : "lines ") + lines);
}

void HeldRows::warn(int line, std::string why) {
  if (heldCount_ == 0) {
    warn_(line, why);
    return;
  }
  Held& held = nextHeld();
  held.line = line;
  held.warning = std::move(why);
}

void HeldRows::finish() {
  settle(DateReading::Order::unknown, std::nullopt);
  if (!monthFirst_.empty()) warnMonthFirst();
}
