#pragma once
// Stores scans in the history on a thread of its own, so that a window never waits for it.
//
// Rule: Submit is called on one thread (the window's); the snapshots it hands over belong to
// the writer thread from then on, and the store is opened and used on that thread only.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "usage/control/history_store.h"

namespace sorvane {

class HistoryWriter {
 public:
  // report gets the store's one-line messages (a damaged file set aside, no history), on the
  // writer thread.
  HistoryWriter(std::string file, HistoryLimits limits, std::function<void(const std::string&)> report);
  // Finishes the writes already handed over.
  ~HistoryWriter();
  HistoryWriter(const HistoryWriter&) = delete;
  HistoryWriter& operator=(const HistoryWriter&) = delete;

  void Submit(std::unique_ptr<HistorySnapshot> snapshot);
  // Blocks until every snapshot handed over is stored (or failed).
  void Wait();

 private:
  void Run();

  const std::string file_;
  const HistoryLimits limits_;
  std::function<void(const std::string&)> report_;
  // Guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<HistorySnapshot>> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: starts after the fields above exist
};

// Records one scan in the history file on the calling thread; messages go to stderr.
bool RecordScan(const std::string& file, const HistorySnapshot& snapshot, const HistoryLimits& limits);

}  // namespace sorvane
