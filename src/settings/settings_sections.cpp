#include "settings/settings_sections.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "settings/profile_text.h"

namespace sorvane {
namespace {

// One choice key: its three values in button order, the words written for them, and the
// letters (upper case; lower case matches too) that select the second and third on reading.
struct ChoiceKey {
  const char* key;
  std::array<std::uint16_t, 3> values;
  std::array<const char*, 3> words;
  char second;
  char third;
  const char* defaultText;
};

constexpr ChoiceKey kSegmentLabelKey{"SegmentLabel",
                                     {kSegmentPercent, kSegmentKilobytes, kSegmentMegabytes},
                                     {"Percent", "Kilobytes", "Megabytes"}, 'K', 'M', "P"};
constexpr ChoiceKey kSpaceLabelKey{"SpaceLabel",
                                   {kSpaceBytes, kSpaceKilobytes, kSpaceMegabytes},
                                   {"Bytes", "Kilobytes", "Megabytes"}, 'K', 'M', "B"};
constexpr ChoiceKey kRootLabelKey{"RootLabel", {kRootFull, kRootMedium, kRootShort},
                                  {"Full", "Medium", "Short"}, 'M', 'S', "F"};
constexpr ChoiceKey kUpLabelKey{"UpLabel", {kUpFull, kUpMedium, kUpShort},
                                {"Full", "Medium", "Short"}, 'M', 'S', "F"};

constexpr std::size_t kChoiceCapacity = 19;
// Room for four 16-bit numbers, "-32768,-32768,-32768,-32768": a window on a monitor left
// of the primary one saves a text longer than 19 characters, and cutting it there would
// turn a height of 1080 into 108.
constexpr std::size_t kPlacementCapacity = 28;

struct FlagKey {
  const char* key;
  std::uint16_t bit;
};

// In the order they are read and written.
constexpr std::array<FlagKey, 5> kLabelFlags{{{"LabelPie", kLabelPie},
                                              {"LabelList", kLabelList},
                                              {"ShowExpBranch", kShowExpBranch},
                                              {"LowerCase", kLowerCase},
                                              {"FreeSpaceSlice", kFreeSpaceSlice}}};
constexpr std::array<FlagKey, 6> kPrintFlags{{{"ShowLargeTree", kShowLargeTree},
                                              {"FileInTree", kFileInTree},
                                              {"ShowLargeDir", kShowLargeDir},
                                              {"FileInDir", kFileInDir},
                                              {"LimitByCount", kLimitByCount},
                                              {"ShowAll", kShowAll}}};

std::uint16_t ReadChoice(const ProfileStore& store, const ChoiceKey& choice) {
  const std::string text = store.GetString("Labels", choice.key, choice.defaultText,
                                           kChoiceCapacity);
  // Exact ASCII comparisons: nothing else, accented letters included, selects a choice.
  const char first = text.empty() ? '\0' : text[0];
  if (first == choice.second || first == choice.second - 'A' + 'a') return choice.values[1];
  if (first == choice.third || first == choice.third - 'A' + 'a') return choice.values[2];
  return choice.values[0];
}

std::string ChoiceWord(const ChoiceKey& choice, std::uint16_t value) {
  for (std::size_t i = 0; i < choice.values.size(); ++i)
    if (choice.values[i] == value) return choice.words[i];
  return choice.words[0];
}

template <std::size_t N>
std::uint16_t ReadFlags(const ProfileStore& store, const char* section,
                        const std::array<FlagKey, N>& keys, std::uint16_t flags,
                        std::uint16_t defaults) {
  for (const FlagKey& flag : keys) {
    if (store.GetInt(section, flag.key, HasFlag(defaults, flag.bit) ? 1 : 0) != 0)
      flags = static_cast<std::uint16_t>(flags | flag.bit);
    else
      flags = static_cast<std::uint16_t>(flags & ~flag.bit);
  }
  return flags;
}

template <std::size_t N>
void AddFlags(std::vector<ProfileEntry>& entries, const std::array<FlagKey, N>& keys,
              std::uint16_t flags) {
  for (const FlagKey& flag : keys)
    entries.push_back({flag.key, HasFlag(flags, flag.bit) ? "1" : "0"});
}

// The fields are 16-bit on disk and in the window system's coordinates.
int ToInt16(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}

// "%d,%d,%d,%d" as scanf reads it: each number may follow white space, each comma must
// follow its number at once, and the first field that does not match ends the parse.
void ParsePlacement(const std::string& text, WindowPlacement& placement) {
  int* fields[] = {&placement.x, &placement.y, &placement.width, &placement.height};
  std::size_t pos = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    if (k > 0) {
      if (pos >= text.size() || text[pos] != ',') return;
      ++pos;
    }
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
      ++pos;
    std::size_t end = pos;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    const std::size_t digits = end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == digits) return;
    *fields[k] = ToInt16(*LeadingDecimal(std::string_view(text).substr(pos, end - pos)));
    pos = end;
  }
}

}  // namespace

bool IsFirstRun(const ProfileStore& store) {
  return store.GetString("Labels", kSegmentLabelKey.key, "", kChoiceCapacity).empty();
}

void ReadLabelSettings(const ProfileStore& store, LabelSettings& labels) {
  labels.flags = ReadFlags(store, "Labels", kLabelFlags, labels.flags, kDefaultLabelSettings.flags);
  labels.segmentLabel = ReadChoice(store, kSegmentLabelKey);
  labels.spaceLabel = ReadChoice(store, kSpaceLabelKey);
  labels.rootLabel = ReadChoice(store, kRootLabelKey);
  labels.upLabel = ReadChoice(store, kUpLabelKey);
}

bool WriteLabelSettings(ProfileStore& store, const LabelSettings& labels) {
  FlushSettings(store);
  std::vector<ProfileEntry> entries;
  AddFlags(entries, kLabelFlags, labels.flags);
  entries.push_back({kSegmentLabelKey.key, ChoiceWord(kSegmentLabelKey, labels.segmentLabel)});
  entries.push_back({kSpaceLabelKey.key, ChoiceWord(kSpaceLabelKey, labels.spaceLabel)});
  entries.push_back({kRootLabelKey.key, ChoiceWord(kRootLabelKey, labels.rootLabel)});
  entries.push_back({kUpLabelKey.key, ChoiceWord(kUpLabelKey, labels.upLabel)});
  const bool saved = store.WriteStrings("Labels", entries);
  FlushSettings(store);
  return saved;
}

void ReadPrintSettings(const ProfileStore& store, PrintSettings& print) {
  print.flags = ReadFlags(store, "Print", kPrintFlags, print.flags, kDefaultPrintSettings.flags);
  print.countLimit = static_cast<std::int16_t>(
      ToInt16(store.GetInt("Print", "CountLimit", kDefaultPrintSettings.countLimit)));
  const int percent = store.GetInt("Print", "PercentLimit", kDefaultPrintSettings.percentLimit);
  print.percentLimit = static_cast<std::int16_t>(ToInt16(std::min(percent, 100)));
}

bool WritePrintSettings(ProfileStore& store, const PrintSettings& print) {
  std::vector<ProfileEntry> entries;
  AddFlags(entries, kPrintFlags, print.flags);
  entries.push_back({"CountLimit", std::to_string(print.countLimit)});
  entries.push_back({"PercentLimit", std::to_string(print.percentLimit)});
  return store.WriteStrings("Print", entries);
}

WindowPlacement ReadWindowPlacement(const ProfileStore& store, LabelSettings& labels) {
  WindowPlacement placement{kDefaultLabelSettings.x, kDefaultLabelSettings.y,
                            kDefaultLabelSettings.width, kDefaultLabelSettings.height};
  const std::string text = store.GetString("Dimensions", "MainWinPos", "", kPlacementCapacity);
  if (!text.empty()) ParsePlacement(text, placement);
  labels.x = placement.x;
  labels.y = placement.y;
  labels.width = placement.width;
  labels.height = placement.height;
  return placement;
}

bool WriteWindowPlacement(ProfileStore& store, const WindowPlacement& placement) {
  const std::string text = std::to_string(placement.x) + "," + std::to_string(placement.y) +
                           "," + std::to_string(placement.width) + "," +
                           std::to_string(placement.height);
  return store.WriteString("Dimensions", "MainWinPos", text);
}

std::optional<WindowSize> ReadFilesWindowSize(const ProfileStore& store) {
  const std::string text = store.GetString("Dimensions", "FilesWinSize", "", kPlacementCapacity);
  WindowSize size{0, 0};
  const char* const end = text.data() + text.size();
  auto [comma, widthError] = std::from_chars(text.data(), end, size.width);
  if (widthError != std::errc() || comma == end || *comma != ',') return std::nullopt;
  auto [last, heightError] = std::from_chars(comma + 1, end, size.height);
  if (heightError != std::errc() || last != end || size.width <= 0 || size.height <= 0) return std::nullopt;
  return size;
}

bool WriteFilesWindowSize(ProfileStore& store, const WindowSize& size) {
  return store.WriteString("Dimensions", "FilesWinSize",
                           std::to_string(size.width) + "," + std::to_string(size.height));
}

std::vector<std::string> SplitPatternList(std::string_view value) {
  std::vector<std::string> patterns;
  std::string current;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == ';') {
      current += ';';
      ++i;
    } else if (value[i] == ';') {
      if (!current.empty()) patterns.push_back(std::move(current));
      current.clear();
    } else {
      current += value[i];
    }
  }
  if (!current.empty()) patterns.push_back(std::move(current));
  return patterns;
}

void ReadScanSettings(const ProfileStore& store, Settings& settings) {
  settings.apparentSize = store.GetInt("Scan", "ApparentSize", 0) != 0;
  settings.excludePatterns = SplitPatternList(store.GetString("Scan", "Exclude", "", 1 << 16));
  settings.excludeCaches = store.GetInt("Scan", "ExcludeCaches", 0) != 0;
  settings.refreshOnMove = store.GetInt("Scan", "RefreshOnMove", 1) != 0;
  settings.historyKeep = std::clamp(store.GetInt("History", "Keep", 10), 0, 100000);
  settings.historyMaxMegabytes = std::clamp(store.GetInt("History", "MaxMegabytes", 64), 1, 1 << 20);
}

bool WriteScanSettings(ProfileStore& store, const Settings& settings) {
  return store.WriteString("Scan", "ApparentSize", settings.apparentSize ? "1" : "0");
}

void FlushSettings(ProfileStore& store) { store.Flush(); }

}  // namespace sorvane
