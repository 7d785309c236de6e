#pragma once
// What a running scan shares with the threads that watch it (the progress window) or stop
// it (a quit request). Progress is polled, never pushed: the scan writes, watchers read on
// their own timer.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace sorvane {

class ScanControl {
 public:
  // Any thread. The scan stops scheduling work at once and its workers leave the
  // directory they are reading at the next entry.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // The path of the directory the scan most recently entered; empty before the first.
  std::string LastPath() const {
    std::lock_guard<std::mutex> lock(pathMutex_);
    return lastPath_;
  }
  // Directories that could not be opened or listed during the scan.
  std::uint64_t UnreadableDirs() const { return unreadable_.load(std::memory_order_relaxed); }
  // Entries an exclusion left out (uncounted), or that a dump marks as left out.
  std::uint64_t ExcludedEntries() const { return excluded_.load(std::memory_order_relaxed); }
  std::uint64_t DirsEntered() const { return entered_.load(std::memory_order_relaxed); }
  // Files counted so far and the bytes they hold, as the scan adds them up.
  std::uint64_t FilesCounted() const { return files_.load(std::memory_order_relaxed); }
  std::uint64_t BytesCounted() const { return bytes_.load(std::memory_order_relaxed); }
  // The step a job of several steps has reached (its own numbering); 0 before the first.
  int Stage() const { return stage_.load(std::memory_order_relaxed); }

  // Clears everything, Cancel included. Only while no scan runs with this control.
  void Reset() {
    cancelled_.store(false);
    unreadable_.store(0);
    excluded_.store(0);
    entered_.store(0);
    stage_.store(0);
    files_.store(0);
    bytes_.store(0);
    lastPublishNs_.store(0);
    std::lock_guard<std::mutex> lock(pathMutex_);
    lastPath_.clear();
  }

  // Scanner side.
  void CountUnreadable() { unreadable_.fetch_add(1, std::memory_order_relaxed); }
  void CountExcluded(std::uint64_t n = 1) { excluded_.fetch_add(n, std::memory_order_relaxed); }
  void CountEntered() { entered_.fetch_add(1, std::memory_order_relaxed); }
  void SetStage(int stage) { stage_.store(stage, std::memory_order_relaxed); }
  // Once per directory listed, for its files.
  void CountFiles(std::uint64_t files, std::uint64_t bytes) {
    files_.fetch_add(files, std::memory_order_relaxed);
    bytes_.fetch_add(bytes, std::memory_order_relaxed);
  }
  // True at most every intervalNs: the caller then builds the path and publishes it.
  bool ClaimPublish(std::int64_t nowNs, std::int64_t intervalNs) {
    std::int64_t last = lastPublishNs_.load(std::memory_order_relaxed);
    return nowNs - last >= intervalNs &&
           lastPublishNs_.compare_exchange_strong(last, nowNs, std::memory_order_relaxed);
  }
  void PublishPath(std::string path) {
    std::lock_guard<std::mutex> lock(pathMutex_);
    lastPath_ = std::move(path);
  }

 private:
  std::atomic<bool> cancelled_{false};
  std::atomic<std::uint64_t> unreadable_{0};
  std::atomic<std::uint64_t> excluded_{0};
  std::atomic<std::uint64_t> entered_{0};
  std::atomic<int> stage_{0};
  std::atomic<std::uint64_t> files_{0};
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<std::int64_t> lastPublishNs_{0};
  mutable std::mutex pathMutex_;
  std::string lastPath_;  // guarded by pathMutex_
};

}  // namespace sorvane
