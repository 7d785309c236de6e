#include "usage/control/history_packed_state.h"

#include <algorithm>

namespace sorvane {

void PutVarint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

bool GetVarint(std::string_view& in, std::uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
    const auto byte = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

PrevState::PrevState(std::string_view in) {
  std::uint64_t id, parent, bytes, entries, size;
  while (GetVarint(in, id) && GetVarint(in, parent) && GetVarint(in, bytes) && GetVarint(in, entries) &&
         GetVarint(in, size) && size <= in.size() && parent <= dirs_.size()) {
    dirs_.push_back({static_cast<std::int64_t>(id), static_cast<std::uint32_t>(parent),
                     static_cast<std::uint32_t>(entries), bytes, in.substr(0, size), false});
    in.remove_prefix(size);
  }
  first_.assign(dirs_.size(), 0);
  end_.assign(dirs_.size(), 0);
  for (std::uint32_t i = 1; i < dirs_.size(); ++i) {
    const std::uint32_t p = dirs_[i].parent;
    if (end_[p] == 0) first_[p] = i;
    end_[p] = i + 1;
  }
  cursor_ = first_;
}

std::int64_t PrevState::Child(std::uint32_t parent, std::string_view name) {
  const std::uint32_t first = first_[parent], end = end_[parent];
  if (end == 0) return -1;
  std::uint32_t& cursor = cursor_[parent];
  if (cursor < end && dirs_[cursor].name == name) return cursor++;
  if (end - first <= 16) {
    for (std::uint32_t i = first; i < end; ++i)
      if (dirs_[i].name == name) return i;
    return -1;
  }
  auto [it, made] = sorted_.try_emplace(parent);
  std::vector<std::uint32_t>& index = it->second;
  if (made) {
    for (std::uint32_t i = first; i < end; ++i) index.push_back(i);
    std::sort(index.begin(), index.end(), [&](std::uint32_t a, std::uint32_t b) { return dirs_[a].name < dirs_[b].name; });
  }
  const auto found = std::lower_bound(index.begin(), index.end(), name,
                                      [&](std::uint32_t a, std::string_view n) { return dirs_[a].name < n; });
  return found != index.end() && dirs_[*found].name == name ? static_cast<std::int64_t>(*found) : -1;
}

}  // namespace sorvane
