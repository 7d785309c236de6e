#pragma once
// A dump shown in place of a drive: the file it is read from and the path it describes.
// Every read takes the file afresh (a rescan sees what the file holds now); standard input
// can be read only once, so a window keeps a copy of it in an unlinked temporary file.

#include <memory>
#include <string>

#include "io/dir_fd.h"
#include "usage/dump/dump_reader.h"

namespace sorvane {

class DumpSource {
 public:
  // file is a path or "-" for standard input. keepInput: standard input is copied as it
  // is read, for the reads that follow (a window's moves and rescans).
  DumpSource(std::string file, bool keepInput);

  // The file as the user named it: "-" is "standard input".
  std::string FileLabel() const;
  const std::string& File() const { return file_; }
  // The path the dump describes, once a read has told it; empty before.
  const std::string& RootName() const { return rootName_; }
  void SetRootName(std::string name) { rootName_ = std::move(name); }
  // "FILE: PATH", what the title and the drive box show for the dump.
  std::string DriveText() const;

  // ReadDump of the file. May run on any thread, several at once; a file that cannot be
  // opened is BadInput with the system's reason.
  DumpRead Read(UsageView& view, const std::string& place, DumpPart part, const ScanOptions& options,
                ScanControl& control) const;

 private:
  std::string file_;
  std::string rootName_;  // set on the GUI thread only
  UniqueFd copy_;         // standard input as read, when kept
  mutable bool stdinRead_ = false;
};

}  // namespace sorvane
