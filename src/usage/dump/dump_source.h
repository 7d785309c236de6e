#pragma once
// A dump shown in place of a drive: the file it is read from and the path it describes.
// A regular file is read afresh each time (a rescan sees what the file holds now). Any
// other input (standard input, a pipe, a FIFO, a terminal) is opened and read once: a
// window keeps a copy of it, made as that first read goes, in an unlinked file of the
// temporary folder, and reads the copy after.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "io/dir_fd.h"
#include "usage/dump/dump_reader.h"

namespace sorvane {

class DumpSource {
 public:
  // file is a path or "-" for standard input. keepInput: an input that can be read only
  // once is copied as it is read, for the reads that follow (a window's moves and rescans).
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
  // opened, an input read once already and a copy that cannot be kept are BadInput, said
  // in words. A read blocked on a silent pipe ends when control is cancelled.
  DumpRead Read(UsageView& view, const std::string& place, DumpPart part, const ScanOptions& options,
                ScanControl& control) const;

 private:
  // The read of the copy, or the refusal, when the input was read once already; nothing
  // when it must be read from the file. claim: the caller will read it once.
  std::optional<DumpRead> ReadAgain(UsageView& view, const std::string& place, DumpPart part,
                                    const ScanOptions& options, ScanControl& control, bool claim = false) const;
  // The one read of an input that is no regular file, fd open on it.
  DumpRead ReadStream(int fd, UsageView& view, const std::string& place, DumpPart part, const ScanOptions& options,
                      ScanControl& control) const;

  // Unread also while the input is a regular file, read afresh each time.
  enum class Once { Unread, Reading, Kept, Spent };

  std::string file_;
  std::string rootName_;  // set on the GUI thread only
  bool keepInput_;
  mutable std::mutex mutex_;    // guards what follows
  mutable Once once_ = Once::Unread;
  mutable UniqueFd copy_;       // Kept: the input as it was read
  mutable std::string spent_;   // Spent: why the input cannot be read again
};

}  // namespace sorvane
