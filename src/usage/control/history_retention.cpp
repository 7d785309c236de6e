#include "usage/control/history_retention.h"

#include <set>

namespace sorvane {

std::vector<std::int64_t> ScansToDrop(const std::vector<ScanTime>& newestFirst, int keep) {
  std::vector<std::int64_t> drop;
  std::set<std::int64_t> weeksKept;
  for (std::size_t i = 0; i < newestFirst.size(); ++i) {
    const ScanTime& scan = newestFirst[i];
    const std::int64_t week = scan.time >= 0 ? scan.time / kSecondsPerWeek : -1 - (-1 - scan.time) / kSecondsPerWeek;
    if (i < static_cast<std::size_t>(keep)) {
      weeksKept.insert(week);
      continue;
    }
    if (!weeksKept.insert(week).second) drop.push_back(scan.id);
  }
  return drop;
}

}  // namespace sorvane
