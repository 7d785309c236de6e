/*
 * Default thread count: cores (1 if unknown) plus kScanIoWorkers.
 */
#include "usage/scan/scan_threads.h"

#include <algorithm>
#include <thread>

namespace sorvane {

unsigned DefaultScanThreads() {
  return std::max(1u, std::thread::hardware_concurrency()) + kScanIoWorkers;
}

}  // namespace sorvane
