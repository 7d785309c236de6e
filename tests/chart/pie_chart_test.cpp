#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chart/palette.h"
#include "chart/pie_chart.h"
#include "chart/recording_canvas.h"
#include "chart/test_views.h"

namespace sorvane {
namespace {

// A font 8 units wide and 16 high, and the main window's pie area of a 500 x 348 client.
constexpr int kCharWidth = 8;
constexpr int kLineHeight = 16;
constexpr PieArea kArea{100, 0, 500, 300};

LabelSettings Labels(std::uint16_t flags, std::uint16_t segmentLabel) {
  LabelSettings labels = kDefaultLabelSettings;
  labels.flags = flags;
  labels.segmentLabel = segmentLabel;
  return labels;
}

struct Drawn {
  RecordingCanvas canvas{kCharWidth, kLineHeight};
  RecordingLegend legend;
  PieGeometry geometry;
};

void Draw(Drawn& drawn, const UsageView& view, const LabelSettings& labels,
          bool navigationItems = false, PieArea area = kArea) {
  DrawPie(drawn.canvas, &drawn.legend, area, navigationItems, view, labels, drawn.geometry);
}

std::vector<std::int32_t> Range(std::int32_t first, std::int32_t last) {
  std::vector<std::int32_t> codes;
  for (std::int32_t c = first; c <= last; ++c) codes.push_back(c);
  return codes;
}

TEST(PieLayout, MarginsRadiusAndBoxFollowTheLabels) {
  UsageView view;
  test::BuildMainView(view, {100}, {});
  const PieArea area{100, 0, 450, 300};
  const struct {
    std::uint16_t flags;
    std::uint16_t segmentLabel;
    CanvasRect box;
    PieGeometry geometry;
  } cases[] = {
      // Unlabelled: 5 from the left, and still a line plus 5 free above and below.
      {0, kSegmentKilobytes, {105, 21, 363, 279}, {129, 234, 150}},
      {kLabelPie, kSegmentPercent, {137, 21, 395, 279}, {129, 266, 150}},
      {kLabelPie, kSegmentKilobytes, {177, 21, 385, 229}, {104, 281, 125}},
      {kLabelPie, kSegmentMegabytes, {153, 21, 401, 269}, {124, 277, 145}},
  };
  for (const auto& c : cases) {
    const PiePlan plan = PlanPie(view, area, kCharWidth, kLineHeight, Labels(c.flags, c.segmentLabel));
    EXPECT_EQ(plan.box, c.box) << c.flags << " " << c.segmentLabel;
    EXPECT_EQ(plan.geometry, c.geometry) << c.flags << " " << c.segmentLabel;
  }
}

TEST(PieLayout, TooSmallAnAreaGivesARadiusTruncatedTowardZero) {
  UsageView view;
  test::BuildMainView(view, {100}, {});
  Drawn drawn;
  // Height 39 leaves 39 - 2 * 16 - 10 = -3 for the circle: radius -1, not -2.
  Draw(drawn, view, Labels(0, kSegmentPercent), false, {0, 0, 40, 39});
  EXPECT_EQ(drawn.geometry, (PieGeometry{-1, 4, 20}));
  // Nothing is drawn, but the legend lists the slice as drawn, as in a larger window.
  EXPECT_TRUE(drawn.canvas.Calls().empty());
  EXPECT_EQ(drawn.legend.codes, std::vector<std::int32_t>{0});
}

// The only entry with bytes is one subdirectory: its slice closes the circle but for a
// wedge of 0.02 rad, and the empty self entry gets no slice.
TEST(DrawPie, OneSliceClosesTheCircle) {
  UsageView view;
  test::BuildMainView(view, {0}, {{"big", 10000}});

  // The outputs must be in place when the first slice is drawn.
  struct WatchingCanvas : RecordingCanvas {
    using RecordingCanvas::RecordingCanvas;
    const PieGeometry* watched = nullptr;
    std::vector<PieGeometry> seen;
    void DrawPieSlice(const CanvasRect& box, CanvasPoint from, CanvasPoint to, Rgb fill) override {
      seen.push_back(*watched);
      RecordingCanvas::DrawPieSlice(box, from, to, fill);
    }
  } canvas(kCharWidth, kLineHeight);
  PieGeometry geometry{-7, -7, -7};
  canvas.watched = &geometry;
  RecordingLegend legend;
  DrawPie(canvas, &legend, kArea, false, view, Labels(kLabelPie, kSegmentPercent), geometry);

  const PieGeometry expected{129, 266, 150};
  EXPECT_EQ(geometry, expected);
  EXPECT_EQ(canvas.seen, std::vector<PieGeometry>{expected});
  const std::vector<RecordedCall> calls = {
      RecordedPie{{137, 21, 395, 279}, {395, 150}, {394, 152}, kPalette[0]},
      RecordedText{{138, 159}, TextAlign::RightTop, "100%", std::nullopt},
  };
  EXPECT_EQ(canvas.Calls(), calls);
  EXPECT_EQ(legend.codes, (std::vector<std::int32_t>{0, -4}));
}

TEST(DrawPie, SlicesShareTheirBoundariesAndLabelsSitOutsideByQuadrant) {
  UsageView view;
  test::BuildMainView(view, {500}, {{"a", 6000}, {"b", 2000}, {"c", 1500}});
  Drawn drawn;
  Draw(drawn, view, Labels(kLabelPie, kSegmentPercent));
  const CanvasRect box{137, 21, 395, 279};
  const std::vector<RecordedCall> calls = {
      RecordedPie{box, {395, 150}, {166, 230}, kPalette[0]},
      RecordedText{{218, 31}, TextAlign::RightBottom, "60%", std::nullopt},
      RecordedPie{box, {166, 230}, {311, 270}, kPalette[1]},
      RecordedText{{236, 275}, TextAlign::RightTop, "20%", std::nullopt},
      RecordedPie{box, {311, 270}, {390, 183}, kPalette[2]},
      RecordedText{{363, 234}, TextAlign::LeftTop, "15%", std::nullopt},
      RecordedPie{box, {390, 183}, {394, 152}, kPalette[3]},
      RecordedText{{394, 160}, TextAlign::LeftTop, " 5%", std::nullopt},
  };
  EXPECT_EQ(drawn.canvas.Calls(), calls);
  EXPECT_EQ(drawn.legend.codes, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST(DrawPie, UnlabelledPieDrawsNoText) {
  UsageView view;
  test::BuildMainView(view, {500}, {{"a", 6000}, {"b", 2000}, {"c", 1500}});
  Drawn drawn;
  Draw(drawn, view, Labels(0, kSegmentPercent));
  EXPECT_EQ(drawn.canvas.Pies().size(), 4u);
  EXPECT_TRUE(drawn.canvas.Texts().empty());
  EXPECT_EQ(drawn.canvas.Pies()[0].box, (CanvasRect{105, 21, 363, 279}));
}

TEST(DrawPie, ThreeHundredEqualSubdirectoriesGetNoSlice) {
  UsageView view;
  test::BuildMainView(view, {0}, test::EqualChildren(300, 4096));
  Drawn drawn;
  Draw(drawn, view, Labels(kLabelPie, kSegmentPercent), true);
  EXPECT_TRUE(drawn.canvas.Calls().empty());
  std::vector<std::int32_t> codes = {-1, -2};
  for (std::int32_t p = 0; p < 301; ++p) codes.push_back(-3 - p);
  EXPECT_EQ(drawn.legend.codes, codes);
}

// Once a slice ends beyond 6.1331852 the rest, together less than 0.15 rad, get no slice.
TEST(DrawPie, RemaindersAfterTheStopAngleGetNoSlice) {
  UsageView view;
  test::BuildMainView(view, {0}, {{"a", 9700}, {"b", 100}, {"c", 100}, {"d", 100}});
  Drawn drawn;
  Draw(drawn, view, Labels(kLabelPie, kSegmentPercent), true);
  const std::vector<RecordedPie> pies = drawn.canvas.Pies();
  ASSERT_EQ(pies.size(), 2u);
  EXPECT_EQ(pies[1].from, (CanvasPoint{393, 167}));
  EXPECT_EQ(pies[1].to, (CanvasPoint{394, 159}));
  EXPECT_EQ(drawn.legend.codes, (std::vector<std::int32_t>{-1, -2, 0, 1, -5, -6, -7}));
}

TEST(DrawPie, SmallestDrawnShareIsInclusive) {
  UsageView view;
  // 49 of 10,000 is exactly the 0.0049 limit: drawn. 48 is below it: that one and every
  // later entry stay undrawn, although they would still fit in the circle.
  std::vector<test::ChildEntry> children = {{"a", 9000}, {"b", 49}, {"c", 48}};
  for (int i = 0; i < 19; ++i) children.push_back({"s" + std::to_string(i), 47});
  children.push_back({"t", 10});
  test::BuildMainView(view, {0}, children);
  Drawn drawn;
  Draw(drawn, view, Labels(kLabelPie, kSegmentPercent));
  ASSERT_EQ(drawn.canvas.Pies().size(), 2u);
  std::vector<std::int32_t> codes = {0, 1};
  for (std::int32_t p = 2; p < 24; ++p) codes.push_back(-3 - p);
  EXPECT_EQ(drawn.legend.codes, codes);
  ASSERT_EQ(drawn.canvas.Texts().size(), 2u);
  EXPECT_EQ(drawn.canvas.Texts()[1].text, " 0%");
}

// A tree of 0 bytes has nothing to share out: no slice and no label, every entry in the
// legend without one, and the tree keeps its zeros.
TEST(DrawPie, AllZeroDirectoryDrawsNoSliceAndKeepsItsSizes) {
  UsageView view;
  test::BuildMainView(view, {0}, test::EqualChildren(4, 0));
  Drawn drawn;
  Draw(drawn, view, Labels(kLabelPie, kSegmentPercent), true);
  EXPECT_TRUE(drawn.canvas.Calls().empty());
  EXPECT_EQ(drawn.legend.codes, (std::vector<std::int32_t>{-1, -2, UndrawnCode(0), UndrawnCode(1), UndrawnCode(2),
                                                           UndrawnCode(3), UndrawnCode(4)}));
  EXPECT_EQ(view.root->treeBytes, 0u);
  for (const DirNode* child = view.root->firstChild; child != nullptr; child = child->next)
    EXPECT_EQ(child->treeBytes, 0u);

  // The self entry alone, of 0 bytes (an empty directory): no full slice either.
  UsageView empty;
  test::BuildMainView(empty, {0}, {});
  Drawn alone;
  Draw(alone, empty, Labels(kLabelPie, kSegmentPercent), false);
  EXPECT_TRUE(alone.canvas.Pies().empty());
  EXPECT_EQ(alone.legend.codes, std::vector<std::int32_t>{UndrawnCode(0)});
}

TEST(DrawPie, LabelTextsInTheThreeUnits) {
  const struct {
    std::uint16_t segmentLabel;
    double share;
    std::uint64_t size;
    const char* text;
  } cases[] = {
      {kSegmentPercent, 0.25, 0, "25%"},
      {kSegmentPercent, 0.05, 0, " 5%"},
      {kSegmentPercent, 0.0049, 0, " 0%"},
      {kSegmentPercent, 1.0, 0, "100%"},
      {kSegmentKilobytes, 0, 1536, "1.5 K"},
      {kSegmentKilobytes, 0, 0, "0.0 K"},
      {kSegmentKilobytes, 0, 123456789, "120563.3K"},
      {kSegmentMegabytes, 0, 1536, "1.5 K"},
      {kSegmentMegabytes, 0, 1048575, "1024.0K"},
      {kSegmentMegabytes, 0, 1048576, "1.0M"},
      {kSegmentMegabytes, 0, 123456789, "117.7M"},
      {kSegmentKilobytes, 0, UINT64_MAX, "18014398509481984.0K"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SliceLabelText(c.segmentLabel, c.share, c.size), c.text) << c.segmentLabel << " " << c.size;
}

TEST(DrawPie, KilobyteLabelsUseTheEntrySizeAndTheSelfEntryItsOwnFiles) {
  UsageView view;
  test::BuildMainView(view, {1536}, {{"a", 4608}});
  Drawn drawn;
  Draw(drawn, view, Labels(kLabelPie, kSegmentKilobytes));
  const std::vector<RecordedText> texts = drawn.canvas.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "4.5 K");
  EXPECT_EQ(texts[1].text, "1.5 K");
}

// Thin slices between 6 and 3 o'clock: a label too close to the previous slice's anchor is
// dropped, and the next is measured from the dropped one's anchor.
TEST(DrawPie, CrowdedLabelsInTheLastQuadrantAreSuppressedInChains) {
  UsageView view;
  test::BuildMainView(view, {0}, [] {
    std::vector<test::ChildEntry> children = {{"big", 7500}};
    for (int i = 0; i < 25; ++i) children.push_back({"s" + std::to_string(i), 100});
    return children;
  }());
  Drawn drawn;
  Draw(drawn, view, Labels(kLabelPie, kSegmentPercent));
  ASSERT_EQ(drawn.canvas.Pies().size(), 24u);
  std::vector<CanvasPoint> labelled;
  for (const RecordedText& text : drawn.canvas.Texts()) labelled.push_back(text.at);
  // Slices 0 to 5 and 8 are labelled. Slice 7's anchor is 14 units right of slice 5's,
  // but only 7 from slice 6's, which was itself dropped.
  const std::vector<CanvasPoint> expected = {{169, 66},  {279, 278}, {287, 277}, {295, 275},
                                             {303, 273}, {311, 270}, {333, 260}};
  EXPECT_EQ(labelled, expected);
  std::vector<std::int32_t> codes = Range(0, 23);
  for (std::int32_t p = 24; p < 27; ++p) codes.push_back(-3 - p);
  EXPECT_EQ(drawn.legend.codes, codes);
}

TEST(DrawPie, LegendIsRefilledOnlyWhenGiven) {
  UsageView view;
  test::BuildMainView(view, {100}, {{"a", 300}});
  RecordingCanvas canvas(kCharWidth, kLineHeight);
  PieGeometry geometry;
  RecordingLegend legend;
  legend.codes = {42};
  DrawPie(canvas, &legend, kArea, true, view, kDefaultLabelSettings, geometry);
  EXPECT_EQ(legend.codes, (std::vector<std::int32_t>{-1, -2, 0, 1}));
  EXPECT_EQ(legend.clears, 1);
  EXPECT_FALSE(legend.suspended);

  DrawPie(canvas, nullptr, kArea, true, view, kDefaultLabelSettings, geometry);
  EXPECT_EQ(legend.clears, 1);
  EXPECT_EQ(canvas.Pies().size(), 4u);
}

TEST(DrawPie, PaletteRepeatsEveryTwentyFourSlices) {
  UsageView view;
  test::BuildMainView(view, {0}, test::EqualChildren(30, 100));
  Drawn drawn;
  Draw(drawn, view, Labels(0, kSegmentPercent));
  const std::vector<RecordedPie> pies = drawn.canvas.Pies();
  ASSERT_EQ(pies.size(), 30u);
  EXPECT_EQ(pies[0].fill, (Rgb{255, 0, 0}));
  EXPECT_EQ(pies[23].fill, (Rgb{64, 0, 64}));
  EXPECT_EQ(pies[24].fill, pies[0].fill);
  EXPECT_EQ(pies[29].fill, pies[5].fill);
}

TEST(DrawPie, EmptyOrderIndexDrawsNothing) {
  UsageView view;
  DirNode* root = AllocNode();
  root->name = kRootName;
  view.root = view.self = view.shown = root;  // files view of a directory without files
  Drawn drawn;
  Draw(drawn, view, Labels(kLabelPie, kSegmentPercent));
  EXPECT_TRUE(drawn.canvas.Calls().empty());
  EXPECT_TRUE(drawn.legend.codes.empty());
}

// The slices drawn in SlicesShareTheirBoundariesAndLabelsSitOutsideByQuadrant, boxed: a
// box reaches the circle's box only where its arc crosses an axis.
TEST(SliceBounds, CentreRadialEndsAndTheAxesTheArcCrosses) {
  UsageView view;
  test::BuildMainView(view, {500}, {{"a", 6000}, {"b", 2000}, {"c", 1500}});
  const PiePlan plan = PlanPie(view, kArea, kCharWidth, kLineHeight, Labels(kLabelPie, kSegmentPercent));
  ASSERT_EQ(plan.slices.size(), 4u);
  const CanvasRect expected[] = {
      {137, 21, 395, 231},   // a: 3 o'clock round past 12 and 9 to (166, 230)
      {166, 150, 312, 279},  // b: (166, 230) past 6 o'clock to (311, 270)
      {266, 150, 391, 271},  // c: crosses no axis
      {266, 150, 395, 184},  // the files, a sliver just under 3 o'clock
  };
  for (std::size_t i = 0; i < plan.slices.size(); ++i) {
    const PieSlice& s = plan.slices[i];
    const CanvasRect box = SliceBounds(plan.geometry, s.startAngle, s.endAngle);
    EXPECT_EQ(box, expected[i]) << "slice " << i;
    // The drawn radials' ends lie inside (right and bottom are exclusive, and clipped to
    // the circle's box).
    for (CanvasPoint p : {s.from, s.to}) {
      EXPECT_TRUE(p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y < box.bottom) << "slice " << i;
    }
  }

  test::BuildMainView(view, {0}, {{"big", 10000}});
  const PiePlan whole = PlanPie(view, kArea, kCharWidth, kLineHeight, Labels(kLabelPie, kSegmentPercent));
  ASSERT_EQ(whole.slices.size(), 1u);
  EXPECT_EQ(SliceBounds(whole.geometry, whole.slices[0].startAngle, whole.slices[0].endAngle), whole.box);
  EXPECT_EQ(SliceBounds(PieGeometry{0, 266, 150}, 0, 1), CanvasRect{});
}

}  // namespace
}  // namespace sorvane
