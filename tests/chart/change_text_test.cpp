#include "chart/change_text.h"

#include <gtest/gtest.h>

#include <ctime>

#include "chart/history_plot.h"

namespace sorvane {
namespace {

std::int64_t LocalTime(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&t));
}

TEST(ChangeText, SizesAndDays) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } sizes[] = {
      {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"}, {1048575, "1.0 MB"},
      {1288490189, "1.2 GB"}, {UINT64_MAX, "16.0 EB"},
  };
  for (const auto& c : sizes) EXPECT_EQ(ChangeSizeText(c.bytes), c.text) << c.bytes;
  const std::int64_t now = LocalTime(2026, 12, 13);
  EXPECT_EQ(ScanDayText(LocalTime(2026, 12, 5), now), "5 Dec");
  EXPECT_EQ(ScanDayText(LocalTime(2025, 1, 31), now), "31 Jan 2025");
}

TEST(ChangeText, EntryLinesMarksAndTheGoneLine) {
  DirNode dir, grew, shrank, fresh, same, free;
  grew.name = "grew";
  shrank.name = "shrank";
  fresh.name = "fresh";
  same.name = "same";
  free.freeSpace = true;
  UsageView view;
  view.shown = view.self = &dir;
  dir.order = {&grew, &shrank, &fresh, &same, &dir, &free};
  DirChanges changes;
  changes.earlierTime = LocalTime(2026, 12, 5);
  changes.entries["grew"] = {false, true, 1288490189};
  changes.entries["shrank"] = {false, false, 300 << 20};
  changes.entries["fresh"] = {true, true, 4096};
  changes.entries["same"] = {};
  changes.files = {false, true, 512};
  const std::int64_t now = LocalTime(2026, 12, 13);
  const struct {
    std::int32_t position;
    const char* line;
    const char* mark;
  } cases[] = {
      {0, "+1.2 GB since 5 Dec", "\u25b2 1.2 GB"}, {1, "-300.0 MB since 5 Dec", "\u25bc 300.0 MB"},
      {2, "new since 5 Dec", "new"},             {3, "no change since 5 Dec", ""},
      {4, "+512 B since 5 Dec", "\u25b2 512 B"},  {5, nullptr, ""},
      {6, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    const std::optional<std::string> line = EntryChangeLine(c.position, view, &changes, now);
    EXPECT_EQ(line.has_value(), c.line != nullptr);
    if (line && c.line) EXPECT_EQ(*line, c.line);
    EXPECT_EQ(ChangeMarkText(c.position, view, &changes), c.mark);
  }
  EXPECT_FALSE(EntryChangeLine(0, view, nullptr, now));
  EXPECT_EQ(HistoryLine(&changes, now), "");
  changes.goneDirs = 3;
  changes.goneBytes = 2254857830;
  EXPECT_EQ(HistoryLine(&changes, now), "gone since 5 Dec: 3 folders, 2.1 GB");
  changes.goneDirs = 1;
  EXPECT_EQ(HistoryLine(&changes, now), "gone since 5 Dec: 1 folder, 2.1 GB");
  changes.refusal = "the earlier scan left out other entries";
  EXPECT_EQ(HistoryLine(&changes, now), "no comparison with the scan of 5 Dec: the earlier scan left out other entries");
  EXPECT_FALSE(EntryChangeLine(0, view, &changes, now));
  dir.order.clear();
}

TEST(HistoryPlot, PointsSpanTheAreaAndDatesNeverOverlap) {
  const std::int64_t day = 86400, t0 = LocalTime(2026, 12, 1);
  const HistoryPlot plot = PlanHistoryPlot({{t0, 100}, {t0 + day / 24, 50}, {t0 + 4 * day, 200}, {t0 + 10 * day, 0}},
                                           400, 200, 40, 60, t0 + 10 * day);
  ASSERT_EQ(plot.xs.size(), 4u);
  EXPECT_EQ(plot.xs.front(), plot.left);
  EXPECT_EQ(plot.xs.back(), plot.right);
  EXPECT_EQ(plot.ys[2], plot.top);      // the largest at the top
  EXPECT_EQ(plot.ys[3], plot.bottom);   // zero on the axis
  EXPECT_EQ(plot.ys[1], plot.bottom - (plot.bottom - plot.top) / 4);
  EXPECT_EQ(plot.topLabel, "200 B");
  // The second scan's day is the first's, an hour later: its label would overlap.
  ASSERT_EQ(plot.dates.size(), 3u);
  for (std::size_t i = 1; i < plot.dates.size(); ++i) EXPECT_GE(plot.dates[i].x - plot.dates[i - 1].x, 60);
  EXPECT_EQ(plot.dates[0].text, "1 Dec");
  // One scan stands in the middle.
  const HistoryPlot one = PlanHistoryPlot({{t0, 100}}, 400, 200, 40, 60, t0);
  EXPECT_EQ(one.xs[0], one.left + (one.right - one.left) / 2);
}

}  // namespace
}  // namespace sorvane
