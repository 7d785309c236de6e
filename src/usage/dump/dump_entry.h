#pragma once
// One info object of an ncdu-format dump, read with simdjson into the fields the reader
// uses, and where in the dump a byte of it lies when it is wrong.

#include <simdjson.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvane {

enum class Excluded { No, ByRule, OtherMount };

// One info object of the dump.
struct DumpEntry {
  std::string_view name;  // valid until the next entry is read
  std::string unmarked;   // holds the name when it had to be marked
  std::uint64_t nameOffset = 0;  // where the name's string starts in the dump
  std::uint64_t asize = 0, dsize = 0, dev = 0, ino = 0, nlink = 0;
  std::int64_t mtime = 0;
  bool hasDev = false, hasIno = false, hlnkc = false, readError = false;
  bool hasItems = false;  // a count of the entries below: the sizes are the subtree's
  Excluded excluded = Excluded::No;
};

// What a simdjson error means to a reader of the dump.
const char* JsonErrorText(simdjson::error_code code);

// The text the parser reads: at base, the dump's bytes from offset on, or their marked
// form (raw_name_marks.h).
class EntryText {
 public:
  void Set(const char* base, std::uint64_t offset, std::string_view marked) {
    base_ = base;
    offset_ = offset;
    marked_ = marked;
  }
  // Where a byte of the text is in the dump.
  std::uint64_t OffsetOf(const char* at) const;

 private:
  const char* base_ = nullptr;
  std::uint64_t offset_ = 0;
  std::string_view marked_;
};

// entry from an info object that starts at entryOffset in the dump; marked: its names were
// marked and are unmarked here. A JSON error is given back; a field of the wrong kind, an
// unused field that is not JSON or a missing name is thrown as a DumpFault.
simdjson::error_code FillEntry(simdjson::ondemand::object& object, bool marked, const EntryText& text,
                               std::uint64_t entryOffset, DumpEntry& entry);

}  // namespace sorvane
