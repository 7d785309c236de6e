#pragma once
// The stream a dump in ncdu's JSON export format is read from, cut at the format's
// skeleton: each entry (an info object) whole in one buffer, runs of entries that follow
// one another, and the brackets and commas between them. What an entry says is left to
// simdjson.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "usage/scan/scan_control.h"

namespace sorvane {

// What stops a read: the message names the byte where the dump went wrong.
struct DumpFault {
  std::uint64_t offset;
  std::string what;
};

// A read stopped by the user.
struct DumpCancelled {};

// A stream that can be read only once (a pipe, a FIFO, a terminal), kept as it is read for
// the reads that follow: the bytes go to fd, a file in folder, up to room bytes (the
// folder's free space when the copy began).
struct DumpCopy {
  int fd = -1;
  std::string folder;
  std::uint64_t room = 0;
  std::uint64_t written = 0;
};

// The copy of a stream could not be kept: what failed, in words.
struct DumpCopyFault {
  std::string what;
};


// The dump's bytes, read block by block. An entry being cut out of the stream stays whole
// in the buffer (from keep on), with simdjson's padding readable after the bytes read.
class DumpInput {
 public:
  // copy: where what is read is kept as well, or null.
  DumpInput(int fd, const ScanControl& control, DumpCopy* copy = nullptr);

  std::uint64_t Offset(std::size_t i) const { return base_ + i; }
  std::uint64_t Offset() const { return base_ + pos_; }

  // The next byte that is not white space, left unread; -1 at the end of the file.
  int Peek() {
    for (;;) {
      while (pos_ < len_) {
        const char c = buf_[pos_];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return static_cast<unsigned char>(c);
        ++pos_;
      }
      keep_ = pos_;
      if (!Fill()) return -1;
    }
  }

  void Skip() { ++pos_; }

  // The object or array at pos_, whole: where it starts in the buffer and its length.
  // Strings are skipped as JSON spells them; what is inside is left to simdjson.
  std::pair<std::size_t, std::size_t> Compound(bool keepFromHere = true);

  // Info objects separated by commas, from pos_ up to the first thing that is not one
  // (left unread, with the comma before it) or a run of 256 KiB. Returns where the run
  // starts; starts gets each object's start, from there.
  std::size_t Run(std::vector<std::size_t>& starts);

  // Run, by lines: an entry on a line of its own ends at the line's last '}', since a raw
  // newline is never inside a JSON string. What that finds is only taken when simdjson
  // reads the run as an array of objects; Run is the exact way. False, with nothing read,
  // when the object at pos_ does not end its line within 64 KiB.
  bool LineRun(std::vector<std::size_t>& starts, std::size_t& start);

  std::size_t Position() const { return pos_; }
  // Back to an earlier place of the run being read, which the buffer still holds.
  void Rewind(std::size_t index) { pos_ = index; }

  // A number, true, false or null: the bytes up to the next delimiter.
  std::pair<std::size_t, std::size_t> Scalar();

  const char* Data(std::size_t i) const { return buf_.data() + i; }
  std::size_t Capacity(std::size_t i) const { return buf_.size() - i; }

 private:
  // Moves the bytes from keep_ on to the front and reads more after them. Every index into
  // the buffer that the caller holds is passed in and moved with the bytes, whether
  // anything was read or not; pos_ is always moved.
  bool Fill(std::initializer_list<std::size_t*> held = {});
  // Waits until the stream has bytes, its end or an error, or the user stops the read.
  void AwaitStream();
  // Appends what was read to the copy; throws DumpCopyFault when it cannot.
  void Keep(const char* data, std::size_t n);
  // Ends a run by lines before the line at pos_; false when it has no entry yet.
  bool EndLineRun(const std::vector<std::size_t>& starts, std::size_t& start);

  int fd_;
  const ScanControl& control_;
  DumpCopy* copy_;
  std::vector<char> buf_;
  std::uint64_t base_ = 0;  // file offset of buf_[0]
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::size_t keep_ = 0;
  bool stream_ = false;
  bool ended_ = false;  // the end was read: a terminal could give more, which is not the dump
};


}  // namespace sorvane
