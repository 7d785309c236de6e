#pragma once
// Allocation of tree records. A failed allocation throws std::bad_alloc; every operation
// that builds records (scan, rebuild, ordering) catches it at its own boundary, releases
// what it was building and reports through an AllocFailureReporter.

#include "usage/tree/dir_node.h"

namespace sorvane {

inline constexpr const char* kAllocErrorText = "Error allocating memory";
inline constexpr const char* kProgramName = "Sorvane";

// The window shows the message box; the command line prints the text and exits 1.
class AllocFailureReporter {
 public:
  virtual ~AllocFailureReporter() = default;
  virtual void ReportAllocFailure() = 0;
};

// A new, zeroed record. Throws std::bad_alloc when memory runs out.
DirNode* AllocNode();

}  // namespace sorvane
