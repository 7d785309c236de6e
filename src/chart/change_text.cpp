#include "chart/change_text.h"

#include <ctime>

#include "chart/printf_text.h"

namespace sorvane {

std::string ChangeSizeText(std::uint64_t bytes) {
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  return PrintfText("%.1f ", value) + kUnits[unit];
}

std::string ScanDayText(std::int64_t time, std::int64_t now) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t then = static_cast<std::time_t>(time);
  const std::time_t today = static_cast<std::time_t>(now);
  std::tm day{}, current{};
  ::localtime_r(&then, &day);
  ::localtime_r(&today, &current);
  std::string text = std::to_string(day.tm_mday) + " " + kMonths[day.tm_mon];
  if (day.tm_year != current.tm_year) text += " " + std::to_string(day.tm_year + 1900);
  return text;
}

namespace {

std::optional<EntryChange> ChangeAt(std::int32_t position, const UsageView& view, const DirChanges* changes) {
  if (changes == nullptr || position < 0 || view.shown == nullptr ||
      static_cast<std::size_t>(position) >= view.shown->order.size())
    return std::nullopt;
  const DirNode& entry = *view.shown->order[static_cast<std::size_t>(position)];
  return ChangeOf(*changes, entry, &entry == view.self);
}

}  // namespace

std::optional<std::string> EntryChangeLine(std::int32_t position, const UsageView& view, const DirChanges* changes,
                                           std::int64_t now) {
  const std::optional<EntryChange> change = ChangeAt(position, view, changes);
  if (!change) return std::nullopt;
  const std::string since = " since " + ScanDayText(changes->earlierTime, now);
  if (change->isNew) return "new" + since;
  if (change->delta == 0) return "no change" + since;
  return (change->grew ? "+" : "-") + ChangeSizeText(change->delta) + since;
}

std::string ChangeMarkText(std::int32_t position, const UsageView& view, const DirChanges* changes) {
  const std::optional<EntryChange> change = ChangeAt(position, view, changes);
  if (!change || (!change->isNew && change->delta == 0)) return {};
  if (change->isNew) return "new";
  return (change->grew ? "\u25b2 " : "\u25bc ") + ChangeSizeText(change->delta);
}

std::string HistoryLine(const DirChanges* changes, std::int64_t now) {
  if (changes == nullptr) return {};
  const std::string day = ScanDayText(changes->earlierTime, now);
  if (!changes->refusal.empty()) return "no comparison with the scan of " + day + ": " + changes->refusal;
  if (changes->goneDirs == 0) return {};
  return "gone since " + day + ": " + std::to_string(changes->goneDirs) +
         (changes->goneDirs == 1 ? " folder, " : " folders, ") + ChangeSizeText(changes->goneBytes);
}

}  // namespace sorvane
