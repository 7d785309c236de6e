#pragma once
// The three measures of the chart font by which the main window lays itself out.

namespace sorvane {

struct ChartFontMetrics {
  int charWidth = 0;     // average character width
  int lineHeight = 0;    // character height plus external leading
  int capitalWidth = 0;  // room for one capital letter

  friend bool operator==(const ChartFontMetrics&, const ChartFontMetrics&) = default;
};

// Capitals of a proportional font are about half again as wide as its average character;
// in a fixed-pitch font every character is as wide as the average. Cut toward zero.
constexpr int CapitalWidth(int charWidth, bool variablePitch) {
  return variablePitch ? charWidth * 3 / 2 : charWidth;
}

}  // namespace sorvane
