// Fuzzes the dump reader: the input is a dump. It is read from a file and from a pipe, the
// whole tree and the files of the top directory. Checked on every input:
//   - a refused dump gives one line "byte N: ..." with N within the input, or the end;
//   - a refused dump leaves nothing in the record it was to fill;
//   - a read dump's every directory holds its own bytes and its subdirectories' totals;
//   - its largest files lie in the tree, at least the floor, at most the cap, and its types
//     add up to no more than the tree; a refused dump, or the top's files, leave none;
//   - a file and a pipe give the same status, message and total: the stream is read as
//     the file is, wherever a block of it ends.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "usage/dump/dump_reader.h"
#include "usage/tree/alloc_node.h"
#include "usage/tree/size_order.h"

namespace {

using namespace sorvane;

void Require(bool condition) {
  if (!condition) std::abort();
}

struct Outcome {
  DumpRead read;
  std::uint64_t total = 0;
};

// Each directory's total is its own bytes and its subdirectories' totals, all the way down.
void CheckTotals(const DirNode& top) {
  std::vector<const DirNode*> work{&top};
  while (!work.empty()) {
    const DirNode* dir = work.back();
    work.pop_back();
    std::uint64_t sum = dir->ownBytes;
    for (const DirNode* c = dir->firstChild; c != nullptr; c = c->next) {
      sum = AddBytes(sum, c->treeBytes);
      work.push_back(c);
    }
    Require(sum == dir->treeBytes);
  }
}

Outcome Read(int fd, DumpPart part, std::size_t size) {
  UsageView view;
  view.root = AllocNode();
  view.scanDir = view.self = view.shown = view.root;
  ScanControl control;
  Outcome outcome;
  FileCensus census;
  census.largest = KeptFiles(4);  // small, so that the floor rises
  ScanOptions options;
  options.census = &census;
  outcome.read = ReadDump(fd, view, "/", part, options, control);
  const DirNode& root = *view.root;
  const bool counted = outcome.read.status == OpStatus::Done && part == DumpPart::Tree;
  if (counted) {
    CheckTotals(root);
    Require(census.largest.Size() <= 4);
    for (const KeptFile& file : census.largest.Files())
      Require(IsWithin(file.parent, root) && file.bytes >= census.largest.Floor());
    Require(census.types.Total().bytes <= root.treeBytes);
  } else {
    Require(census.largest.Size() == 0 && census.types.Size() == 0);
  }
  if (outcome.read.status != OpStatus::Done) {
    Require(outcome.read.status == OpStatus::BadInput);
    Require(root.firstChild == nullptr && root.treeBytes == 0);
    const std::string& error = outcome.read.error;
    Require(error.rfind("byte ", 0) == 0 && error.find('\n') == std::string::npos);
    Require(std::stoull(error.substr(5)) <= size);
  }
  outcome.total = root.treeBytes;
  view.scanDir = nullptr;
  view.Clear();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int file = ::memfd_create("dump", MFD_CLOEXEC);
  Require(file >= 0);
  Require(::write(file, data, size) == static_cast<ssize_t>(size));
  const Outcome fromFile = Read(file, DumpPart::Tree, size);
  Read(file, DumpPart::Files, size);
  ::close(file);

  // A pipe large enough for the whole input, written and closed before it is read.
  int ends[2];
  Require(::pipe2(ends, O_CLOEXEC) == 0);
  if (::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20) >= static_cast<int>(size)) {
    Require(::write(ends[1], data, size) == static_cast<ssize_t>(size));
    ::close(ends[1]);
    const Outcome fromPipe = Read(ends[0], DumpPart::Tree, size);
    Require(fromPipe.read.status == fromFile.read.status);
    Require(fromPipe.read.error == fromFile.read.error);
    Require(fromPipe.total == fromFile.total);
  } else {
    ::close(ends[1]);
  }
  ::close(ends[0]);
  return 0;
}
