#pragma once
// The layout of a directory's size over the stored scans: a line through one point per
// scan, time along the bottom, size upward from zero. Drawn by the shell; tested here.

#include <cstdint>
#include <string>
#include <vector>

namespace sorvane {

struct PlotSample {
  std::int64_t time = 0;
  std::uint64_t bytes = 0;
};

struct PlotLabel {
  int x = 0;  // centre
  std::string text;
};

struct HistoryPlot {
  int left = 0, top = 0, right = 0, bottom = 0;  // the plotting area; the axes run along left and bottom
  std::vector<int> xs, ys;                       // one point per sample
  std::vector<PlotLabel> dates;                  // under the points they name, none overlapping
  std::string topLabel;                          // the size at the top of the axis
};

// samples oldest first; labelWidth is the width of a date label, margin the room kept for
// labels to the left of and under the plotting area.
HistoryPlot PlanHistoryPlot(const std::vector<PlotSample>& samples, int width, int height, int margin, int labelWidth,
                            std::int64_t now);

}  // namespace sorvane
