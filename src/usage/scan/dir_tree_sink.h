#pragma once
// Sinks of a walk (walker.h) beyond the export: the folders' tree, built as the walk hands
// them over, and a tee that gives one walk to several sinks.

#include <cstdint>
#include <vector>

#include "usage/scan/walker.h"
#include "usage/tree/dir_node.h"

namespace sorvane {

// Builds the folders' records as a scan would fill them: children in listing order, own
// bytes (each counted file, and the folder's own blocks unless apparentSize), tree bytes and
// entry counts. Files are not kept.
class DirTreeSink final : public WalkSink {
 public:
  explicit DirTreeSink(bool apparentSize) : apparentSize_(apparentSize) {}
  ~DirTreeSink() override;
  DirTreeSink(const DirTreeSink&) = delete;
  DirTreeSink& operator=(const DirTreeSink&) = delete;

  void EnterDir(const WalkEntry& dir, bool unreadable) override;
  void Entry(const WalkEntry& entry) override;
  void LeaveDir(bool unreadable) override;

  // The top folder's own blocks, which the walk does not hand over; before the walk.
  void SetTopBlocks(std::uint64_t bytes) { topOwnBytes_ = apparentSize_ ? 0 : bytes; }
  // The top's record once the walk is done; null before it was entered.
  const DirNode* Root() const { return root_; }

 private:
  bool apparentSize_;
  std::uint64_t topOwnBytes_ = 0;
  DirNode* root_ = nullptr;
  std::vector<DirNode*> open_;  // the folders entered and not yet left, the top first
};

// Hands every call to each sink in turn; it fails when one of them does.
class TeeSink final : public WalkSink {
 public:
  explicit TeeSink(std::vector<WalkSink*> sinks) : sinks_(std::move(sinks)) {}
  void EnterDir(const WalkEntry& dir, bool unreadable) override {
    for (WalkSink* s : sinks_) s->EnterDir(dir, unreadable);
  }
  void Entry(const WalkEntry& entry) override {
    for (WalkSink* s : sinks_) s->Entry(entry);
  }
  void LeaveDir(bool unreadable) override {
    for (WalkSink* s : sinks_) s->LeaveDir(unreadable);
  }
  bool Failed() const override {
    for (const WalkSink* s : sinks_)
      if (s->Failed()) return true;
    return false;
  }

 private:
  std::vector<WalkSink*> sinks_;
};

}  // namespace sorvane
