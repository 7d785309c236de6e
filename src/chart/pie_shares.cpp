#include "chart/pie_shares.h"

#include <algorithm>

namespace sorvane {

std::size_t PieEntryCount(const UsageView& view) {
  if (view.shown == nullptr) return 0;
  return std::min<std::size_t>(view.shown->entryCount, view.shown->order.size());
}

double SliceShare(const UsageView& view, std::size_t position) {
  const DirNode& shown = *view.shown;
  // A tree of no bytes has nothing to share out: no slice, rather than slices of nothing.
  if (shown.treeBytes == 0) return 0.0;
  const DirNode& entry = *shown.order[position];
  return static_cast<double>(EntrySize(view, entry)) / static_cast<double>(shown.treeBytes);
}

}  // namespace sorvane
