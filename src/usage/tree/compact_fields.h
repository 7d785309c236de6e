#pragma once
// Fields that most tree records leave empty, each one pointer wide until it is used: a
// directory of a million files costs a million records, so every word counts.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

struct DirNode;

// What an absent field reads as.
inline const std::string kNoName;
inline const std::vector<DirNode*> kNoEntries;

// A byte string that is usually empty.
class OptionalName {
 public:
  OptionalName() = default;
  OptionalName(const OptionalName& other) { *this = other.str(); }
  OptionalName(OptionalName&&) noexcept = default;
  OptionalName& operator=(const OptionalName& other) { return *this = std::string_view(other.str()); }
  OptionalName& operator=(OptionalName&&) noexcept = default;
  OptionalName& operator=(std::string_view bytes) {
    if (bytes.empty()) text_.reset();
    else text_ = std::make_unique<std::string>(bytes);
    return *this;
  }

  bool empty() const { return text_ == nullptr; }
  void clear() { text_.reset(); }
  const std::string& str() const { return text_ ? *text_ : kNoName; }
  operator const std::string&() const { return str(); }

  friend bool operator==(const OptionalName& a, const OptionalName& b) { return a.str() == b.str(); }
  friend bool operator==(const OptionalName& a, std::string_view b) { return std::string_view(a.str()) == b; }
  friend std::ostream& operator<<(std::ostream& out, const OptionalName& name) { return out << name.str(); }

 private:
  std::unique_ptr<std::string> text_;
};

// The order index: entries largest first, held by the shown record alone.
class OrderIndex {
 public:
  using value_type = DirNode*;
  using iterator = DirNode**;
  using const_iterator = DirNode* const*;

  OrderIndex() = default;
  OrderIndex(const OrderIndex& other) { *this = std::vector<DirNode*>(other.Entries()); }
  OrderIndex(OrderIndex&&) noexcept = default;
  OrderIndex& operator=(const OrderIndex& other) { return *this = std::vector<DirNode*>(other.Entries()); }
  OrderIndex& operator=(OrderIndex&&) noexcept = default;
  OrderIndex& operator=(std::vector<DirNode*>&& entries) {
    if (entries.empty()) entries_.reset();
    else entries_ = std::make_unique<std::vector<DirNode*>>(std::move(entries));
    return *this;
  }
  OrderIndex& operator=(std::initializer_list<DirNode*> entries) { return *this = std::vector<DirNode*>(entries); }

  std::size_t size() const { return entries_ ? entries_->size() : 0; }
  bool empty() const { return size() == 0; }
  void clear() { entries_.reset(); }
  DirNode*& operator[](std::size_t i) { return (*entries_)[i]; }
  DirNode* operator[](std::size_t i) const { return (*entries_)[i]; }
  DirNode* back() const { return entries_->back(); }
  iterator begin() { return entries_ ? entries_->data() : nullptr; }
  iterator end() { return entries_ ? entries_->data() + entries_->size() : nullptr; }
  const_iterator begin() const { return entries_ ? entries_->data() : nullptr; }
  const_iterator end() const { return entries_ ? entries_->data() + entries_->size() : nullptr; }

  const std::vector<DirNode*>& Entries() const { return entries_ ? *entries_ : kNoEntries; }
  operator const std::vector<DirNode*>&() const { return Entries(); }

  friend bool operator==(const OrderIndex& a, const std::vector<DirNode*>& b) { return a.Entries() == b; }

 private:
  std::unique_ptr<std::vector<DirNode*>> entries_;
};

}  // namespace sorvane
