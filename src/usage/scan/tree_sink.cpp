#include "usage/scan/tree_sink.h"

#include "usage/tree/alloc_node.h"
#include "usage/tree/lower_case.h"

namespace sorvane {

void TreeSink::EnterDir(const WalkEntry& dir, bool) {
  if (current_ == nullptr) {
    current_ = &top_;
    return;
  }
  DirNode* child = AllocNode();
  if (lowerCase_) {
    child->name = LowerName(std::string(dir.name));
    if (child->name != dir.name) child->fsName = dir.name;
  } else {
    child->name = dir.name;
  }
  child->ownBytes = apparentSize_ ? 0 : dir.facts.dsize;
  AppendChild(*current_, *child);
  current_ = child;
}

void TreeSink::Entry(const WalkEntry& entry) {
  // A file with other links counts at its first occurrence only.
  if (entry.facts.kind != EntryKind::File || !entry.counts) return;
  DirNode& dir = *current_;
  const std::uint64_t bytes = entry.facts.Bytes(apparentSize_);
  dir.ownBytes = AddBytes(dir.ownBytes, bytes);
  // Entries come in listing order: the first listed of the largest size stays.
  if (bytes > dir.largestBytes) {
    dir.largestBytes = bytes;
    dir.largestName = lowerCase_ ? LowerName(std::string(entry.name)) : std::string(entry.name);
  }
}

void TreeSink::LeaveDir(bool unreadable) {
  if (unreadable) control_.CountUnreadable();
  current_ = current_ == &top_ ? nullptr : current_->parent;
}

}  // namespace sorvane
