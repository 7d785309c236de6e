#include "usage/tree/alloc_node.h"

#include "usage/tree/size_order.h"

namespace sorvane {

DirNode* AllocNode() { return new DirNode; }

UsageView::~UsageView() { Clear(); }

void UsageView::Clear() {
  FreeTree(root);
  root = self = shown = scanDir = nullptr;
}

void AppendChild(DirNode& parent, DirNode& child) {
  child.parent = &parent;
  child.next = nullptr;
  if (parent.firstChild == nullptr) parent.firstChild = &child;
  if (parent.lastChild != nullptr) parent.lastChild->next = &child;
  parent.lastChild = &child;
}

}  // namespace sorvane
