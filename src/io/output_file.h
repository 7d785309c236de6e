#pragma once
// Files a user names for Sorvane to write (--pdf, --screenshot, the export). The old file is
// never lost to a failed write: the new one is made beside it and renamed over it once whole.

#include <string>
#include <string_view>

namespace sorvane {

// Writes data as the file path. A regular file (or a link to one, or a new name) is replaced
// atomically, keeping the old file byte for byte and leaving nothing behind on failure. A
// character device or a FIFO (/dev/stdout, a pipe) is written in place and never removed;
// a folder, a block device or a socket is refused. Returns "" on success, else one clause
// naming the file and the reason.
std::string WriteOutputFile(const std::string& path, std::string_view data);

}  // namespace sorvane
