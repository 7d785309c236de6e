#include "usage/scan/dir_tree_sink.h"

#include "usage/tree/alloc_node.h"
#include "usage/tree/size_order.h"

namespace sorvane {

DirTreeSink::~DirTreeSink() { FreeTree(root_); }

void DirTreeSink::EnterDir(const WalkEntry& dir, bool unreadable) {
  DirNode* node = AllocNode();
  if (open_.empty()) {
    root_ = node;
    node->name = kRootName;
    node->ownBytes = topOwnBytes_;
  } else {
    node->name = std::string(dir.name);
    node->ownBytes = apparentSize_ ? 0 : dir.facts.dsize;
    AppendChild(*open_.back(), *node);
  }
  if (unreadable) MarkUnreadable(*node, 0);
  open_.push_back(node);
}

void DirTreeSink::Entry(const WalkEntry& entry) {
  if (entry.facts.kind != EntryKind::File || !entry.counts) return;
  DirNode& dir = *open_.back();
  dir.ownBytes = AddBytes(dir.ownBytes, entry.facts.Bytes(apparentSize_));
}

void DirTreeSink::LeaveDir(bool unreadable) {
  DirNode& dir = *open_.back();
  open_.pop_back();
  if (unreadable) MarkUnreadable(dir, 0);
  // Every subfolder has been left already: their totals are whole.
  dir.treeBytes = dir.ownBytes;
  dir.entryCount = 1;
  for (const DirNode* c = dir.firstChild; c != nullptr; c = c->next) {
    dir.treeBytes = AddBytes(dir.treeBytes, c->treeBytes);
    dir.entryCount += 1;
  }
}

}  // namespace sorvane
