#pragma once
// Whole-file reads and replacements for small text files that other processes read at any
// moment: a reader sees the old file or the new one, never a mixture or a half.

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane {

// Larger files are not settings files; reading one would only stall the start.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{64} << 20;

enum class ReadOutcome { Read, Missing, Failed };

struct FileText {
  ReadOutcome outcome = ReadOutcome::Missing;
  std::string text;
  std::string error;  // for Failed: one clause naming the file and the reason
};

// Reads a regular file whole. Anything else in its place (a folder, a FIFO, a device) or a
// file above kMaxTextFileBytes fails; opening never blocks.
FileText ReadWholeFile(const std::string& path);

// Six letters and digits, as mkstemp() would pick them, for a temporary file's name; create
// it with O_EXCL, which makes a repeat harmless.
std::string RandomNameSuffix();

// Writes all of text to fd, through short writes and interruptions; false with errno set.
bool WriteAll(int fd, std::string_view text);

// The path that path leads to once its symbolic links are followed, as far as they exist: a
// dangling link gives the path its last link names. Fails on a loop of links.
bool FollowLinks(const std::string& path, std::string& target, std::string& error);

// The folder part of path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);

// Creates folder and its missing parents (mode 0700, as the XDG rules ask).
bool MakeFolders(const std::string& folder, std::string& error);

// Replaces the file at path, which must not be a link, with text: a temporary file in the
// same folder is written, flushed to disk and renamed over it, and the folder is flushed so
// the rename survives a crash. An existing file's permissions and owner are carried over; a
// new file gets newFileMode less the umask. An existing file that this user may not write is
// left alone, as is the old file whenever the replacement fails. Returns 0 or the errno of
// the failure.
int ReplaceFileAt(const std::string& path, std::string_view text, unsigned newFileMode);

// ReplaceFileAt for the settings file (a new one is private to its user), with the failure
// as one clause naming the file.
bool ReplaceFile(const std::string& path, std::string_view text, std::string& error);

// Removes the temporary files that replacements of path left beside it when their process
// was killed before the rename. Only call it under the lock that guards path, so that no
// replacement is under way.
void RemoveLeftoverTemporaries(const std::string& path);

// An exclusive flock() on a lock file kept beside the data it guards. The data file itself
// cannot carry the lock, because every write replaces it with a new inode.
class FileLock {
 public:
  explicit FileLock(const std::string& lockPath);  // waits for the lock
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Locked() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace sorvane
