// Where the reader's rows and notes go on their way out, in file order: a row whose date could be
// read day first or month first is held, with all that comes after it, until a row whose date
// tells its order comes; then the held dates are settled by highwater-history's date rule and
// everything is handed on. A row in the plug-in's own form that the rule reads day first whatever
// comes next is handed on at once, as nearly every row of the plug-in's history in time order is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Dates.h"
#include "ReadRow.h"

// How a row stands in the file, handed along as it is read.
struct RowForm {
  bool pluginForm = false;  // written exactly as the plug-in writes its rows, CR LF included
  bool ended = true;        // the line has its line end: only a last line may lack one
  bool pluginFormEitherDate =
      false;  // in that form, with a date that could be either: day first unless the file tells otherwise
};

class HeldRows {
 public:
  HeldRows(RowSink onRow, Warn warn) : onRow_(std::move(onRow)), warn_(std::move(warn)) {}

  // Hands on a note about the line `line`, or holds it behind the rows held.
  void warn(int line, std::string why);
  // Hands on a row read as `reading` from `dateText`, or holds it. Inline, as is hold: every row
  // of a long history comes through them, and the notes they may give are kept out of them.
  void hand(ReadRow& row, const DateReading& reading, std::string_view dateText, RowForm form);
  // Copies the texts of the rows held, before the lines they point into go.
  void keepTexts();
  // Hands on all that is still held, and the closing note that names every date read month first.
  void finish();

  int rowsHanded() const { return rowsHanded_; }

 private:
  // A row, or a note, held back behind a row whose date needs a neighbour to tell its order. Its
  // texts point into the line read until the line's memory is about to go; then they are copied
  // here.
  struct Held {
    int line = 0;
    std::string warning = "";  // empty for a row
    ReadRow row = {};
    std::string_view dateText;
    DateReading reading = {};
    bool pluginFormEitherDate = false;  // as RowForm::pluginFormEitherDate
    bool textsKept = false;
    std::string text = "";
    std::string rank = "";
    std::string keptDateText = "";

    void keepTexts();
    ReadRow heldRow() const;
    std::string_view heldDateText() const { return textsKept ? std::string_view(keptDateText) : dateText; }
  };

  Held& nextHeld();
  // Holds a row; its texts are copied at once unless they all point into the line, as those of a
  // row of the plug-in's own form do.
  void hold(const ReadRow& row, const DateReading& reading, std::string_view dateText, RowForm form);
  // Hands on what is held, its dates settled with `next`, the order of the row that came after,
  // and `nextDate`, its date.
  void settle(DateReading::Order next, const std::optional<Date>& nextDate);
  // The order of a held row in the plug-in's own form whose date could be either, between rows of
  // `before` and `next` orders and the dates around it.
  DateReading::Order pluginFormOrder(const Held& entry, DateReading::Order before, DateReading::Order next,
                                     const std::optional<Date>& nextDate) const;
  // Whether a row in the plug-in's own form whose date could be either, with nothing held before
  // it, is day first whatever date comes next, so that it need not wait (pluginFormOrder's rule).
  // Its dates come as sortKey numbers: a date passed by reference would keep the whole reading in
  // memory, and one passed by value goes through memory; either way a later load of a date's
  // first eight bytes would wait for the separate writes of its year and month.
  bool dayFirstWhateverFollows(int dayFirstKey, int monthFirstKey) const;
  // A number that orders calendar dates as Date's own compare does.
  static int sortKey(const Date& date) { return (date.year * 16 + date.month) * 32 + date.day; }
  // Counts a row's date as read month first, for the note that names them all at the end.
  void noteMonthFirst(int line, std::string_view dateText, bool onlyMonthFirst);
  // The closing note that names every date read month first.
  void warnMonthFirst();

  RowSink onRow_;
  Warn warn_;
  int rowsHanded_ = 0;
  // Reused from one hold to the next, so that a long history allocates nothing for them.
  std::vector<Held> held_;
  std::size_t heldCount_ = 0;
  DateReading::Order lastOrder_ = DateReading::Order::unknown;
  // The date of the last row handed on: the plug-in appends its rows in time order.
  std::optional<Date> lastDate_;
  // The runs of lines whose dates were read month first, and the first date that could only be.
  std::vector<std::pair<int, int>> monthFirst_;
  std::string monthFirstEvidence_;
  int monthFirstEvidenceLine_ = 0;
};

inline void HeldRows::hold(const ReadRow& row, const DateReading& reading, std::string_view dateText, RowForm form) {
  Held& held = nextHeld();
  held.line = row.line;
  held.warning.clear();
  held.row = row;
  held.dateText = dateText;
  held.reading = reading;
  held.pluginFormEitherDate = form.pluginFormEitherDate;
  held.textsKept = false;
  // A row in the plug-in's own form points into the line alone; any other may point into the
  // fields the line was split into.
  if (!form.pluginForm) held.keepTexts();
}

inline void HeldRows::hand(ReadRow& row, const DateReading& reading, std::string_view dateText, RowForm form) {
  // Most rows follow one of the same order with nothing held: then there is nothing to settle.
  if (reading.kind == DateReading::Kind::certain && reading.order != DateReading::Order::unknown &&
      (heldCount_ > 0 || reading.order != lastOrder_)) {
    settle(reading.order, reading.date);
  }
  const bool settledNow = form.pluginFormEitherDate && heldCount_ == 0 &&
                          dayFirstWhateverFollows(sortKey(reading.date), sortKey(reading.monthFirst));
  if ((reading.kind == DateReading::Kind::ambiguous && !settledNow) || heldCount_ > 0) {
    hold(row, reading, dateText, form);
    return;
  }
  if (reading.kind == DateReading::Kind::certain || settledNow) {
    // Each from the date itself: read back from the other, it would wait for the writes to it.
    const Date day{reading.date.year, reading.date.month, reading.date.day};
    row.date = day;
    lastDate_ = day;
  }
  if (reading.order == DateReading::Order::monthFirst)
    noteMonthFirst(row.line, dateText, reading.kind == DateReading::Kind::certain);
  ++rowsHanded_;
  onRow_(row);
}
