/*
 * Turns per-extension totals into a one-level DirNode tree whose root's children are the types, so
 * code written for directory pies can order, draw and hit-test them. Fill rebuilds everything from
 * scratch. rows_ and records_ stay parallel, so RowAt can map a drawn entry back to its row of
 * totals.
 */
#include "chart/types_view.h"

#include <algorithm>
#include <new>

#include "chart/type_text.h"
#include "usage/tree/alloc_node.h"
#include "usage/tree/size_order.h"

namespace sorvane {

void TypesView::Clear() {
  view_.Clear();
  rows_.clear();
  records_.clear();
  total_ = {};
}

void TypesView::Fill(const TypeTotals& totals) {
  // Clearing first means an earlier fill never mixes with this one.
  Clear();
  try {
    rows_ = totals.Rows();
    total_ = totals.Total();
    DirNode* root = AllocNode();
    // The root serves as the tree's root, its shown node and its self node all at once.
    view_.root = view_.shown = view_.self = root;
    root->name = kRootName;
    for (const TypeRow& row : rows_) {
      DirNode* record = AllocNode();
      record->name = TypeName(row.extension);
      record->ownBytes = record->treeBytes = row.count.bytes;
      AppendChild(*root, *record);
      root->treeBytes = AddBytes(root->treeBytes, row.count.bytes);
      records_.push_back(record);
    }
    if (rows_.empty()) return;
    // Ordered as a file listing is: a count one above the entries, none for the self entry.
    root->entryCount = static_cast<std::uint32_t>(rows_.size()) + 1;
    const OpStatus ordered = BuildOrder(view_, false);
    // The count is restored right after ordering, so the root ends with exactly one entry per
    // type.
    root->entryCount -= 1;
    // A failed ordering is reported as bad_alloc, so the catch below empties the view just as it
    // does for a failed allocation.
    if (ordered != OpStatus::Done) throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    Clear();
    throw;
  }
}

const TypeRow* TypesView::RowAt(int position) const {
  if (view_.shown == nullptr || position < 0 || static_cast<std::size_t>(position) >= view_.shown->order.size())
    return nullptr;
  const DirNode* record = view_.shown->order[static_cast<std::size_t>(position)];
  // A linear search over the records. An ordered entry that is not one of them gives null.
  const auto found = std::find(records_.begin(), records_.end(), record);
  return found == records_.end() ? nullptr : &rows_[static_cast<std::size_t>(found - records_.begin())];
}

}  // namespace sorvane
