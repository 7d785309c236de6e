#pragma once
// Writes the tree below a directory in ncdu's JSON export format, version 1.2, as it walks:
// every file and directory in listing order, depth first, on the same mount. Workers list
// directories ahead of the writing; memory holds a bounded number of listed entries and
// the directories still to write, never the tree.

#include <cstdint>
#include <ctime>
#include <string>

#include "usage/scan/dir_tree_sink.h"
#include "usage/scan/exclusion_rules.h"
#include "io/output_file.h"
#include "usage/scan/scan_control.h"

namespace sorvane {

struct ExportOptions {
  const ExclusionRules* exclude = nullptr;
  std::time_t timestamp = 0;  // of the metadata
  unsigned threads = 0;       // 0: DefaultScanThreads()
  DirTreeSink* tree = nullptr;  // also given the walk: the folders' tree of what was written
};

// A name as a JSON string in the dump's spelling: quotes, backslashes and control bytes
// escaped, every other byte as the file system gives it.
void AppendDumpString(std::string& out, std::string_view bytes);

enum class ExportStatus { Done, Unreadable, OutOfMemory };
struct ExportOutcome {
  ExportStatus status = ExportStatus::Done;
  explicit operator bool() const { return status == ExportStatus::Done; }
};

// Writes the dump of path to out. Unreadable when path cannot be opened, OutOfMemory when
// memory ran out (error says why; the workers are joined and out is left uncommitted);
// directories that cannot be read are written with "read_error" and counted in control,
// excluded entries with "excluded" and counted too.
ExportOutcome ExportTree(const std::string& path, OutputFile& out, const ExportOptions& options,
                         ScanControl& control, std::string& error);

}  // namespace sorvane
