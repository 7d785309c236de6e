#include "chart/legend_text.h"

#include "chart/legend_sink.h"
#include "chart/pie_shares.h"
#include "chart/printf_text.h"
#include "chart/size_text.h"
#include "chart/status_lines.h"
#include "usage/tree/unreadable_dirs.h"

namespace sorvane {
namespace {

// The lines that tell what a directory's size could not see.
std::string UnreadableNote(const DirNode& entry, bool self) {
  std::string note;
  if (entry.unreadable) {
    const std::string reason = UnreadableReason(entry);
    note += "\ncould not be read" + (reason.empty() ? std::string() : ": " + reason);
  }
  if (!self) {
    const std::uint64_t below = UnreadableCount(entry) - (entry.unreadable ? 1 : 0);
    if (below == 1) note += "\n1 folder below could not be read";
    if (below > 1) note += "\n" + std::to_string(below) + " folders below could not be read";
  }
  return note;
}

}  // namespace

std::optional<std::string> EntryToolTip(std::int32_t position, const UsageView& view, const LabelSettings& labels,
                                        bool files) {
  if (position < 0 || view.shown == nullptr || static_cast<std::size_t>(position) >= view.shown->order.size())
    return std::nullopt;
  const DirNode& entry = *view.shown->order[static_cast<std::size_t>(position)];
  const bool self = !files && &entry == view.self;
  const std::uint64_t bytes = EntrySize(view, entry);
  std::string tip;
  if (self) tip = "<files>: the files directly in this directory";
  else if (IsFreeSpaceEntry(entry)) tip = "<free space>";
  else tip = entry.name;
  tip += "\n" + FormatThousands(bytes) + " bytes";
  if (labels.spaceLabel == kSpaceKilobytes || (labels.spaceLabel == kSpaceMegabytes && bytes < kBytesPerMegabyte))
    tip += PrintfText(" (%.2fK)", Kilobytes(bytes));
  else if (labels.spaceLabel == kSpaceMegabytes)
    tip += PrintfText(" (%.2fM)", Megabytes(bytes));
  if (view.shown->treeBytes > 0)
    tip += PrintfText("\n%.1f%% of ", 100.0 * static_cast<double>(bytes) / static_cast<double>(view.shown->treeBytes)) +
           FormatThousands(view.shown->treeBytes) + " bytes";
  if (!files && !self && !IsFreeSpaceEntry(entry)) {
    const std::uint32_t subdirs = entry.entryCount > 0 ? entry.entryCount - 1 : 0;
    tip += subdirs == 1 ? "\n1 subdirectory" : "\n" + std::to_string(subdirs) + " subdirectories";
  }
  if (!files && !IsFreeSpaceEntry(entry)) tip += UnreadableNote(entry, self);
  return tip;
}

std::optional<std::string> LegendItemText(std::int32_t code, const UsageView& view, const LabelSettings& labels) {
  if (code == kRootItemCode) {
    switch (labels.rootLabel) {
      case kRootMedium: return "Root";
      case kRootShort: return "/";
      default: return "Root Directory";
    }
  }
  if (code == kParentItemCode) {
    switch (labels.upLabel) {
      case kUpMedium: return "Up";
      case kUpShort: return "..";
      default: return "Parent Directory";
    }
  }
  const std::int32_t position = CodePosition(code);
  // After an in-place rescan the items still carry the old index's positions.
  if (position < 0 || view.shown == nullptr || static_cast<std::size_t>(position) >= view.shown->order.size())
    return std::nullopt;
  const DirNode* entry = view.shown->order[static_cast<std::size_t>(position)];
  if (entry == view.self) return "<files>";
  if (IsFreeSpaceEntry(*entry)) return "<free space>";
  if (HasFlag(labels.flags, kShowExpBranch) && entry->entryCount != 1) return "+" + entry->name;
  return entry->name;
}

bool LegendItemUnreadable(std::int32_t code, const UsageView& view) {
  const std::int32_t position = CodePosition(code);
  if (position < 0 || view.shown == nullptr || static_cast<std::size_t>(position) >= view.shown->order.size())
    return false;
  return view.shown->order[static_cast<std::size_t>(position)]->unreadable;
}

std::optional<std::string> FilesLegendItemText(std::int32_t code, const UsageView& view) {
  if (view.shown == nullptr) return std::nullopt;
  if (view.shown->entryCount == 0) return kNoFilesText;
  const std::int32_t position = CodePosition(code);
  if (position < 0 || static_cast<std::size_t>(position) >= view.shown->order.size()) return std::nullopt;
  return view.shown->order[static_cast<std::size_t>(position)]->name;
}

std::optional<std::string> FilesLegendItemSize(std::int32_t code, const UsageView& view, const LabelSettings& labels) {
  if (view.shown == nullptr || view.shown->entryCount == 0) return std::nullopt;
  const std::int32_t position = CodePosition(code);
  if (position < 0 || static_cast<std::size_t>(position) >= view.shown->order.size()) return std::nullopt;
  return SizeInSpaceUnit(EntrySize(view, *view.shown->order[static_cast<std::size_t>(position)]), labels.spaceLabel);
}

}  // namespace sorvane
