#pragma once
// The sink that builds the scan's tree: a record for each folder, children in listing
// order, each folder's own bytes and its largest file.

#include "usage/scan/scan_control.h"
#include "usage/scan/walker.h"
#include "usage/tree/dir_node.h"

namespace sorvane {

class TreeSink : public WalkSink {
 public:
  // Fills the records below top (which the caller has prepared); treeBytes and entryCount
  // are left to the caller.
  TreeSink(DirNode& top, bool lowerCase, bool apparentSize, ScanControl& control)
      : top_(top), lowerCase_(lowerCase), apparentSize_(apparentSize), control_(control) {}

  void EnterDir(const WalkEntry& dir, bool unreadable) override;
  void Entry(const WalkEntry& entry) override;
  void LeaveDir(bool unreadable) override;

 private:
  DirNode& top_;
  const bool lowerCase_;
  const bool apparentSize_;
  ScanControl& control_;
  DirNode* current_ = nullptr;  // the folder entered last; none before the top
};

}  // namespace sorvane
