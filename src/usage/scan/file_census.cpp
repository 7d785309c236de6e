#include "usage/scan/file_census.h"

namespace sorvane {

void SharedCensus::Take(std::vector<KeptFile>& files, TypeTotals* types) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (KeptFile& file : files) census_.largest.Offer(std::move(file));
  files.clear();
  if (types != nullptr) census_.types.Merge(*types);
  floor_.store(census_.largest.Floor(), std::memory_order_relaxed);
}

}  // namespace sorvane
