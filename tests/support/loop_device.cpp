/*
 * Wraps losetup: the constructor attaches the next free loop device and keeps its path, the first
 * line of the command's output, or an error; the destructor detaches it.
 */
#include "support/loop_device.h"

#include "support/temp_tree.h"

namespace sorvane::test {

LoopDevice::LoopDevice(const std::string& backingFile) {
  const CommandResult attached = RunCapturing("losetup -f --show " + ShellQuote(backingFile));
  if (attached.status != 0 || attached.out.empty()) {
    error_ = "cannot attach a loop device here: " + attached.err;
    return;
  }
  path_ = attached.out.substr(0, attached.out.find('\n'));
}

LoopDevice::~LoopDevice() {
  if (!path_.empty()) RunCapturing("losetup -d " + ShellQuote(path_));
}

}  // namespace sorvane::test
