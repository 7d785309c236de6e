#pragma once
// The window's side of the scan history: every scan it makes goes to the writer thread, and
// the directory on display is compared with the chosen earlier scan.
//
// Rule: a ScanHistory lives on the GUI thread and is used there only. The tree it records
// belongs to the GUI thread too: Record copies the directories it needs before it returns,
// and the writer thread sees nothing but that copy.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_records.h"
#include "usage/control/history_change.h"
#include "usage/control/history_store.h"
#include "usage/control/history_writer.h"
#include "usage/control/main_controller.h"

namespace sorvane {

// An earlier scan is compared with by default only when it is at least this old: a scan a
// minute ago tells nothing.
inline constexpr std::int64_t kEarliestDefaultAge = 3600;

class ScanHistory {
 public:
  ScanHistory(const Settings& settings, std::string file);
  ~ScanHistory();

  bool Enabled() const { return settings_.historyKeep > 0 && !file_.empty(); }
  // Copies the directories below top, the subtree the job scanned, for the writer thread.
  void Record(const RebuildJob& job, const DirNode& top);
  // Compares the directory on display with the chosen scan (by default the newest that
  // covers it and is an hour old) and keeps the result for the legend and the tool tips.
  // Nothing is compared while a dump is on display.
  void Compare(const MainState& state, bool dump);
  const DirChanges* Changes() const { return changes_ ? &*changes_ : nullptr; }

  // The stored scans that saw the directory on display, oldest first.
  std::vector<HistoryScan> ScansOfShown(const MainState& state);
  // The scan to compare with; 0 for the default.
  void ChooseScan(std::int64_t id) { chosen_ = id; }
  std::int64_t ChosenScan() const { return chosen_; }
  // Blocks until the scans handed over are stored.
  void WaitForWrites();

 private:
  HistoryPlace PlaceOfDir(const std::string& mountPoint, const std::string& currentPath);
  HistoryStore* Reader();

  const Settings& settings_;
  const std::string file_;
  std::unique_ptr<HistoryWriter> writer_;  // made at the first scan recorded
  HistoryStore reader_;
  bool readerTried_ = false;
  std::map<std::string, HistoryPlace> drives_;  // the place of each mount point's root
  std::optional<DirChanges> changes_;
  std::int64_t chosen_ = 0;
};

}  // namespace sorvane
