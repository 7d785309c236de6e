#pragma once
// The packed latest state of a place, kept beside its scans so that the next scan writes
// only what changed: per directory its path id, its parent's index in the list, its tree
// bytes, its entries and its name, as varints.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorvane {

void PutVarint(std::string& out, std::uint64_t v);
// Takes one varint off the front of in; false when in ends inside it.
bool GetVarint(std::string_view& in, std::uint64_t& v);

// The place's previous state, read back: directories in the order they were stored (a
// breadth-first order, so the children of one directory stand together).
struct PrevDir {
  std::int64_t id = 0;
  std::uint32_t parent = 0;
  std::uint32_t entries = 0;
  std::uint64_t bytes = 0;
  std::string_view name;
  bool seen = false;
};

class PrevState {
 public:
  explicit PrevState(std::string_view in);

  std::vector<PrevDir>& Dirs() { return dirs_; }

  // The child of old directory parent called name, or -1. A directory listed in the same
  // order as before is matched child by child; one listed otherwise is searched, through a
  // sorted index when it is large.
  std::int64_t Child(std::uint32_t parent, std::string_view name);

 private:
  std::vector<PrevDir> dirs_;
  std::vector<std::uint32_t> first_, end_, cursor_;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> sorted_;
};

}  // namespace sorvane
