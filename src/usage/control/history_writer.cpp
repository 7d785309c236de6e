/*
 * Runs history writes on a worker thread. Submit queues a snapshot, Run records them one at a
 * time, and Wait blocks until the queue is empty and no write is running. One mutex and one
 * condition variable guard the queue and the busy and stopping flags, and every change is
 * announced with notify_all. The destructor sets stopping and joins, and Run leaves only when the
 * queue is empty, so queued snapshots are still written. RecordScan does the same work once on the
 * calling thread.
 */
#include "usage/control/history_writer.h"

#include <cstdio>

namespace sorvane {

HistoryWriter::HistoryWriter(std::string file, HistoryLimits limits, std::function<void(const std::string&)> report)
    : file_(std::move(file)), limits_(limits), report_(std::move(report)), thread_([this] { Run(); }) {}

HistoryWriter::~HistoryWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void HistoryWriter::Submit(std::unique_ptr<HistorySnapshot> snapshot) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(snapshot));
  }
  changed_.notify_all();
}

void HistoryWriter::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void HistoryWriter::Run() {
  HistoryStore store;
  bool tried = false;
  for (;;) {
    std::unique_ptr<HistorySnapshot> snapshot;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The only way out: stopping is set and nothing is queued.
      if (queue_.empty()) return;
      snapshot = std::move(queue_.front());
      queue_.pop_front();
      // Set under the same lock as the pop, so Wait never sees an empty queue while this snapshot
      // is being written.
      busy_ = true;
    }
    // Opened at the first write: a window that never finishes a scan touches no file.
    if (!tried) {
      tried = true;
      std::string message;
      store.Open(file_, message);
      if (!message.empty() && report_) report_(message);
    }
    std::string error, notice;
    // A store that failed to open counts as recorded: its one report was made, and later snapshots
    // are dropped quietly.
    const bool recorded = !store.IsOpen() || store.Record(*snapshot, limits_, error, &notice);
    if (!notice.empty() && report_) report_(notice);
    if (!recorded && report_) report_("sorvane: the scan was not added to the history: " + error);
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    changed_.notify_all();
  }
}

bool RecordScan(const std::string& file, const HistorySnapshot& snapshot, const HistoryLimits& limits) {
  HistoryStore store;
  std::string message;
  const bool opened = store.Open(file, message);
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  if (!opened) return false;
  std::string error, notice;
  const bool recorded = store.Record(snapshot, limits, error, &notice);
  if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
  if (recorded) return true;
  std::fprintf(stderr, "sorvane: the scan was not added to the history: %s\n", error.c_str());
  return false;
}

}  // namespace sorvane
