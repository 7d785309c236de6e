#pragma once
// The one way a directory's listing is read: getdents64 fills a buffer with records, so a
// listing costs a system call per buffer, not per entry. "." and ".." never come out, an
// interrupted call is repeated, and a listing may stop part-way and go on later on another
// thread with another buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "usage/scan/scanner_dirent.h"

namespace sorvane {

inline constexpr std::size_t kDirReadBytes = 64 * 1024;

class DirReader {
 public:
  // buffer is the calling thread's own; it is grown to kDirReadBytes when smaller.
  DirReader(int dirFd, std::vector<char>& buffer) : fd_(dirFd), buffer_(buffer) {
    if (buffer_.size() < kDirReadBytes) buffer_.resize(kDirReadBytes);
  }

  // The next name of the listing, or nullptr at its end or when it failed (Failed()).
  // type is the listing's d_type (DT_UNKNOWN where the file system gives none).
  const char* Next(unsigned char* type = nullptr) {
    for (;;) {
      if (pos_ >= length_ && !Fill()) return nullptr;
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(data_ + pos_);
      pos_ += entry->d_reclen;
      if (IsDotOrDotDot(entry->d_name)) continue;
      if (type != nullptr) *type = entry->d_type;
      return entry->d_name;
    }
  }
  bool Failed() const { return failed_; }

  // How many names the next calls of Next will give without reading more (reading a first
  // buffer if none is read yet), and at most how many bytes they hold: room is made once.
  std::size_t Ahead(std::size_t& nameBytes) {
    nameBytes = 0;
    if (pos_ >= length_ && !Fill()) return 0;
    std::size_t names = 0;
    for (std::size_t at = pos_; at < length_;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(data_ + at);
      at += entry->d_reclen;
      if (IsDotOrDotDot(entry->d_name)) continue;
      ++names;
      nameBytes += entry->d_reclen - offsetof(LinuxDirent64, d_name);
    }
    return names;
  }
  bool Ended() const { return ended_; }

  // What was read but not yet taken, kept by the caller while the listing waits.
  std::vector<char> Park() const { return std::vector<char>(data_ + pos_, data_ + length_); }
  // Goes on from what Park gave; rest must stay alive until it is taken.
  void Resume(const std::vector<char>& rest) {
    data_ = rest.data();
    length_ = rest.size();
    pos_ = 0;
  }

 private:
  bool Fill();

  int fd_;
  std::vector<char>& buffer_;
  const char* data_ = nullptr;
  std::size_t length_ = 0;
  std::size_t pos_ = 0;
  bool failed_ = false;
  bool ended_ = false;
};

}  // namespace sorvane
