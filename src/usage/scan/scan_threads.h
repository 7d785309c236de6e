#pragma once
// How many threads a walk uses when none is asked for: the scan, the export and the file
// listing alike.

namespace sorvane {

// Workers beyond one per core. On a cold cache most workers wait on the disk, and a disk
// answers more requests at once than two cores can keep in flight; warm, the extra
// workers cost nothing.
inline constexpr unsigned kScanIoWorkers = 6;

// One per core plus kScanIoWorkers.
unsigned DefaultScanThreads();

}  // namespace sorvane
