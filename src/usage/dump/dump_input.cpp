/*
 * Reads an ncdu JSON dump from a file or a pipe into one growing buffer and cuts it at its
 * structure without reading values. Callers Peek and Skip over brackets and commas, then take one
 * entry with Compound or a batch with Run or LineRun, and give the returned ranges to simdjson.
 * keep_ marks the first byte that must outlive a refill. Fill slides the bytes from there to the
 * front, moves base_, pos_ and every held index by the same amount, reads more, and doubles the
 * buffer when room runs low. A pipe is found by pread failing and is then read in order, and it
 * can be copied to a file as it arrives.
 */
#include "usage/dump/dump_input.h"

#include <simdjson.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sorvane {
namespace {

// Bytes asked for by each read; half of it is the least room Fill leaves before reading.
constexpr std::size_t kBlock = 1 << 20;
// Fill stops doubling the buffer once it is larger than this, which bounds one entry.
constexpr std::size_t kLargestEntry = 64u << 20;
// A run ends once it spans this much, which keeps one batch for simdjson near this size.
constexpr std::size_t kRunBytes = 256 * 1024;

// The first '"' in [p, end), or null. Strings in a dump are short: sixteen bytes at a time
// inline beat a call to memchr. The buffer's padding makes reading past end safe.
inline const char* FindQuote(const char* p, const char* end) {
#ifdef __SSE2__
  // Each 16-byte load is compared with '"' at once, and the lowest set bit of the mask is the
  // first quote.
  const __m128i quote = _mm_set1_epi8('"');
  for (; p < end; p += 16) {
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), quote));
    if (mask != 0) {
      const char* found = p + __builtin_ctz(static_cast<unsigned>(mask));
      // A quote in the padding after end is no data, so it counts as none found.
      return found < end ? found : nullptr;
    }
  }
  return nullptr;
#else
  return static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
#endif
}

}  // namespace

DumpInput::DumpInput(int fd, const ScanControl& control, DumpCopy* copy)
    : fd_(fd), control_(control), copy_(copy), buf_(kBlock + simdjson::SIMDJSON_PADDING) {}

std::pair<std::size_t, std::size_t> DumpInput::Compound(bool keepFromHere) {
  // Run passes false so that keep_ stays at the start of the whole run rather than this object.
  if (keepFromHere) keep_ = pos_;
  const std::size_t opening = pos_ - keep_;  // where it starts, from keep_, which a refill moves
  std::size_t i = pos_;
  int depth = 0;
  bool inString = false;
  for (;;) {
    if (i >= len_) {
      // i is held so the refill moves it with the bytes.
      if (!Fill({&i})) throw DumpFault{Offset(len_), "the dump ends in the middle of an entry (is it cut short?)"};
      continue;
    }
    if (inString) {
      // Names are most of a dump: the closing quote is searched for, not walked to.
      const char* quote = FindQuote(buf_.data() + i, buf_.data() + len_);
      // No closing quote is buffered yet, so the search goes on in the same string after a refill.
      if (quote == nullptr) {
        i = len_;
        continue;
      }
      std::size_t q = static_cast<std::size_t>(quote - buf_.data());
      std::size_t slashes = 0;
      while (q - slashes > keep_ && buf_[q - slashes - 1] == '\\') ++slashes;
      i = q + 1;
      if (slashes % 2 == 0) inString = false;
      continue;
    }
    const char c = buf_[i++];
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      // Brackets inside strings never reach here, so depth counts only structure, and the close
      // that brings it to 0 ends the compound.
      if (--depth == 0) break;
    }
  }
  // Rebuilt from the distance kept at the start, since Fill may have moved keep_ to 0.
  const std::size_t start = keep_ + opening;
  pos_ = i;
  return {start, i - start};
}

std::size_t DumpInput::Run(std::vector<std::size_t>& starts) {
  starts.clear();
  keep_ = pos_;
  for (;;) {
    // Starts are kept relative to keep_, which stays at the run's first byte, so they survive
    // refills.
    starts.push_back(pos_ - keep_);
    Compound(false);
    std::size_t end = pos_;
    // The object that brings the run to kRunBytes or more is the last; the comma after it is left
    // unread.
    if (end - keep_ >= kRunBytes) break;
    // A comma and the next object's brace, blanks allowed around the comma.
    std::size_t i = pos_;
    auto next = [&]() -> int {
      for (;;) {
        while (i < len_) {
          const char c = buf_[i];
          if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return static_cast<unsigned char>(c);
          ++i;
        }
        // Both i and end are held so a refill moves them with the bytes; -1 means the stream
        // ended.
        if (!Fill({&i, &end})) return -1;
      }
    };
    // Anything but a comma, such as the array's closing ']', ends the run right after the last
    // object.
    if (next() != ',') {
      pos_ = end;
      break;
    }
    ++i;
    // A comma followed by something other than an object also ends the run, with pos_ put back
    // before the comma.
    if (next() != '{') {
      pos_ = end;
      break;
    }
    pos_ = i;
  }
  return keep_;
}

bool DumpInput::EndLineRun(const std::vector<std::size_t>& starts, std::size_t& start) {
  if (starts.empty()) {
    pos_ = keep_;
    return false;
  }
  // The lines so far make the run; it ends at the comma before this line.
  std::size_t q = pos_;
  while (q > keep_ && buf_[q - 1] != ',') --q;
  pos_ = q - 1;
  start = keep_;
  return true;
}

bool DumpInput::LineRun(std::vector<std::size_t>& starts, std::size_t& start) {
  starts.clear();
  keep_ = pos_;
  for (;;) {
    std::size_t nl;
    for (;;) {
      const char* found = static_cast<const char*>(std::memchr(buf_.data() + pos_, '\n', len_ - pos_));
      if (found != nullptr) {
        nl = static_cast<std::size_t>(found - buf_.data());
        break;
      }
      // No newline is buffered and more than kRunBytes plus 64 KiB is held, so this line cannot
      // join the run.
      if (len_ - keep_ > kRunBytes + 64 * 1024) return EndLineRun(starts, start);
      if (!Fill()) return EndLineRun(starts, start);
    }
    // A line over 64 KiB is left to Compound.
    if (nl - pos_ > 64 * 1024) return EndLineRun(starts, start);
    std::size_t q = nl;
    auto back = [&] {
      while (q > pos_ && (buf_[q - 1] == ' ' || buf_[q - 1] == '\r' || buf_[q - 1] == '\t')) --q;
    };
    // Blanks, one comma and any closing ']' are peeled from the line's end, and what is left must
    // end in '}'. Example: a line ending "}]," gives comma and closes, with q just after the '}'.
    back();
    const bool comma = q > pos_ && buf_[q - 1] == ',';
    if (comma) --q;
    back();
    bool closes = false;
    while (q > pos_ && buf_[q - 1] == ']') {
      closes = true;
      --q;
      back();
    }
    if (q == pos_ || buf_[q - 1] != '}') return EndLineRun(starts, start);
    starts.push_back(pos_ - keep_);
    // The run ends at a line that closes an array, has no comma after it, or reaches kRunBytes.
    // pos_ stays before its ']' or comma so the caller reads them.
    if (closes || !comma || q - keep_ >= kRunBytes) {
      pos_ = q;
      break;
    }
    // The next line goes on with another file, or ends the run at the comma.
    std::size_t next = nl + 1;
    int c = -1;
    for (;;) {
      while (next < len_ && (buf_[next] == ' ' || buf_[next] == '\n' || buf_[next] == '\r' || buf_[next] == '\t'))
        ++next;
      if (next < len_) {
        c = static_cast<unsigned char>(buf_[next]);
        break;
      }
      // Once the stream ends, c stays -1 and the run ends before the comma.
      if (!Fill({&q, &next})) break;
    }
    if (c != '{') {
      pos_ = q;  // before the comma
      break;
    }
    pos_ = next;
  }
  start = keep_;
  return true;
}

std::pair<std::size_t, std::size_t> DumpInput::Scalar() {
  keep_ = pos_;
  std::size_t i = pos_;
  for (;;) {
    if (i >= len_) {
      if (!Fill({&i})) break;
      continue;
    }
    const char c = buf_[i];
    // A scalar ends at the first delimiter or blank; at the end of input the bytes read so far are
    // taken.
    if (c == ',' || c == ']' || c == '}' || c == ' ' || c == '\n' || c == '\r' || c == '\t') break;
    ++i;
  }
  const std::size_t start = keep_;
  pos_ = i;
  return {start, i - start};
}

bool DumpInput::Fill(std::initializer_list<std::size_t*> held) {
  // Every refill checks for cancellation, so a long read stops within one block.
  if (control_.Cancelled()) throw DumpCancelled{};
  const std::size_t kept = len_ - keep_;
  if (keep_ > 0) {
    std::memmove(buf_.data(), buf_.data() + keep_, kept);
    base_ += keep_;
    pos_ -= keep_;
    // After the move, each held index points at the same byte as before.
    for (std::size_t* index : held) *index -= keep_;
    len_ = kept;
    keep_ = 0;
  }
  // Less than half a block of room doubles the buffer. Example: with 600 KiB held in a 1 MiB
  // block, 424 KiB is free, so it grows to twice its size.
  if (buf_.size() - simdjson::SIMDJSON_PADDING - len_ < kBlock / 2) {
    if (buf_.size() > kLargestEntry) throw DumpFault{base_, "an entry longer than 64 MiB"};
    buf_.resize(buf_.size() * 2);
  }
  // After a read has given 0, no further read is made.
  if (ended_) return false;
  const std::size_t room = buf_.size() - simdjson::SIMDJSON_PADDING - len_;
  ssize_t got;
  for (;;) {
    if (stream_) AwaitStream();
    got = stream_ ? ::read(fd_, buf_.data() + len_, room)
                  : ::pread(fd_, buf_.data() + len_, room, static_cast<off_t>(base_ + len_));
    // pread fails with ESPIPE on a pipe; read is used from then on and takes the bytes in the same
    // order.
    if (got < 0 && errno == ESPIPE && !stream_) {
      stream_ = true;  // a pipe: read in order, as pread would have
      continue;
    }
    // EINTR and EAGAIN retry the read; for a stream, AwaitStream waits again first.
    if (got >= 0 || (errno != EINTR && errno != EAGAIN)) break;
  }
  if (got < 0) throw DumpFault{base_ + len_, std::string("cannot read the dump: ") + std::strerror(errno)};
  if (copy_ != nullptr) Keep(buf_.data() + len_, static_cast<std::size_t>(got));
  len_ += static_cast<std::size_t>(got);
  // A read of 0 is the end, and Fill then returns false.
  ended_ = got == 0;
  return got > 0;
}

void DumpInput::AwaitStream() {
  // A pipe or FIFO may stay silent for ever: its read waits in slices, so that Stop and
  // closing the window end it.
  for (;;) {
    pollfd ready{fd_, POLLIN, 0};
    // Polls in 100 ms slices. Data, a hang-up or an error returns so that read reports it, while
    // only a timeout or EINTR checks for cancellation and waits again.
    const int n = ::poll(&ready, 1, 100);
    if (n != 0 && !(n < 0 && errno == EINTR)) return;
    if (control_.Cancelled()) throw DumpCancelled{};
  }
}

void DumpInput::Keep(const char* data, std::size_t n) {
  DumpCopy& copy = *copy_;
  const std::string folder = "the temporary folder '" + copy.folder + "'";
  const std::string elsewhere = "; set TMPDIR to a folder with more room";
  // The room left is room minus written, taken as 0 once written reaches room. Example: with room
  // 100 and written 120, any n throws.
  if (n > copy.room - std::min(copy.room, copy.written))
    throw DumpCopyFault{"it is larger than the free space of " + folder + " (" + std::to_string(copy.room) +
                        " bytes), where a copy of it is kept" + elsewhere};
  for (std::size_t done = 0; done < n;) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    const ssize_t put = ::write(copy.fd, data + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
      throw DumpCopyFault{"no room left for a copy of it in " + folder + ": " + std::strerror(errno) + elsewhere};
    // A write of 0 with no error is reported as EIO.
    if (put <= 0)
      throw DumpCopyFault{"cannot write a copy of it in " + folder + ": " + std::strerror(put < 0 ? errno : EIO)};
    done += static_cast<std::size_t>(put);
  }
  copy.written += n;
}

}  // namespace sorvane
