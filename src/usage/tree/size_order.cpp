#include "usage/tree/size_order.h"

#include <new>
#include <utility>

#include "usage/tree/alloc_node.h"

namespace sorvane {

std::vector<std::uint32_t> SelectionSortOrder(std::vector<std::uint64_t> keys) {
  const std::size_t m = keys.size();
  std::vector<std::uint32_t> perm(m);
  for (std::size_t i = 0; i < m; ++i) perm[i] = static_cast<std::uint32_t>(i);
  for (std::size_t i = 0; i + 1 < m; ++i) {
    std::size_t best = i;
    for (std::size_t j = i + 1; j < m; ++j)
      if (keys[j] > keys[best]) best = j;
    std::swap(keys[i], keys[best]);
    std::swap(perm[i], perm[best]);
  }
  return perm;
}

namespace {

// Segment tree over positions; each node holds the position of the first largest key
// below it. "First largest" is a commutative choice (larger key, then smaller position),
// so the usual bottom-up range query gives exactly the selection sort's pick.
class FirstMaxTree {
 public:
  explicit FirstMaxTree(std::vector<std::uint64_t> keys) : keys_(std::move(keys)) {
    while (leaves_ < keys_.size()) leaves_ <<= 1;
    node_.assign(2 * leaves_, kNone);
    for (std::size_t i = 0; i < keys_.size(); ++i) node_[leaves_ + i] = static_cast<std::uint32_t>(i);
    for (std::size_t v = leaves_ - 1; v >= 1; --v) node_[v] = Better(node_[2 * v], node_[2 * v + 1]);
  }

  // First position of the largest key in [from, size).
  std::uint32_t FirstMaxFrom(std::size_t from) const {
    std::uint32_t best = kNone;
    for (std::size_t lo = from + leaves_, hi = keys_.size() + leaves_; lo < hi; lo >>= 1, hi >>= 1) {
      if (lo & 1) best = Better(best, node_[lo++]);
      if (hi & 1) best = Better(best, node_[--hi]);
    }
    return best;
  }

  void Swap(std::size_t a, std::size_t b) {
    std::swap(keys_[a], keys_[b]);
    Refresh(a);
    Refresh(b);
  }

  std::uint64_t Key(std::size_t pos) const { return keys_[pos]; }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  std::uint32_t Better(std::uint32_t a, std::uint32_t b) const {
    if (a == kNone) return b;
    if (b == kNone) return a;
    if (keys_[a] != keys_[b]) return keys_[a] > keys_[b] ? a : b;
    return a < b ? a : b;
  }

  void Refresh(std::size_t pos) {
    for (std::size_t v = (pos + leaves_) >> 1; v >= 1; v >>= 1) node_[v] = Better(node_[2 * v], node_[2 * v + 1]);
  }

  std::vector<std::uint64_t> keys_;
  std::size_t leaves_ = 1;
  std::vector<std::uint32_t> node_;
};

}  // namespace

std::vector<std::uint32_t> FastSelectionOrder(std::vector<std::uint64_t> keys) {
  const std::size_t m = keys.size();
  std::vector<std::uint32_t> perm(m);
  for (std::size_t i = 0; i < m; ++i) perm[i] = static_cast<std::uint32_t>(i);
  if (m < 2) return perm;
  FirstMaxTree tree(std::move(keys));
  for (std::size_t i = 0; i + 1 < m; ++i) {
    const std::uint32_t best = tree.FirstMaxFrom(i);
    if (best != i) {
      tree.Swap(i, best);
      std::swap(perm[i], perm[best]);
    }
  }
  return perm;
}

OpStatus BuildOrder(UsageView& view, bool withSelf) {
  DirNode& shown = *view.shown;
  const std::uint32_t n = shown.entryCount;
  if (n == 0) return OpStatus::Done;
  try {
    std::vector<DirNode*> entries;
    std::vector<std::uint64_t> keys;
    const std::size_t m = withSelf ? n : n - 1;
    entries.reserve(m);
    keys.reserve(m);
    if (withSelf) {
      entries.push_back(view.self);
      keys.push_back(shown.ownBytes);
    }
    DirNode* child = shown.firstChild;
    for (std::uint32_t taken = 0; taken + 1 < n && child != nullptr; ++taken, child = child->next) {
      entries.push_back(child);
      keys.push_back(child->treeBytes);
    }
    std::vector<std::uint32_t> perm = FastSelectionOrder(std::move(keys));
    // entries becomes entries[perm[i]] in place, one cycle of the permutation at a time:
    // a second array of a million references is memory the Files window cannot spare.
    constexpr std::uint32_t kPlaced = UINT32_MAX;
    for (std::size_t i = 0; i < perm.size(); ++i) {
      if (perm[i] == kPlaced) continue;
      DirNode* const first = entries[i];
      for (std::size_t j = i;;) {
        const std::uint32_t k = perm[j];
        perm[j] = kPlaced;
        if (k == i) {
          entries[j] = first;
          break;
        }
        entries[j] = entries[k];
        j = k;
      }
    }
    shown.order = std::move(entries);
    return OpStatus::Done;
  } catch (const std::bad_alloc&) {
    shown.order.clear();
    return OpStatus::OutOfMemory;
  }
}

void FreeTree(DirNode* first) {
  // Splice each record's children in front of its successor, then release the record:
  // constant extra memory whatever the depth.
  DirNode* cur = first;
  while (cur != nullptr) {
    if (cur->firstChild != nullptr) {
      cur->lastChild->next = cur->next;
      cur->next = cur->firstChild;
    }
    DirNode* following = cur->next;
    delete cur;
    cur = following;
  }
}

void EmptyRecord(DirNode& dir) {
  FreeTree(dir.firstChild);
  dir.firstChild = dir.lastChild = nullptr;
  dir.ownBytes = dir.treeBytes = dir.largestBytes = 0;
  dir.largestName.clear();
  dir.entryCount = 0;
  dir.unreadable = false;
  dir.readErrno = 0;
}

}  // namespace sorvane
