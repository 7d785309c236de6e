#pragma once
// A file written in a stream and put in place only when complete: the bytes go to a
// temporary file beside the target, which is flushed and renamed over it by Commit. A
// failure, or an object dropped without Commit, leaves the old file as it was and nothing
// behind. "-" writes to standard output instead; a device or FIFO is written directly, and
// a link to a file replaces the file it leads to.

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

  // False, with Error() set, when the temporary file cannot be made.
  bool Open();
  void Write(std::string_view bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    if (buffer_.size() >= kFlushAt) Drain();
  }
  // Writes what is buffered, flushes it to disk and renames it over the target.
  bool Commit();
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;
  void Drain();
  void Fail(const std::string& what);

  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool direct_ = false;  // written in place: not a regular file
  std::vector<char> buffer_;
  std::string error_;
};

}  // namespace sorvane
