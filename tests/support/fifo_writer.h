#pragma once
// A FIFO's writer on a thread of its own, for the tests that read dumps from pipes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>

namespace sorvane::test {

// A FIFO's writer: opens it (which waits for a reader), writes text, and holds it open
// until released, or closes it at once.
class FifoWriter {
 public:
  FifoWriter(std::string path, std::string text, bool hold)
      : path_(std::move(path)), thread_([this, text, hold] {
          const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
          if (fd < 0) return;
          EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
          if (hold) released_.get_future().wait();
          ::close(fd);
        }) {}
  ~FifoWriter() {
    Release();
    // A writer still waiting for a reader is let go by one that opens and leaves.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    thread_.join();
    if (fd >= 0) ::close(fd);
  }
  void Release() {
    if (!done_) released_.set_value();
    done_ = true;
  }

 private:
  std::string path_;
  std::promise<void> released_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace sorvane::test
