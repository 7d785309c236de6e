#pragma once
// The chart font's description: what the settings file keeps of it (face, weight, height)
// and the style that a font choice gives for the rest of the run only.

#include <cstdint>
#include <string>

namespace sorvane {

struct ChartLogFont {
  // Negative: the character height in pixels. Positive: the cell height, leading included.
  // 0: no height chosen (the application's default size).
  std::int16_t height = 0;
  int weight = 0;  // 100 to 900, 400 normal, 700 bold; 0 for none chosen
  std::string faceName;
  // Not saved: the next run starts without them.
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;

  friend bool operator==(const ChartLogFont&, const ChartLogFont&) = default;
};

}  // namespace sorvane
