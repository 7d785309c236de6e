#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chart/display_text.h"
#include "chart/recording_canvas.h"
#include "chart/test_views.h"
#include "report/report_layout.h"
#include "report/report_rows.h"

namespace sorvane {
namespace {

std::tm Time(int year, int month, int day, int hour, int minute, int second, int weekday) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  time.tm_wday = weekday;
  return time;
}

// The example tree: 104,857,600 bytes in WINDOWS, GAMES, DOS, the directory's own files
// and an empty TEMP.
void BuildExample(UsageView& view) {
  test::BuildMainView(view, {524288, "COMMAND.COM", 54645},
                      {{"WINDOWS", 62914560, "WIN386.SWP", 10485760},
                       {"GAMES", 20971520, "LEVELS.DAT", 11159840},
                       {"DOS", 20447232, "QBASIC.EXE", 194309},
                       {"TEMP", 0}});
}

ReportInputs ExampleInputs(const UsageView& view) {
  ReportInputs inputs;
  inputs.view = &view;
  inputs.path = "/";
  inputs.drive = {"/", "system", 12345678, 45};
  inputs.time = Time(1994, 1, 3, 9, 5, 7, 1);
  return inputs;
}

std::vector<std::string> Rows(const std::vector<std::string>& lines) {
  return std::vector<std::string>(lines.begin() + 6, lines.end());
}

TEST(ReportLayout, ExampleInMegabytes) {
  UsageView view;
  BuildExample(view);
  ReportInputs inputs = ExampleInputs(view);
  inputs.print.flags |= kShowAll;
  const std::vector<std::string> expected = {
      "Sorvane Disk Report at Mon Jan 03 09:05:07 1994",
      "",
      "Report for Path: /",
      "/ [system] 12,345,678 bytes (45%) free",
      "Size of tree: 104,857,600 bytes",
      "",
      "    Size  Percent Directory      Largest File",
      "   ==========================================",
      "    60.0M (60.0%) WINDOWS        WIN386.SWP    (10.0M)",
      "    20.0M (20.0%) GAMES          LEVELS.DAT    (10.6M)",
      "    19.5M (19.5%) DOS            QBASIC.EXE    (189.8K)",
      "   512.0K ( 0.5%) /              COMMAND.COM   (53.4K)",
      "     0.0K ( 0.0%) TEMP           (none)",
  };
  EXPECT_EQ(ReportLines(inputs), expected);
}

TEST(ReportLayout, ExampleInKilobytes) {
  UsageView view;
  BuildExample(view);
  ReportInputs inputs = ExampleInputs(view);
  inputs.labels.segmentLabel = kSegmentKilobytes;
  inputs.labels.spaceLabel = kSpaceMegabytes;
  const std::vector<std::string> lines = ReportLines(inputs);
  EXPECT_EQ(lines[3], "/ [system] 11.77M (45%) free");
  EXPECT_EQ(lines[4], "Size of tree: 100.00M");
  const std::vector<std::string> rows = {
      "    Size  Percent Directory      Largest File",
      "   ==========================================",
      " 61440.0K (60.0%) WINDOWS        WIN386.SWP    (10240.0K)",
      " 20480.0K (20.0%) GAMES          LEVELS.DAT    (10898.3K)",
      " 19968.0K (19.5%) DOS            QBASIC.EXE    (189.8K)",
      "   512.0K ( 0.5%) /              COMMAND.COM   (53.4K)",
      "     0.0K ( 0.0%) TEMP           (none)",
  };
  EXPECT_EQ(Rows(lines), rows);
}

TEST(ReportLayout, PercentLimitStopsAfterTheRowThatReachesIt) {
  UsageView view;
  BuildExample(view);
  ReportInputs inputs = ExampleInputs(view);
  inputs.print.flags &= static_cast<std::uint16_t>(~kLimitByCount);
  inputs.print.flags |= kShowAll;  // no effect without LimitByCount
  inputs.print.percentLimit = 90;
  const std::vector<std::string> lines = ReportLines(inputs);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines.back(), "    19.5M (19.5%) DOS            QBASIC.EXE    (189.8K)");
}

TEST(ReportLayout, PlainFormWithoutTheLargestFile) {
  UsageView view;
  BuildExample(view);
  ReportInputs inputs = ExampleInputs(view);
  inputs.print.flags &= static_cast<std::uint16_t>(~kFileInTree);
  const std::vector<std::string> rows = {
      "    Size  Percent Directory",
      "   ========================",
      "    60.0M (60.0%) WINDOWS      ",
      "    20.0M (20.0%) GAMES        ",
      "    19.5M (19.5%) DOS          ",
      "   512.0K ( 0.5%) /            ",
      "     0.0K ( 0.0%) TEMP         ",
  };
  EXPECT_EQ(Rows(ReportLines(inputs)), rows);
  EXPECT_EQ(rows[0].size(), 27u);
}

TEST(ReportLayout, StopRuleCountsRowsWithLimitsReadAsUnsigned) {
  UsageView view;
  // Shares 60, 20, 15 and 5 percent, then five empty entries (the self entry among them).
  test::BuildMainView(view, {0}, {{"a", 6000}, {"b", 2000}, {"c", 1500}, {"d", 500},
                                  {"e", 0}, {"f", 0}, {"g", 0}, {"h", 0}});
  const std::uint16_t byCount = kFileInTree | kLimitByCount;
  const std::uint16_t byPercent = kFileInTree;
  const struct {
    std::uint16_t flags;
    std::int16_t countLimit;
    std::int16_t percentLimit;
    std::size_t rows;
  } cases[] = {
      {byCount, 10, 90, 9},  // fewer entries than the limit
      {byCount, 3, 90, 3},
      {byCount, 0, 90, 1},   // the first row is always printed
      {byCount, -1, 90, 9},  // 65535
      {static_cast<std::uint16_t>(byCount | kShowAll), 0, 90, 9},
      {byPercent, 10, 90, 3},   // 95 % reaches 90 on the third row
      {byPercent, 10, 95, 3},
      {byPercent, 10, 96, 4},
      {byPercent, 10, 0, 1},
      {byPercent, 10, 100, 4},  // 100 % after the fourth row
      {byPercent, 10, 101, 9},  // never reached: every entry
      {byPercent, 10, -1, 9},
  };
  for (const auto& c : cases) {
    ReportInputs inputs = ExampleInputs(view);
    inputs.print = {c.flags, c.countLimit, c.percentLimit};
    EXPECT_EQ(ReportLines(inputs).size() - 8, c.rows)
        << c.flags << " " << c.countLimit << " " << c.percentLimit;
  }
}

TEST(ReportLayout, SizeWidthGrowsWithTheFirstRow) {
  const struct {
    std::uint64_t size;
    std::uint16_t segmentLabel;
    int width;
  } cases[] = {
      {0, kSegmentPercent, 8},
      {524288, kSegmentPercent, 8},                      // less than one divisor's worth
      {99ull * 1048576, kSegmentPercent, 8},             // v = 99: d = 3
      {900000ull * 1048576, kSegmentMegabytes, 8},       // 9 * 10^5 bounds v: d = 6
      {900001ull * 1048576, kSegmentMegabytes, 9},
      {3145728ull * 1024, kSegmentKilobytes, 9},         // v = 3145728: d = 7
      {9000000ull * 1024, kSegmentKilobytes, 9},
      {9000001ull * 1024, kSegmentKilobytes, 10},
      {UINT64_MAX, kSegmentKilobytes, 21},               // v = 2^54: d = 17, and ">="
      {UINT64_MAX - 4096, kSegmentKilobytes, 19},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SizeWidth(c.size, ReportUnitFor(c.segmentLabel)), c.width) << c.size;
}

TEST(ReportLayout, WideFirstRowWidensEveryRow) {
  UsageView view;
  test::BuildMainView(view, {1024}, {{"huge", 3145728ull * 1024, "disk.img", 3145728ull * 1024}});
  ReportInputs inputs = ExampleInputs(view);
  inputs.labels.segmentLabel = kSegmentKilobytes;
  const std::vector<std::string> rows = {
      "3145728.0K (100.0%) huge           disk.img      (3145728.0K)",
      "      1.0K ( 0.0%) /              (none)",
  };
  const std::vector<std::string> lines = ReportLines(inputs);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end()), rows);
}

TEST(ReportLayout, SaturatedSizesReadAsAtLeast) {
  UsageView view;
  test::BuildMainView(view, {0}, {{"sparse", UINT64_MAX}, {"half", (1ull << 63) - 1}});
  ReportInputs inputs = ExampleInputs(view);
  inputs.print.flags &= static_cast<std::uint16_t>(~kFileInTree);
  const std::vector<std::string> lines = ReportLines(inputs);
  EXPECT_EQ(lines[4], "Size of tree: >=18,446,744,073,709,551,615 bytes");
  const std::vector<std::string> rows = {
      ">=17592186044416.0M (100.0%) sparse",
      "   8796093022208.0M (50.0%) half",
      "               0.0K ( 0.0%) /",
  };
  ASSERT_EQ(lines.size(), 8 + rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string row = lines[8 + i];
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, rows[i]);
  }
}

TEST(ReportLayout, UnitSwitchesAtOneMegabyteForSizesAndAboveItForLargestFiles) {
  UsageView view;
  test::BuildMainView(view, {0}, {{"exact", 1048576, "exact.bin", 1048576},
                                  {"below", 1048575, "big.bin", 1048577}});
  ReportInputs inputs = ExampleInputs(view);
  const std::vector<std::string> rows = {
      "     1.0M (50.0%) exact          exact.bin     (1024.0K)",
      "  1024.0K (50.0%) below          big.bin       (1.0M)",
      "     0.0K ( 0.0%) /              (none)",
  };
  const std::vector<std::string> lines = ReportLines(inputs);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end()), rows);
}

TEST(ReportLayout, SingleSelfEntryAndEmptyTree) {
  UsageView view;
  test::BuildMainView(view, {2048, "a.txt", 2048}, {});
  ReportInputs inputs = ExampleInputs(view);
  std::vector<std::string> lines = ReportLines(inputs);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[8], "     2.0K (100.0%) /              a.txt         (2.0K)");

  // 0 bytes in the whole tree: no shares, printed as 0.0 %.
  test::BuildMainView(view, {0}, {{"empty", 0}});
  lines = ReportLines(inputs);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[8], "     0.0K ( 0.0%) /              (none)");
  EXPECT_EQ(lines[9], "     0.0K ( 0.0%) empty          (none)");
}

TEST(ReportLayout, NamesAreShownAsTextAndPaddedByCharacters) {
  UsageView view;
  test::BuildMainView(view, {0}, {{"caf\xc3\xa9", 2048, "\xff.bin", 1024}});
  ReportInputs inputs = ExampleInputs(view);
  inputs.path = "/m\xe9" "dia/";
  const std::vector<std::string> lines = ReportLines(inputs);
  EXPECT_EQ(lines[2], "Report for Path: /m\xef\xbf\xbd" "dia/");
  EXPECT_EQ(lines[8], "     2.0K (100.0%) caf\xc3\xa9           \xef\xbf\xbd.bin         (1.0K)");
}

TEST(ReportLayout, DateTimeTextIsTwentyFourCharacters) {
  const struct {
    std::tm time;
    const char* text;
  } cases[] = {
      {Time(1994, 1, 3, 9, 5, 7, 1), "Mon Jan 03 09:05:07 1994"},
      {Time(2026, 12, 31, 23, 59, 59, 4), "Thu Dec 31 23:59:59 2026"},
      {Time(2000, 2, 29, 0, 0, 0, 2), "Tue Feb 29 00:00:00 2000"},
      {Time(2024, 6, 9, 12, 30, 0, 0), "Sun Jun 09 12:30:00 2024"},
      {Time(2024, 6, 15, 12, 30, 0, 6), "Sat Jun 15 12:30:00 2024"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeText(c.time), c.text);
    EXPECT_EQ(DateTimeText(c.time).size(), 24u);
  }
}

TEST(ReportLayout, DrawnOneLinePerCallAtLineHeightSteps) {
  UsageView view;
  BuildExample(view);
  ReportInputs inputs = ExampleInputs(view);
  RecordingCanvas canvas(7, 13);
  DrawReport(canvas, 20, inputs, {10000, 10000});
  const std::vector<std::string> lines = ReportLines(inputs);
  std::vector<RecordedText> expected;
  for (std::size_t n = 0; n < lines.size(); ++n)
    if (!lines[n].empty())
      expected.push_back({{0, static_cast<int>(n) * 20}, TextAlign::LeftTop, lines[n], std::nullopt});
  EXPECT_EQ(canvas.Texts(), expected);
  EXPECT_EQ(canvas.Calls().size(), 11u);
  EXPECT_EQ(ReportText(inputs).substr(0, 49), "Sorvane Disk Report at Mon Jan 03 09:05:07 1994\n\n");
}

TEST(ReportLayout, PageKeepsOnlyTheLinesThatFitInsideIt) {
  UsageView view;
  test::BuildMainView(view, {4096}, test::EqualChildren(150, 1048576));
  ReportInputs inputs = ExampleInputs(view);
  inputs.print.flags |= kShowAll;
  const std::vector<std::string> lines = ReportLines(inputs);
  ASSERT_EQ(lines.size(), 8u + 151u);

  RecordingCanvas canvas(7, 13);
  // Room for 20 lines and most of a 21st, and 30 columns.
  DrawReport(canvas, 20, inputs, {7 * 30 + 6, 20 * 20 + 19});
  const std::vector<RecordedText> texts = canvas.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().at.y, 19 * 20);
  for (const RecordedText& text : texts) {
    const std::size_t line = static_cast<std::size_t>(text.at.y / 20);
    EXPECT_EQ(text.text, CutToWidth(lines[line], 30)) << "line " << line;
    EXPECT_LE(canvas.TextWidth(text.text), 7 * 30 + 6);
  }

  RecordingCanvas tooLow(7, 13);
  DrawReport(tooLow, 20, inputs, {1000, 19});
  EXPECT_TRUE(tooLow.Calls().empty());
}

TEST(ReportLayout, WideAndCombiningNamesKeepTheColumns) {
  // Each name is 8 columns wide: four CJK characters; "cafe" with a combining accent and
  // "bars"; a full-width "AB" and four letters; eight letters.
  const std::string names[] = {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x96\x87", "cafe\xcc\x81" "bars",
                               "\xef\xbc\xa1\xef\xbc\xa2" "abcd", "plain123"};
  std::vector<test::ChildEntry> children;
  for (const std::string& name : names) children.push_back({name, 2097152, name + ".bin", 2097152});
  UsageView view;
  test::BuildMainView(view, {0}, children);
  const std::vector<std::string> rows = Rows(ReportLines(ExampleInputs(view)));
  ASSERT_EQ(rows.size(), 2u + 5u);
  // "     2.0M (25.0%) " 18, the name in 13, "  ", the largest file in 13, " (2.0M)".
  for (std::size_t i = 2; i < 6; ++i) {
    EXPECT_EQ(DisplayWidth(rows[i].substr(0, rows[i].rfind(" ("))), 18u + 13u + 2u + 13u) << rows[i];
    EXPECT_EQ(DisplayWidth(rows[i]), 18u + 13u + 2u + 13u + 7u) << rows[i];
  }
}

}  // namespace
}  // namespace sorvane
