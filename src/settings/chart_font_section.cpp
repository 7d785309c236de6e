#include "settings/chart_font_section.h"

#include <algorithm>
#include <string>

#include "settings/profile_text.h"

namespace sorvane {

std::int16_t FontHeightFromText(std::string_view text) {
  const std::int64_t height = LeadingDecimal(text).value_or(0);
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(height, INT16_MIN, INT16_MAX));
}

void LoadChartLogFont(const ProfileStore& store, ChartLogFont& font) {
  font.faceName = store.GetString("Font", "Face", "System", 32);
  font.weight = store.GetInt("Font", "Weight", 400);
  // Read as text: the height is normally negative.
  font.height = FontHeightFromText(store.GetString("Font", "Size", "-17", 10));
}

bool SaveChartFont(ProfileStore& store, const ChartLogFont& font) {
  return store.WriteStrings("Font", {{"Face", font.faceName},
                                     {"Weight", std::to_string(font.weight)},
                                     {"Size", std::to_string(font.height)}});
}

}  // namespace sorvane
