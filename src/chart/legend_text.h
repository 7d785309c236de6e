#pragma once
// The texts of the legends' items and of their tool tips, from the view they describe: the
// main window's legend, its pie's tool tips and the Files window's list use the same rules.

#include <cstdint>
#include <optional>
#include <string>

#include "settings/settings_records.h"
#include "usage/tree/dir_node.h"

namespace sorvane {

// The text of a legend item, or nothing to draw (a position the shown index lacks).
std::optional<std::string> LegendItemText(std::int32_t code, const UsageView& view, const LabelSettings& labels);

// Whether the item's entry is a directory the scan could not read (its swatch is marked).
bool LegendItemUnreadable(std::int32_t code, const UsageView& view);

// Name, size in bytes and in the status lines' unit, share of the directory, and for a
// directory its number of subdirectories and what of it could not be read ("could not be
// read", with the reason when known; how many folders below could not); nothing for the
// navigation items.
std::optional<std::string> EntryToolTip(std::int32_t position, const UsageView& view, const LabelSettings& labels,
                                        bool files);

// The same for the Files window's list.
std::optional<std::string> FilesLegendItemText(std::int32_t code, const UsageView& view);
inline constexpr const char* kNoFilesText = "No Files";

// The size drawn beside a file's name in the Files window's list, in the status lines'
// unit; nothing for the "No Files" item or a position the index lacks.
std::optional<std::string> FilesLegendItemSize(std::int32_t code, const UsageView& view, const LabelSettings& labels);

}  // namespace sorvane
