#pragma once
// The user's choices: how the chart is labelled, what the report prints, how sizes are
// measured. One Settings object per main window owns the current values; the defaults
// never change. Every reader takes the current value at the moment it needs it.

#include <cstdint>
#include <string>
#include <vector>

#include "settings/chart_log_font.h"

namespace sorvane {

// LabelSettings::flags bits.
inline constexpr std::uint16_t kShowExpBranch = 1u << 0;
inline constexpr std::uint16_t kLabelPie = 1u << 1;
inline constexpr std::uint16_t kLabelList = 1u << 2;   // stored and loaded only
inline constexpr std::uint16_t kLowerCase = 1u << 3;
inline constexpr std::uint16_t kFreeSpaceSlice = 1u << 4;

// The choice fields hold the numbers of the labelling dialog's radio buttons.
inline constexpr std::uint16_t kSegmentPercent = 302;
inline constexpr std::uint16_t kSegmentKilobytes = 303;
inline constexpr std::uint16_t kSegmentMegabytes = 304;
inline constexpr std::uint16_t kSpaceBytes = 305;
inline constexpr std::uint16_t kSpaceKilobytes = 306;
inline constexpr std::uint16_t kSpaceMegabytes = 307;
inline constexpr std::uint16_t kRootFull = 309;
inline constexpr std::uint16_t kRootMedium = 310;
inline constexpr std::uint16_t kRootShort = 311;
inline constexpr std::uint16_t kUpFull = 312;
inline constexpr std::uint16_t kUpMedium = 313;
inline constexpr std::uint16_t kUpShort = 314;

// The window system chooses the position (and the coordinate is otherwise unused).
inline constexpr int kUseDefaultPosition = -32768;

struct LabelSettings {
  std::uint16_t flags;
  std::uint16_t segmentLabel;  // 302 percent, 303 kilobytes, 304 megabytes
  std::uint16_t spaceLabel;    // 305 bytes, 306 kilobytes, 307 megabytes
  std::uint16_t rootLabel;     // 309 full, 310 medium, 311 short
  std::uint16_t upLabel;       // 312 full, 313 medium, 314 short
  // A copy of the placement read at start-up; nothing reads it afterwards.
  int x;
  int y;
  int width;
  int height;

  friend bool operator==(const LabelSettings&, const LabelSettings&) = default;
};

// PrintSettings::flags bits.
inline constexpr std::uint16_t kShowLargeTree = 1u << 0;  // only its own check box
inline constexpr std::uint16_t kShowLargeDir = 1u << 1;   // stored and loaded only
inline constexpr std::uint16_t kFileInTree = 1u << 2;
inline constexpr std::uint16_t kFileInDir = 1u << 3;      // stored and loaded only
inline constexpr std::uint16_t kLimitByCount = 1u << 4;
inline constexpr std::uint16_t kShowAll = 1u << 5;

struct PrintSettings {
  std::uint16_t flags;
  // Stored as signed decimals; the report compares them as unsigned 16-bit numbers.
  std::int16_t countLimit;
  std::int16_t percentLimit;

  friend bool operator==(const PrintSettings&, const PrintSettings&) = default;
};

inline constexpr LabelSettings kDefaultLabelSettings{
    kLabelPie, kSegmentPercent, kSpaceBytes, kRootFull, kUpFull,
    kUseDefaultPosition, kUseDefaultPosition, 500, 400};

inline constexpr PrintSettings kDefaultPrintSettings{
    kShowLargeTree | kFileInTree | kFileInDir | kLimitByCount, 10, 90};

struct Settings {
  LabelSettings labels = kDefaultLabelSettings;
  PrintSettings print = kDefaultPrintSettings;
  bool apparentSize = false;  // count file sizes instead of allocated blocks
  std::vector<std::string> excludePatterns;  // shell patterns a scan leaves out
  bool excludeCaches = false;                // a scan leaves out directories with a CACHEDIR.TAG
  // A move within the tree already scanned shows it at once; this rescans it behind the
  // display too. Off, moves stay in memory until a Rescan command.
  bool refreshOnMove = true;
  // [History]: the newest scans of each place kept whole (0: no history), and the file's cap.
  int historyKeep = 10;
  int historyMaxMegabytes = 64;
  ChartLogFont chartLogFont;  // all zero until the settings file or the system font fills it
};

inline bool HasFlag(std::uint16_t flags, std::uint16_t bit) { return (flags & bit) != 0; }

}  // namespace sorvane
