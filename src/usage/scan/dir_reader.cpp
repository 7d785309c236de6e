#include "usage/scan/dir_reader.h"

#include "io/dir_fd.h"

namespace sorvane {

bool DirReader::Fill() {
  if (ended_) return false;
  const long got = ReadDirEntries(fd_, buffer_.data(), buffer_.size());
  if (got <= 0) {
    failed_ = got < 0;
    ended_ = true;
    return false;
  }
  data_ = buffer_.data();
  length_ = static_cast<std::size_t>(got);
  pos_ = 0;
  return true;
}

}  // namespace sorvane
