#pragma once
// The records that getdents64 fills a buffer with: listing a folder this way costs a
// system call per buffer, not per entry. glibc declares no such type.

#include <sys/types.h>

namespace sorvane {

struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

inline bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace sorvane
