/*
 * Credits hard-linked files once the walk is done by replaying the finished tree depth-first with
 * an explicit stack. Each directory's held-back files are interleaved with its subdirectories in
 * listing order. A set of seen inode keys lets only the first occurrence count. byDir finds a
 * record's held files, and a directory without any gets a null linked pointer.
 */
#include "usage/scan/scanner_links.h"

#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "usage/tree/lower_case.h"

namespace sorvane {
namespace {

struct InodeHash {
  std::size_t operator()(const InodeKey& k) const { return std::hash<std::uint64_t>()(k.ino * 31 + k.dev); }
};

struct Frame {
  DirNode* dir;
  DirNode* nextChild;
  std::uint32_t childIndex;
  LinkedDir* linked;
  std::size_t fileIndex;
};

}  // namespace

void CreditLinkedFiles(DirNode& top, std::vector<LinkedDir*>& dirs, bool lowerCase, LinkLedger* ledger,
                       FileCensus* census) {
  if (dirs.empty()) return;
  std::unordered_map<const DirNode*, LinkedDir*> byDir;
  for (LinkedDir* d : dirs) byDir.emplace(d->node, d);
  std::unordered_set<InodeKey, InodeHash> seen;

  auto frameFor = [&](DirNode* d) {
    auto it = byDir.find(d);
    return Frame{d, d->firstChild, 0, it == byDir.end() ? nullptr : it->second, 0};
  };
  // Files listed before the next subdirectory come before that subdirectory's subtree.
  auto creditFiles = [&](Frame& f, bool all) {
    if (f.linked == nullptr) return;
    std::vector<LinkedFile>& files = f.linked->files;
    // A file listed after k subdirectories is credited once k children have been entered and left.
    // For a listing "x, sub, y", x comes before sub's subtree and y after it.
    while (f.fileIndex < files.size() && (all || files[f.fileIndex].dirsBefore <= f.childIndex)) {
      LinkedFile& file = files[f.fileIndex++];
      const InodeKey key{file.dev, file.ino};
      // A repeat or externally credited inode adds nothing: no bytes, no census entry, and it is
      // no candidate for largest.
      if (!seen.insert(key).second || (ledger != nullptr && ledger->CreditedElsewhere(key))) continue;
      DirNode& d = *f.dir;
      if (ledger != nullptr) ledger->credited.emplace_back(key, &d);
      d.ownBytes = AddBytes(d.ownBytes, file.bytes);
      if (census != nullptr)
        census->Count(d, file.name, file.bytes, file.mtime, FileOrder(file.dirsBefore, file.listIndex) | kOrderSettled);
      const bool larger = file.bytes > d.largestBytes;
      // On equal size the earlier listing position wins, as for unlinked files; bestIndex starts
      // at UINT32_MAX, and a zero-byte file never wins.
      const bool earlierTie = file.bytes == d.largestBytes && file.bytes > 0 && file.listIndex < f.linked->bestIndex;
      if (larger || earlierTie) {
        d.largestBytes = file.bytes;
        d.largestName = lowerCase ? LowerName(file.name) : file.name;
        f.linked->bestIndex = file.listIndex;
      }
    }
  };
  std::vector<Frame> stack;
  stack.push_back(frameFor(&top));
  while (!stack.empty()) {
    // f refers into stack and is used only before push_back, which may reallocate.
    Frame& f = stack.back();
    creditFiles(f, false);
    if (f.nextChild != nullptr) {
      DirNode* child = f.nextChild;
      f.nextChild = child->next;
      ++f.childIndex;
      stack.push_back(frameFor(child));
    } else {
      creditFiles(f, true);
      stack.pop_back();
    }
  }
}

}  // namespace sorvane
