#include "usage/tree/link_ledger.h"

#include <algorithm>

namespace sorvane {
namespace {

bool Within(const DirNode* node, const DirNode& top) {
  for (; node != nullptr; node = node->parent)
    if (node == &top) return true;
  return false;
}

bool ByKey(const std::pair<InodeKey, DirNode*>& a, const std::pair<InodeKey, DirNode*>& b) { return a.first < b.first; }

}  // namespace

bool LinkLedger::CreditedElsewhere(const InodeKey& key) const {
  return std::binary_search(elsewhere.begin(), elsewhere.end(), key);
}

void TreeLinks::Reset(std::vector<std::pair<InodeKey, DirNode*>> credited) {
  credits_ = std::move(credited);
  std::sort(credits_.begin(), credits_.end(), ByKey);
  credits_.shrink_to_fit();
}

std::vector<InodeKey> TreeLinks::OutsideOf(const DirNode& top) const {
  std::vector<InodeKey> outside;
  // The root's subtree is the whole tree; a walk up from every credit would find nothing.
  if (top.parent == nullptr) return outside;
  for (const auto& [key, node] : credits_)
    if (!Within(node, top)) outside.push_back(key);
  return outside;  // sorted, as credits_ is
}

void TreeLinks::DropSubtree(const DirNode& top) {
  std::erase_if(credits_, [&top](const std::pair<InodeKey, DirNode*>& c) { return Within(c.second, top); });
}

void TreeLinks::Graft(const std::vector<std::pair<InodeKey, DirNode*>>& credited, const DirNode* scanRoot,
                      DirNode& top) {
  if (credited.empty()) return;
  const std::size_t before = credits_.size();
  for (const auto& [key, node] : credited) credits_.emplace_back(key, node == scanRoot ? &top : node);
  std::sort(credits_.begin() + static_cast<std::ptrdiff_t>(before), credits_.end(), ByKey);
  std::inplace_merge(credits_.begin(), credits_.begin() + static_cast<std::ptrdiff_t>(before), credits_.end(), ByKey);
}

}  // namespace sorvane
