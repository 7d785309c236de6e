#pragma once
// What the pie needs of a legend list: the legend holds only codes and works out its
// texts from them when it draws an item.

#include <cstdint>

namespace sorvane {

// Legend codes: 0, 1, 2 ... an entry drawn as that slice; these two for the navigation
// items; kFirstUndrawnCode - p for the entry at position p that got no slice.
inline constexpr std::int32_t kRootItemCode = -1;
inline constexpr std::int32_t kParentItemCode = -2;
inline constexpr std::int32_t kFirstUndrawnCode = -3;

inline constexpr std::int32_t UndrawnCode(std::int32_t position) {
  return kFirstUndrawnCode - position;
}

// The order-index position a code stands for; the navigation codes have none (-1).
inline constexpr std::int32_t CodePosition(std::int32_t code) {
  if (code >= 0) return code;
  if (code <= kFirstUndrawnCode) return kFirstUndrawnCode - code;
  return -1;
}

class LegendSink {
 public:
  virtual ~LegendSink() = default;
  virtual void Clear() = 0;
  // Between these two the list is being refilled and must not repaint.
  virtual void SuspendRedraw() = 0;
  virtual void ResumeRedraw() = 0;
  virtual void Append(std::int32_t code) = 0;
};

}  // namespace sorvane
