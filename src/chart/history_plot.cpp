#include "chart/history_plot.h"

#include <algorithm>

#include "chart/change_text.h"

namespace sorvane {

HistoryPlot PlanHistoryPlot(const std::vector<PlotSample>& samples, int width, int height, int margin, int labelWidth,
                            std::int64_t now) {
  HistoryPlot plot;
  plot.left = margin;
  plot.top = margin / 2;
  plot.right = std::max(plot.left + 1, width - margin / 2);
  plot.bottom = std::max(plot.top + 1, height - margin);
  if (samples.empty()) return plot;
  const std::int64_t first = samples.front().time, last = samples.back().time;
  std::uint64_t most = 0;
  for (const PlotSample& s : samples) most = std::max(most, s.bytes);
  plot.topLabel = ChangeSizeText(most);
  const int spanX = plot.right - plot.left, spanY = plot.bottom - plot.top;
  int lastLabelRight = -1 << 30;
  for (const PlotSample& s : samples) {
    const int x = last == first ? plot.left + spanX / 2
                                : plot.left + static_cast<int>(static_cast<double>(s.time - first) / static_cast<double>(last - first) * spanX);
    const int y = most == 0 ? plot.bottom
                            : plot.bottom - static_cast<int>(static_cast<double>(s.bytes) / static_cast<double>(most) * spanY);
    plot.xs.push_back(x);
    plot.ys.push_back(y);
    if (x - labelWidth / 2 > lastLabelRight) {
      plot.dates.push_back({x, ScanDayText(s.time, now)});
      lastLabelRight = x + labelWidth / 2;
    }
  }
  return plot;
}

}  // namespace sorvane
