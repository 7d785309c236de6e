#pragma once
// Which stored scans of one place the history lets go.

#include <cstdint>
#include <vector>

namespace sorvane {

// The history's limits: [History] Keep and MaxMegabytes. Keep 0 turns the history off.
struct HistoryLimits {
  int keep = 10;           // the newest scans of each place kept whole
  int maxMegabytes = 64;   // the file's cap, in MiB
};

struct ScanTime {
  std::int64_t id = 0;
  std::int64_t time = 0;  // seconds since the epoch
};

inline constexpr std::int64_t kSecondsPerWeek = 7 * 24 * 3600;

// The scans of one place to drop, given newest first: the newest `keep` stay, and of the
// older ones the newest of each week (weeks counted from the epoch) stays.
std::vector<std::int64_t> ScansToDrop(const std::vector<ScanTime>& newestFirst, int keep);

}  // namespace sorvane
