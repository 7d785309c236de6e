// The [Font] section and the measures taken from the chart font.
#include "settings/chart_font_section.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/chart_font_metrics.h"
#include "support/text_files.h"
#include "support/temp_tree.h"

namespace sorvane {
namespace {

using test::ReadText;
using test::TempTree;
using test::WriteText;

TEST(ChartFontSectionTest, SizeTextReadings) {
  const struct {
    const char* text;
    int height;
  } cases[] = {
      {" +12", 12},      {"-17", -17},      {"abc", 0},       {"", 0},
      {"\t-8px", -8},    {"- 5", 0},        {"12.5", 12},     {"99999999", 32767},
      {"-99999999", -32768},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FontHeightFromText(c.text), c.height) << '"' << c.text << '"';
}

ChartLogFont LoadFrom(const std::string& ini, ChartLogFont font = {}) {
  TempTree tree;
  WriteText(tree.Abs("sorvane.ini"), ini);
  LoadChartLogFont(ProfileStore(tree.Abs("sorvane.ini")), font);
  return font;
}

TEST(ChartFontSectionTest, LoadTakesDefaultsOnlyForMissingKeys) {
  const ChartLogFont absent = LoadFrom("[Labels]\nSegmentLabel=P\n");
  EXPECT_EQ(absent.faceName, "System");
  EXPECT_EQ(absent.weight, 400);
  EXPECT_EQ(absent.height, -17);

  const ChartLogFont read = LoadFrom("[font]\nface=DejaVu Sans Mono\nweight=700\nsize= +12\n");
  EXPECT_EQ(read.faceName, "DejaVu Sans Mono");
  EXPECT_EQ(read.weight, 700);
  EXPECT_EQ(read.height, 12);

  EXPECT_EQ(LoadFrom("[Font]\nSize=abc\n").height, 0);
  EXPECT_EQ(LoadFrom("[Font]\nFace=\n").faceName, "");
  // Face is cut at 31 characters, Size at 9 before it is converted.
  EXPECT_EQ(LoadFrom("[Font]\nFace=" + std::string(40, 'F') + "\n").faceName, std::string(31, 'F'));
  EXPECT_EQ(LoadFrom("[Font]\nSize=-1234567890\n").height, -32768);
  EXPECT_EQ(LoadFrom("[Font]\nSize=0000000012\n").height, 1);
}

TEST(ChartFontSectionTest, StyleLastsOnlyForTheRun) {
  TempTree tree;
  ProfileStore store(tree.Abs("sorvane.ini"));
  ChartLogFont chosen;
  chosen.faceName = "DejaVu Serif";
  chosen.weight = 700;
  chosen.height = -15;
  chosen.italic = true;
  chosen.underline = true;
  ASSERT_TRUE(SaveChartFont(store, chosen));
  EXPECT_EQ(ReadText(tree.Abs("sorvane.ini")), "[Font]\nFace=DejaVu Serif\nWeight=700\nSize=-15\n");

  ChartLogFont restarted;
  LoadChartLogFont(store, restarted);
  EXPECT_EQ(restarted.faceName, "DejaVu Serif");
  EXPECT_EQ(restarted.weight, 700);
  EXPECT_EQ(restarted.height, -15);
  EXPECT_FALSE(restarted.italic);
  EXPECT_FALSE(restarted.underline);

  // Loading leaves the fields it does not read alone.
  LoadChartLogFont(store, chosen);
  EXPECT_TRUE(chosen.italic);
}

TEST(ChartFontSectionTest, CapitalWidthByPitch) {
  EXPECT_EQ(CapitalWidth(7, true), 10);
  EXPECT_EQ(CapitalWidth(7, false), 7);
  EXPECT_EQ(CapitalWidth(8, true), 12);
  EXPECT_EQ(CapitalWidth(0, true), 0);
}

}  // namespace
}  // namespace sorvane
