/*
 * Counts files and bytes per lower-cased extension in a hash map that is keyed by std::string but
 * can be searched with a string_view, so looking up a listed name's extension needs no copy. Add
 * goes through Slot, which first tries the slot of the extension met last and then the table.
 * Remove, Merge and Subtract change counts in place and erase a row whose file count reaches zero,
 * dropping the cached slot as they do. Rows copies the table out and sorts it for display.
 */
#include "usage/scan/file_types.h"

#include <algorithm>
#include <cstring>

#include "usage/tree/dir_node.h"
#include "usage/tree/lower_case.h"

namespace sorvane {
namespace {

// The extension's bytes as listed, before lowering.
std::string_view RawExtension(std::string_view name) {
  // rfind takes the last dot, so "archive.tar.gz" gives "gz", not "tar.gz".
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  return name.substr(dot + 1);
}

bool IsLowerAscii(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z')) return false;
  return true;
}

}  // namespace

std::string ExtensionOf(std::string_view name) {
  const std::string_view raw = RawExtension(name);
  // The common case copies the raw bytes and skips the lowering pass.
  if (IsLowerAscii(raw)) return std::string(raw);
  return LowerName(std::string(raw));
}

TypeCount& TypeTotals::Slot(std::string_view fileName) {
  const std::string_view raw = RawExtension(fileName);
  // last_.extension is only ever set to a lower-case ASCII extension, so a raw byte match here
  // means the same table key.
  if (last_.slot != nullptr && raw == last_.extension) return *last_.slot;
  // Extensions that need lowering are never cached; operator[] finds or inserts the lowered key.
  if (!IsLowerAscii(raw)) return table_[LowerName(std::string(raw))];
  const auto it = table_.find(raw);
  // The transparent Hash and equal_to<> let find take the string_view, so only a new extension
  // allocates a key.
  TypeCount& slot = it != table_.end() ? it->second : table_[std::string(raw)];
  last_.extension = raw;
  // References to unordered_map elements survive the rehashing of later inserts; only erase
  // invalidates them, which is why Remove and Subtract clear the cache.
  last_.slot = &slot;
  return slot;
}

void TypeTotals::Add(std::string_view fileName, std::uint64_t bytes) {
  TypeCount& slot = Slot(fileName);
  slot.files += 1;
  slot.bytes = AddBytes(slot.bytes, bytes);
}

void TypeTotals::Remove(std::string_view fileName, std::uint64_t bytes) {
  const auto it = table_.find(ExtensionOf(fileName));
  if (it == table_.end()) return;
  // min keeps the counts from wrapping below zero, so a file the table never counted leaves its
  // row at no less than 0.
  it->second.files -= std::min<std::uint64_t>(it->second.files, 1);
  it->second.bytes -= std::min(it->second.bytes, bytes);
  if (it->second.files == 0) {
    table_.erase(it);
    last_.slot = nullptr;
  }
}

void TypeTotals::Merge(const TypeTotals& other) {
  for (const auto& [extension, count] : other.table_) {
    // operator[] creates a missing row with zero counts; inserting leaves the cached slot valid.
    TypeCount& slot = table_[extension];
    slot.files += count.files;
    slot.bytes = AddBytes(slot.bytes, count.bytes);
  }
}

void TypeTotals::Subtract(const TypeTotals& other) {
  for (const auto& [extension, count] : other.table_) {
    const auto it = table_.find(extension);
    if (it == table_.end()) continue;
    // Counts clamp at zero; a row left with files at 0 is erased even if some bytes remain.
    it->second.files -= std::min(it->second.files, count.files);
    it->second.bytes -= std::min(it->second.bytes, count.bytes);
    if (it->second.files == 0) {
      table_.erase(it);
      last_.slot = nullptr;
    }
  }
}

TypeCount TypeTotals::Total() const {
  TypeCount total;
  for (const auto& [extension, count] : table_) {
    total.files += count.files;
    total.bytes = AddBytes(total.bytes, count.bytes);
  }
  return total;
}

TypeCount TypeTotals::Of(std::string_view extension) const {
  const auto it = table_.find(extension);
  return it == table_.end() ? TypeCount{} : it->second;
}

std::vector<TypeRow> TypeTotals::Rows() const {
  std::vector<TypeRow> rows;
  rows.reserve(table_.size());
  for (const auto& [extension, count] : table_) rows.push_back(TypeRow{extension, count});
  // Example: gz 10 bytes in 1 file, txt 10 bytes in 3 files, "" 5 bytes sort as txt, gz, "".
  std::sort(rows.begin(), rows.end(), [](const TypeRow& a, const TypeRow& b) {
    if (a.count.bytes != b.count.bytes) return a.count.bytes > b.count.bytes;
    if (a.count.files != b.count.files) return a.count.files > b.count.files;
    return a.extension < b.extension;
  });
  return rows;
}

}  // namespace sorvane
