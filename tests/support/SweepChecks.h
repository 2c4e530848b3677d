// What a faulted run of an in-process sweep must leave in its data folder, and what a fresh
// start-up must then find and keep: the checks the Windows sweep and the fault platform's share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Expected.h"
#include "TestFiles.h"
#include "TracedSession.h"

// At start-up a file that could not be made is told by its missing "Created file: " line: whether
// `log` is `full` with only such lines left out.
inline bool onlyCreatedLinesLeftOut(const std::vector<std::string>& full, const std::vector<std::string>& log) {
  std::size_t next = 0;
  for (const std::string& line : full) {
    if (next < log.size() && log[next] == line) {
      ++next;
    } else if (!line.starts_with("Created file: ")) {
      return false;
    }
  }
  return next == log.size();
}

class SweepChecks {
 public:
  // Replays a script on the data path as a fresh start-up does, without a fault; the log it wrote.
  using FreshRun = std::function<std::vector<std::string>(const std::string& script, const std::string& context)>;

  SweepChecks(const Scenario& scenario, std::filesystem::path data, FreshRun fresh)
      : scenario_(scenario), data_(std::move(data)), fresh_(std::move(fresh)) {}

  std::filesystem::path folder() const { return expected::dataFolder(data_); }
  std::filesystem::path valueFile(const std::string& name) const { return folder() / (name + ".txt"); }

  // The history's lines, each checked whole: CR LF at every end, the header only first.
  std::vector<std::string> historyRows(const std::string& context) const {
    std::vector<std::string> rows;
    const std::filesystem::path path = folder() / "HighWater.csv";
    if (!std::filesystem::is_regular_file(path)) return rows;
    const std::string text = readBytes(path);
    EXPECT_TRUE(text.empty() || text.ends_with("\r\n")) << context << ": a torn last line";
    for (const std::string& line : crLfLines(text)) {
      if (line == expected::kHistoryHeader) continue;
      EXPECT_TRUE(isRow(line)) << context << ": \"" << line << '"';
      rows.push_back(line);
    }
    return rows;
  }

  // What any run may leave: each value file whole, with its stored peak, or the session's duel
  // peak, or (where there was none) the default; a whole history.
  void checkWhole(const std::string& context) const {
    for (const expected::Mode& mode : expected::kModes) {
      auto stored = scenario_.valueFiles.find(mode.varName);
      if (!std::filesystem::exists(valueFile(mode.varName))) {
        EXPECT_TRUE(stored == scenario_.valueFiles.end()) << context << ": " << mode.varName << " lost";
        continue;
      }
      const std::string text = readBytes(valueFile(mode.varName));
      const bool allowed = (stored != scenario_.valueFiles.end() && text == stored->second) ||
                           (stored == scenario_.valueFiles.end() && text == "0") ||
                           (std::string(mode.varName) == "duelMMR" && text == "1500") ||
                           text == scenario_.goneRunsValue(mode.varName);
      EXPECT_TRUE(allowed) << context << ": " << mode.varName << " holds \"" << text << '"';
    }
    historyRows(context);
  }

  // The uninterrupted run's log as it reads when the start does not find what a run now gone left
  // waiting (its folder or its waiting file could not be read), which then lands at a later start:
  // each of that run's values loaded as the value file holds it.
  std::vector<std::string> withGoneRunsValuesUnlanded(std::vector<std::string> log) const {
    for (std::size_t i = 0; i + 1 < log.size(); ++i) {
      for (const auto& [varName, stored] : scenario_.valueFiles) {
        if (log[i] == "Attempting to pull mmr from: " + varName + ".txt" && !scenario_.goneRunsValue(varName).empty())
          log[i + 1] = "MMR value found: " + stored;
      }
    }
    return log;
  }

  // A failed call that the plug-in tries again: the run ends as the uninterrupted one, or says
  // why not in its log, or leaves what a gone run left waiting to a later start; the peak is
  // stored, and its row is in the history or waits for it, once.
  void checkFailedCall(const std::vector<std::string>& uninterrupted, const std::vector<std::string>& log,
                       const std::string& context) const {
    const std::vector<std::string> unlanded = withGoneRunsValuesUnlanded(uninterrupted);
    if (log != uninterrupted && log != unlanded) {
      const bool logged = std::any_of(log.begin(), log.end(), [](const std::string& line) {
        // A file the system said was not there is told as created.
        return line.find("Failed") != std::string::npos || line.find("failed") != std::string::npos ||
               line.find("doesn't exist") != std::string::npos;
      });
      std::string lines;
      for (const std::string& line : log) lines += line + "\n";
      EXPECT_TRUE(logged || onlyCreatedLinesLeftOut(uninterrupted, log) || onlyCreatedLinesLeftOut(unlanded, log))
          << context << " changed the run unlogged:\n"
          << lines;
    }
    if (!std::filesystem::is_directory(folder())) return;
    EXPECT_EQ(readBytes(valueFile("duelMMR")), "1500") << context;
    std::vector<std::string> rows = historyRows(context);
    const std::vector<std::string> waiting = waitingRowsIn(folder());
    rows.insert(rows.end(), waiting.begin(), waiting.end());
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(), [](const std::string& row) { return row.starts_with("Duel,1500,"); }),
        1)
        << context << ": the peak's row lands once";
    EXPECT_EQ(temporaryFiles(folder()), std::vector<std::filesystem::path>{}) << context;
  }

  // A fresh start-up, after whatever held the history let go, and a peak in every mode:
  // everything found and kept, every row that waited (a gone run's too) landed once, no temporary
  // left.
  void checkRecovery(const std::string& context) const {
    std::string script = "load\nonline on\n";
    int rating = 3000;
    for (const expected::Mode& mode : expected::kModes) script += matchScript(mode.playlist, rating += 100);
    scenario_.letGo(data_);
    const std::vector<std::string> before = historyRows(context);
    const std::vector<std::string> waiting = waitingRowsIn(folder());
    std::size_t rowsBefore = before.size();
    for (const std::string& row : waiting) {
      if (std::count(before.begin(), before.end(), row) == 0) ++rowsBefore;
    }
    const std::vector<std::string> valuesWaited = scenario_.valuesThatWaited(folder());
    const std::vector<std::string> log = fresh_(script + "unload\n", context + ", next start-up");
    for (const std::string& line : log) EXPECT_EQ(line.find("Failed"), std::string::npos) << context << ": " << line;
    std::string logText;
    for (const std::string& line : log) logText += line + "\n";
    EXPECT_EQ(waitedValuesNotLoaded(valuesWaited, logText), std::vector<std::string>{}) << context;
    EXPECT_EQ(waitingValuesIn(folder()), std::vector<std::string>{}) << context;
    rating = 3000;
    for (const expected::Mode& mode : expected::kModes) {
      EXPECT_EQ(readBytes(valueFile(mode.varName)), std::to_string(rating += 100)) << context << ": " << mode.varName;
    }
    const std::vector<std::string> rows = historyRows(context);
    // A candidate's row lands at most once, and only where the candidate was above the stored peak.
    EXPECT_LE(scenario_.candidateRowsIn(rows), 1u) << context;
    // One that became a peak before waits as a row; one weighed now lands now.
    std::size_t weighedNow = 0;
    for (const std::string& row : scenario_.candidatesRows()) {
      const auto in = [&](const std::vector<std::string>& lines) {
        return std::find(lines.begin(), lines.end(), row) != lines.end();
      };
      if (in(rows) && !in(before) && !in(waiting)) ++weighedNow;
    }
    EXPECT_EQ(rows.size(), rowsBefore + 7 + weighedNow) << context;
    for (const std::string& row : waiting) EXPECT_EQ(std::count(rows.begin(), rows.end(), row), 1) << context << row;
    for (const std::string& row : scenario_.goneRunsRows()) {
      EXPECT_EQ(std::count(rows.begin(), rows.end(), row), 1) << context << ": " << row << " lost or doubled";
    }
    EXPECT_EQ(waitingRowsIn(folder()), std::vector<std::string>{}) << context;
    EXPECT_EQ(temporaryFiles(folder()), std::vector<std::filesystem::path>{}) << context;
  }

 private:
  const Scenario& scenario_;
  std::filesystem::path data_;
  FreshRun fresh_;
};
