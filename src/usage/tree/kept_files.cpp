#include "usage/tree/kept_files.h"

#include <algorithm>
#include <unordered_map>

#include "usage/tree/tree_path.h"

namespace sorvane {
bool IsWithin(const DirNode* node, const DirNode& dir) {
  for (; node != nullptr; node = node->parent)
    if (node == &dir) return true;
  return false;
}

std::string PathBelow(const KeptFile& file, const DirNode& top) { return FolderBelow(file.parent, top) + file.name; }

void KeptFiles::Offer(KeptFile file) {
  if (file.bytes < floor_) return;
  if (files_.capacity() == 0) files_.reserve(std::min<std::size_t>(cap_, 1 << 16) + 1);
  files_.push_back(std::move(file));
  if (files_.size() > std::max(cap_, pruneAt_)) Prune();
}

void KeptFiles::Prune() {
  // Without a count to keep, the floor rises past an eighth of the list at once: a scan
  // then offers far fewer files that are dropped again at once.
  const std::size_t target = keepAtLeast_ > 0 ? cap_ : cap_ - cap_ / 8;
  const std::size_t drop = files_.size() - target;
  std::vector<std::uint64_t> sizes;
  sizes.reserve(files_.size());
  for (const KeptFile& f : files_) sizes.push_back(f.bytes);
  std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(drop - 1), sizes.end());
  // Every file of the size where the cut falls goes with the smaller ones.
  const std::uint64_t cut = sizes[drop - 1];
  std::uint64_t floor = cut == UINT64_MAX ? cut : cut + 1;
  std::size_t above = 0;
  if (keepAtLeast_ > 0) {
    above = static_cast<std::size_t>(
        std::count_if(files_.begin(), files_.end(), [&](const KeptFile& f) { return f.bytes > cut; }));
    // Fewer than keepAtLeast would remain: the files of that size stay.
    if (above < keepAtLeast_) floor = cut;
  }
  RaiseFloor(floor);
  // Held ties are looked at again once enough larger files could have come, and never
  // before the list has grown by half: a million files of one size cost no more than a few
  // passes.
  pruneAt_ = files_.size() > cap_ ? files_.size() + std::max(keepAtLeast_ - above, files_.size() / 2) - 1 : 0;
}

void KeptFiles::RaiseFloor(std::uint64_t floor) {
  if (floor <= floor_) return;
  floor_ = floor;
  std::erase_if(files_, [&](const KeptFile& f) { return f.bytes < floor; });
}

void KeptFiles::DropSubtree(const DirNode& top) {
  std::erase_if(files_, [&](const KeptFile& f) { return IsWithin(f.parent, top); });
}

void KeptFiles::Graft(KeptFiles&& scanned, const DirNode* scanRoot, DirNode& top) {
  RaiseFloor(scanned.floor_);
  for (KeptFile& file : scanned.files_) {
    if (file.parent == scanRoot) file.parent = &top;
    Offer(std::move(file));
  }
  scanned.Clear();
}

bool KeptFiles::Remove(const DirNode& parent, std::string_view name) {
  const auto it = std::find_if(files_.begin(), files_.end(),
                               [&](const KeptFile& f) { return f.parent == &parent && f.name == name; });
  if (it == files_.end()) return false;
  files_.erase(it);
  return true;
}

void KeptFiles::NumberInListingOrder(const DirNode& top, const std::vector<SplitRun>& runs) {
  if (files_.empty()) return;
  std::unordered_map<const DirNode*, std::vector<KeptFile*>> byDir;
  for (KeptFile& f : files_) byDir[f.parent].push_back(&f);
  std::unordered_map<const DirNode*, std::vector<std::pair<std::uint32_t, std::uint32_t>>> runsOf;
  for (const SplitRun& run : runs)
    if (byDir.count(run.folder) != 0) runsOf[run.folder].push_back({run.firstIndex, run.dirsBefore});
  for (auto& [dir, starts] : runsOf) {
    std::sort(starts.begin(), starts.end());
    for (KeptFile* f : byDir[dir]) {
      if ((f->order & kOrderSettled) != 0) continue;
      const auto listIndex = static_cast<std::uint32_t>(f->order);
      const auto after = std::upper_bound(starts.begin(), starts.end(), std::make_pair(listIndex, UINT32_MAX));
      if (after != starts.begin()) f->order += static_cast<std::uint64_t>(std::prev(after)->second) << 32;
    }
  }
  for (KeptFile& f : files_) f.order &= ~kOrderSettled;
  for (auto& [dir, files] : byDir)
    std::sort(files.begin(), files.end(), [](const KeptFile* a, const KeptFile* b) { return a->order < b->order; });
  struct Frame {
    const DirNode* dir;
    const DirNode* nextChild;
    std::uint64_t childIndex;
    std::vector<KeptFile*>* files;
    std::size_t fileIndex;
  };
  auto frameFor = [&](const DirNode* d) {
    const auto it = byDir.find(d);
    return Frame{d, d->firstChild, 0, it == byDir.end() ? nullptr : &it->second, 0};
  };
  std::uint64_t next = 0;
  // Files listed before the next subdirectory come before that subdirectory's subtree.
  auto number = [&](Frame& f, bool all) {
    if (f.files == nullptr) return;
    while (f.fileIndex < f.files->size()) {
      KeptFile& file = *(*f.files)[f.fileIndex];
      if (!all && (file.order >> 32) > f.childIndex) return;
      file.order = next++;
      ++f.fileIndex;
    }
  };
  std::vector<Frame> stack;
  stack.push_back(frameFor(&top));
  while (!stack.empty()) {
    Frame& f = stack.back();
    number(f, false);
    if (f.nextChild != nullptr) {
      const DirNode* child = f.nextChild;
      f.nextChild = child->next;
      ++f.childIndex;
      stack.push_back(frameFor(child));
    } else {
      number(f, true);
      stack.pop_back();
    }
  }
}

std::vector<const KeptFile*> KeptFiles::Below(const DirNode& dir) const {
  std::vector<const KeptFile*> below;
  for (const KeptFile& f : files_)
    if (IsWithin(f.parent, dir)) below.push_back(&f);
  std::sort(below.begin(), below.end(), [](const KeptFile* a, const KeptFile* b) {
    return a->bytes != b->bytes ? a->bytes > b->bytes : a->order < b->order;
  });
  return below;
}

void KeptFiles::Clear() {
  files_.clear();
  floor_ = 0;
  pruneAt_ = 0;
}

}  // namespace sorvane
