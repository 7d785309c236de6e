#include "usage/control/history_change.h"

#include <algorithm>

namespace sorvane {
namespace {

// A drive's root may hold its free space as an entry; the history never counts it.
std::uint64_t FreeSpaceBytes(const DirNode& dir) {
  for (const DirNode* child = dir.firstChild; child != nullptr; child = child->next)
    if (IsFreeSpaceEntry(*child)) return child->treeBytes;
  return 0;
}

}  // namespace

EntryChange ChangeBetween(std::uint64_t before, std::uint64_t now) {
  EntryChange change;
  change.grew = now > before;
  change.delta = now > before ? now - before : before - now;
  return change;
}

DirChanges CompareDir(const DirNode& dir, const StoredDir& earlier) {
  DirChanges changes;
  std::unordered_map<std::string_view, const StoredEntry*> then;
  std::uint64_t childBytes = 0;
  for (const StoredEntry& entry : earlier.children) {
    then.emplace(entry.name, &entry);
    childBytes = AddBytes(childBytes, entry.bytes);
  }
  for (const DirNode* child = dir.firstChild; child != nullptr; child = child->next) {
    if (IsFreeSpaceEntry(*child)) continue;
    const std::string& name = FsName(*child);
    const auto it = then.find(name);
    EntryChange change;
    if (it == then.end()) {
      change.isNew = true;
      change.grew = true;
      change.delta = child->treeBytes;
    } else {
      change = ChangeBetween(it->second->bytes, child->treeBytes);
      then.erase(it);
    }
    changes.entries.emplace(name, change);
  }
  for (const StoredEntry& entry : earlier.children) {
    if (!then.contains(entry.name)) continue;
    changes.goneDirs += 1;
    changes.goneBytes = AddBytes(changes.goneBytes, entry.bytes);
    changes.gone.push_back(entry);
  }
  // Largest first, as the entries are listed; names break ties, whatever order the earlier
  // scan held them in.
  std::sort(changes.gone.begin(), changes.gone.end(), [](const StoredEntry& a, const StoredEntry& b) {
    return a.bytes != b.bytes ? a.bytes > b.bytes : a.name < b.name;
  });
  changes.total = ChangeBetween(earlier.bytes, dir.treeBytes - std::min(dir.treeBytes, FreeSpaceBytes(dir)));
  const std::uint64_t ownThen = earlier.bytes - std::min(earlier.bytes, childBytes);
  changes.files = ChangeBetween(ownThen, dir.ownBytes);
  return changes;
}

std::string WhyNotComparable(bool apparentNow, const std::string& exclusionsNow, const HistoryScan& earlier) {
  if (apparentNow != earlier.apparentSize)
    return earlier.apparentSize ? "the earlier scan counted file sizes, this one the blocks on disk"
                                : "the earlier scan counted the blocks on disk, this one file sizes";
  if (exclusionsNow != earlier.exclusions) return "the earlier scan left out other entries";
  return {};
}

std::optional<EntryChange> ChangeOf(const DirChanges& changes, const DirNode& entry, bool isSelf) {
  if (!changes.refusal.empty() || IsFreeSpaceEntry(entry)) return std::nullopt;
  if (isSelf) return changes.files;
  const auto it = changes.entries.find(FsName(entry));
  if (it == changes.entries.end()) return std::nullopt;
  return it->second;
}

}  // namespace sorvane
