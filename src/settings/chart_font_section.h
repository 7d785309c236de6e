#pragma once
// The [Font] section: Face, Weight and Size, the part of the chart font's description that
// lasts from one run to the next.

#include <cstdint>
#include <string_view>

#include "settings/chart_log_font.h"
#include "settings/profile_store.h"

namespace sorvane {

// A Size text as a height: blanks and tabs skipped, an optional sign, the digits up to the
// first other character; 0 when there are none. Limited to the 16-bit range.
std::int16_t FontHeightFromText(std::string_view text);

// Reads Face (default "System", at most 31 characters), Weight (default 400) and Size
// (default "-17", at most 9 characters) into font; its other fields keep their values.
void LoadChartLogFont(const ProfileStore& store, ChartLogFont& font);

// Writes Face, Weight and Size, in that order, without a flush.
bool SaveChartFont(ProfileStore& store, const ChartLogFont& font);

}  // namespace sorvane
