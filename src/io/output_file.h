#pragma once
// Files a user names for Sorvane to write: --pdf, --screenshot and --export all go through
// OutputFile, so they keep one set of rules.
//
// - A regular file, or a new name, is written to a temporary file beside it (see
//   output_temporary.h) that is flushed and renamed over it once whole. A failure, or an
//   OutputFile dropped without Commit, leaves the old file byte for byte and nothing behind.
//   The new file keeps the old one's permissions and owner; a new one gets 0666 less the
//   umask, and the temporary stays private to its owner until then.
// - A file this user may not write is refused, as cp refuses it: the folder's permission
//   would let the rename through, but the file's own is what the user set to keep it.
// - A symbolic link stays a link: the file it leads to is replaced, or created when the
//   link dangles.
// - "-" is standard output; a character device or a FIFO (/dev/stdout, a pipe) is written in
//   place and never removed. A folder, a block device or a socket is refused.
// - Temporaries that writers killed before their rename left beside the target are removed
//   when it is next written.

#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks the target and opens what is written to: the temporary file, or the device or
  // pipe. False, with Error() set, when the output cannot be written.
  bool Open();
  void Write(std::string_view bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    if (buffer_.size() >= kFlushAt) Drain();
  }
  // Writes what is buffered; a temporary file is flushed to disk, given the target's mode and
  // owner and renamed over it. False, with Error() set, when any write failed.
  bool Commit();
  bool Failed() const { return !error_.empty(); }
  // The system's reason for the first failure, "" before one.
  const std::string& Error() const { return error_; }
  // One clause for an error line: "cannot write 'PATH': REASON", with the path the user
  // named, escaped.
  std::string ErrorLine() const;

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;
  bool OpenInPlace(const std::string& target);
  bool OpenTemporary(const std::string& target);
  void Drain();
  void Fail(const std::string& what);
  void Fail(int error);
  void Discard();

  std::string path_;        // as the user named it
  std::string base_;        // the name of the file replaced, inside folderFd_
  std::string temp_;        // the temporary's name inside folderFd_, "" once renamed
  int fd_ = -1;             // what Write writes to
  int folderFd_ = -1;       // the folder of the file replaced
  bool inPlace_ = false;    // a device, a pipe or standard output
  unsigned mode_ = 0;       // the new file's: the old one's, or 0666 less the umask
  bool keepOwner_ = false;  // uid_ and gid_ are the old file's owners
  unsigned uid_ = 0;
  unsigned gid_ = 0;
  std::vector<char> buffer_;
  std::string error_;
};

// Writes data as the file path by the rules above. Returns "" on success, else
// OutputFile::ErrorLine().
std::string WriteOutputFile(const std::string& path, std::string_view data);

}  // namespace sorvane
