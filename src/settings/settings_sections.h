#pragma once
// The sections of sorvane.ini that hold the settings records: [Labels], [Print],
// [Dimensions] and [Scan]. Each key has its default in the defaults records, so a missing
// file, section or key reads as the built-in value. The [Font] section is in
// chart_font_section.h.

#include <optional>

#include "settings/profile_store.h"
#include "settings/settings_records.h"

namespace sorvane {

// The main window's outer rectangle: left, top, width and height.
struct WindowPlacement {
  int x;
  int y;
  int width;
  int height;

  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// True until a [Labels] section with a non-empty SegmentLabel has been saved.
bool IsFirstRun(const ProfileStore& store);

// The flag keys set or clear their bits (any number but 0 sets); the choice keys are read by
// their first letter only, and anything unrecognised reads as the first choice.
void ReadLabelSettings(const ProfileStore& store, LabelSettings& labels);
// Flags as 0 or 1, choices as words; flushed before and after.
bool WriteLabelSettings(ProfileStore& store, const LabelSettings& labels);

// PercentLimit above 100 reads as 100.
void ReadPrintSettings(const ProfileStore& store, PrintSettings& print);
bool WritePrintSettings(ProfileStore& store, const PrintSettings& print);

// MainWinPos as "x,y,width,height": the leading numbers that parse replace the defaults'
// placement, the rest keep it. The result is also copied into labels.
WindowPlacement ReadWindowPlacement(const ProfileStore& store, LabelSettings& labels);
bool WriteWindowPlacement(ProfileStore& store, const WindowPlacement& placement);

// The Files window's inner size in pixels, saved with the main window's placement.
struct WindowSize {
  int width;
  int height;

  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// FilesWinSize as "width,height"; nothing when the key is missing or does not hold two
// positive numbers (the window then opens at its template size).
std::optional<WindowSize> ReadFilesWindowSize(const ProfileStore& store);
bool WriteFilesWindowSize(ProfileStore& store, const WindowSize& size);

// [Scan] ApparentSize, which files from before it existed lack: then allocated sizes; and
// RefreshOnMove, on unless the file says 0; Exclude, patterns separated by ";" ("\;" is a
// semicolon in a pattern); ExcludeCaches, off unless the file says 1.
void ReadScanSettings(const ProfileStore& store, Settings& settings);
bool WriteScanSettings(ProfileStore& store, const Settings& settings);

// "a;b\;c" -> {"a", "b;c"}.
std::vector<std::string> SplitPatternList(std::string_view value);

void FlushSettings(ProfileStore& store);

}  // namespace sorvane
