#pragma once
// A loop device over a file of the test's: a real block device to aim an output at.

#include <string>

namespace sorvane::test {

class LoopDevice {
 public:
  // Attaches the next free loop device to backingFile; Path() is empty and Error() says why
  // when that cannot be done here (no losetup, no permission, no loop driver).
  explicit LoopDevice(const std::string& backingFile);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
};

}  // namespace sorvane::test
