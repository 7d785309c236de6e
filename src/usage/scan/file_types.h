#pragma once
// Files counted by their type: the extension of the name, lower-cased.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sorvane {

// The part of name after its last dot, lowered as LowerName lowers; empty for a name
// without a dot, with nothing after its last dot, or whose only dot leads (".bashrc").
std::string ExtensionOf(std::string_view name);

struct TypeCount {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

struct TypeRow {
  std::string extension;  // empty: no extension
  TypeCount count;
};

// Files and bytes per extension. Adding a file costs one lookup without allocation
// for the common case, a lower-case ASCII extension that the table already holds.
class TypeTotals {
 public:
  void Add(std::string_view fileName, std::uint64_t bytes);
  // Adds another table's counts to this one, or takes them away.
  void Merge(const TypeTotals& other);
  void Subtract(const TypeTotals& other);
  // Takes one file of that extension away, as when it went to the trash.
  void Remove(std::string_view fileName, std::uint64_t bytes);

  std::size_t Size() const { return table_.size(); }
  TypeCount Total() const;
  TypeCount Of(std::string_view extension) const;
  // Largest bytes first; ties by more files, then by extension.
  std::vector<TypeRow> Rows() const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  TypeCount& Slot(std::string_view fileName);
  // The slot of the extension met last: the files of one folder tend to share one. Never
  // copied with the table, whose slots it points into.
  struct LastSlot {
    LastSlot() = default;
    LastSlot(const LastSlot&) {}
    LastSlot& operator=(const LastSlot&) {
      slot = nullptr;
      return *this;
    }
    std::string extension;
    TypeCount* slot = nullptr;
  };

  std::unordered_map<std::string, TypeCount, Hash, std::equal_to<>> table_;
  LastSlot last_;
};

}  // namespace sorvane
