#pragma once
// Reading a disk-usage dump in ncdu's JSON export format (written by ncdu -o, gdu -o and
// sorvane --export) into a usage tree, the tree a scan of the directory it describes
// builds. The dump is read as a stream: memory follows the records kept, never the size of
// the file.

#include <cstdint>
#include <string>

#include "usage/dump/dump_input.h"
#include "usage/tree/dir_node.h"
#include "usage/scan/scan_control.h"
#include "usage/scan/scanner.h"
#include "usage/tree/size_order.h"

namespace sorvane {

enum class DumpPart {
  Tree,   // the directory and everything below it, as ScanDirectory fills a record
  Files,  // the files directly in the directory, as ListFiles appends them
};

struct DumpRead {
  OpStatus status = OpStatus::Done;
  std::string error;          // BadInput: one line, "byte N: what is wrong"
  std::string rootName;       // the path the dump describes, as its top entry names it
  bool found = false;         // the place asked for is a directory of the dump
  std::uint32_t count = 0;    // Tree: subdirectories directly under scanDir; Files: files
  std::uint64_t excluded = 0; // entries in the part read that the exporter's rules left out
};

// Reads the dump in fd from its first byte (fd's own offset is neither used nor moved).
// place is "/" for the dump's top directory or "/a/b/" below it. Tree fills view.scanDir,
// prepared as for ScanDirectory, with the records of that directory; Files appends a file
// entry per file in it and adds their sizes to scanDir's treeBytes. Sizes follow
// options.apparentSize ("asize", directories 0) or "dsize"; each hard-linked inode counts
// once, at its first entry in the dump. The whole dump is parsed whatever part is kept: a
// dump found bad anywhere, or a place it does not hold, leaves scanDir as prepared.
// Directories marked "read_error" count as unreadable in control. A dump that is not JSON,
// or holds two directories of one name in one directory, is refused at the byte that is
// wrong. copy: fd is a stream read once, kept there as it is read.
DumpRead ReadDump(int fd, UsageView& view, const std::string& place, DumpPart part, const ScanOptions& options,
                  ScanControl& control, DumpCopy* copy = nullptr);

}  // namespace sorvane
