// The Largest Files and File Types windows' texts, from hand-made trees and kept files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "chart/largest_files_text.h"
#include "chart/pie_chart.h"
#include "chart/recording_canvas.h"
#include "chart/type_text.h"
#include "chart/types_view.h"
#include "usage/tree/alloc_node.h"
#include "usage/tree/size_order.h"

namespace sorvane {
namespace {

// /  holding  top.bin, "Music"/ (shown lowered as "music", listed as "Music") holding
// "Live"/ and "\xff"/ (a name that is not UTF-8).
class KeptTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root = AllocNode();
    root->name = kRootName;
    music = Dir(*root, "music", "Music");
    live = Dir(*music, "live", "Live");
    odd = Dir(*root, "\xff", "");
    view.root = view.shown = view.self = root;
  }
  static DirNode* Dir(DirNode& parent, const std::string& name, const std::string& fsName) {
    DirNode* d = AllocNode();
    d->name = name;
    if (!fsName.empty() && fsName != name) d->fsName = std::string_view(fsName);
    AppendChild(parent, *d);
    return d;
  }
  void Keep(DirNode* parent, const std::string& name, std::uint64_t bytes, std::int64_t mtime = 0) {
    kept.Offer(KeptFile{parent, name, bytes, mtime, order++});
  }
  static std::vector<std::string> Column(const std::vector<LargestFileRow>& rows, std::string LargestFileRow::*field) {
    std::vector<std::string> texts;
    for (const LargestFileRow& row : rows) texts.push_back(row.*field);
    return texts;
  }

  UsageView view;
  DirNode* root = nullptr;
  DirNode* music = nullptr;
  DirNode* live = nullptr;
  DirNode* odd = nullptr;
  KeptFiles kept;
  std::uint64_t order = 0;
  LabelSettings labels;
};

TEST_F(KeptTree, RowsNameEachFileAndItsFolderBelowTheDirectoryOnDisplay) {
  Keep(root, "top.bin", 500);
  Keep(music, "Song.MP3", 4000);
  Keep(live, "Gig.flac", 9000);
  Keep(odd, "x\xfe.bin", 700);
  Keep(live, "b.flac", 4000);  // as large as Song.MP3, listed later

  const std::vector<LargestFileRow> all = LargestFileRows(kept, *root, labels);
  EXPECT_EQ(Column(all, &LargestFileRow::name),
            (std::vector<std::string>{"Gig.flac", "Song.MP3", "b.flac", "x\xfe.bin", "top.bin"}));
  // The folder's bytes reach it on disk; its text is as shown, and valid UTF-8.
  EXPECT_EQ(Column(all, &LargestFileRow::folder),
            (std::vector<std::string>{"Music/Live/", "Music/", "Music/Live/", "\xff/", ""}));
  EXPECT_EQ(Column(all, &LargestFileRow::shownFolder),
            (std::vector<std::string>{"music/live", "music", "music/live", "\uFFFD", "."}));
  EXPECT_EQ(all[3].shownName, "x\uFFFD.bin");
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].rank, i);

  // Below "Music": its own files stand in ".", and nothing from outside it.
  const std::vector<LargestFileRow> below = LargestFileRows(kept, *music, labels);
  EXPECT_EQ(Column(below, &LargestFileRow::name), (std::vector<std::string>{"Gig.flac", "Song.MP3", "b.flac"}));
  EXPECT_EQ(Column(below, &LargestFileRow::folder), (std::vector<std::string>{"Live/", "", "Live/"}));
  EXPECT_EQ(Column(below, &LargestFileRow::shownFolder), (std::vector<std::string>{"live", ".", "live"}));

  // Lower case lowers the names shown, never the bytes.
  labels.flags |= kLowerCase;
  const std::vector<LargestFileRow> lowered = LargestFileRows(kept, *music, labels);
  EXPECT_EQ(lowered[1].shownName, "song.mp3");
  EXPECT_EQ(lowered[1].name, "Song.MP3");
}

TEST_F(KeptTree, ATypeLimitsTheRowsToItsExtensionWhateverItsCase) {
  Keep(root, "a.MP3", 300);
  Keep(music, "b.mp3", 200);
  Keep(music, ".bashrc", 100);
  Keep(live, "notes", 50);
  Keep(live, "c.tar.gz", 900);
  const struct {
    std::string extension;
    std::vector<std::string> names;
  } cases[] = {
      {"mp3", {"a.MP3", "b.mp3"}},
      {"", {".bashrc", "notes"}},
      {"gz", {"c.tar.gz"}},
      {"tar", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Column(LargestFileRows(kept, *root, labels, c.extension), &LargestFileRow::name), c.names) << c.extension;
}

TEST(SortLargestRows, EachColumnBothWaysWithTiesLargestFirst) {
  // rank is the order largest first.
  std::vector<LargestFileRow> rows = {
      {"a", "", "b.txt", "x", 900, 30, 0},
      {"b", "", "a.txt", "y", 500, 10, 1},
      {"c", "", "C.txt", "x", 500, 30, 2},  // between b.txt and d.txt, whatever its case
      {"d", "", "a.txt", ".", 100, 20, 3},
      {"e", "", "d.txt", "X", 50, 40, 4},
  };
  const struct {
    LargestColumn column;
    bool descending;
    std::vector<std::string> names;  // the rows' listing names, in the order sorted
  } cases[] = {
      {LargestColumn::Size, true, {"a", "b", "c", "d", "e"}},
      {LargestColumn::Size, false, {"e", "d", "b", "c", "a"}},
      {LargestColumn::Name, false, {"b", "d", "a", "c", "e"}},
      {LargestColumn::Name, true, {"e", "c", "a", "b", "d"}},
      // "X" and "x" are level without case; then "X" stands first, as its bytes do.
      {LargestColumn::Folder, false, {"d", "e", "a", "c", "b"}},
      {LargestColumn::Folder, true, {"b", "a", "c", "e", "d"}},
      {LargestColumn::Modified, false, {"b", "d", "a", "c", "e"}},
      {LargestColumn::Modified, true, {"e", "a", "c", "d", "b"}},
  };
  for (const auto& c : cases) {
    SortLargestRows(rows, c.column, c.descending);
    std::vector<std::string> names;
    for (const LargestFileRow& row : rows) names.push_back(row.name);
    EXPECT_EQ(names, c.names) << static_cast<int>(c.column) << (c.descending ? " descending" : " ascending");
  }
}

TEST(LargestSummary, CountsBytesTypeAndTheFloorInTheStatusLinesUnit) {
  const struct {
    LargestSummaryFacts facts;
    const char* text;
  } cases[] = {
      {{3, 1536, 0, std::nullopt, kSpaceBytes}, "3 files, 1,536 bytes in all."},
      {{1, 1536, 0, std::nullopt, kSpaceKilobytes}, "1 file, 1.50K in all."},
      {{0, 0, 0, std::nullopt, kSpaceBytes}, "0 files, 0 bytes in all."},
      {{12345, 3 * 1048576, 1048576, std::nullopt, kSpaceMegabytes},
       "12,345 files, 3.00M in all. Files smaller than 1.00M were not kept."},
      {{2, 4096, 0, std::string("pdf"), kSpaceBytes}, "Type .pdf: 2 files, 4,096 bytes in all."},
      {{2, 4096, 512, std::string(""), kSpaceMegabytes},
       "Type (none): 2 files, 4.00K in all. Files smaller than 0.50K were not kept."},
      {{20000, 81920000, 1, std::nullopt, kSpaceBytes}, "20,000 files, 81,920,000 bytes in all. Empty files were not kept."},
  };
  for (const auto& c : cases) EXPECT_EQ(LargestSummary(c.facts), c.text);
}

TEST_F(KeptTree, TheFloorNoticeAppearsOnceTheCapIsReached) {
  KeptFiles small(3);
  for (std::uint64_t bytes : {100, 200, 300}) small.Offer(KeptFile{live, "f" + std::to_string(bytes), bytes, 0, order++});
  EXPECT_EQ(small.Floor(), 0u);
  small.Offer(KeptFile{live, "f400", 400, 0, order++});  // one past the cap: the smallest goes
  ASSERT_GT(small.Floor(), 100u);
  const std::vector<LargestFileRow> rows = LargestFileRows(small, *root, labels);
  EXPECT_EQ(rows.size(), 3u);
  LargestSummaryFacts facts{rows.size(), 900, small.Floor(), std::nullopt, kSpaceBytes};
  EXPECT_EQ(LargestSummary(facts),
            "3 files, 900 bytes in all. Files smaller than " + std::to_string(small.Floor()) + " bytes were not kept.");
}

TEST(ModifiedText, LocalDateAndMinute) {
  const char* before = std::getenv("TZ");
  const std::string saved = before ? before : "";
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(ModifiedText(0), "1970-01-01 00:00");
  EXPECT_EQ(ModifiedText(1797155940), "2026-12-13 09:59");
  EXPECT_EQ(ModifiedText(-60), "1969-12-31 23:59");
  if (before) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(TypeTexts, NameToolTipAndSummary) {
  EXPECT_EQ(TypeName("pdf"), ".pdf");
  EXPECT_EQ(TypeName(""), "(none)");
  EXPECT_EQ(TypeName("\xff"), ".\uFFFD");
  const TypeRow pdf{"pdf", {3, 1536}};
  EXPECT_EQ(TypeToolTip(pdf, 6144, kSpaceBytes), ".pdf\n3 files\n1,536 bytes\n25.0% of 6,144 bytes");
  EXPECT_EQ(TypeToolTip(pdf, 6144, kSpaceKilobytes), ".pdf\n3 files\n1,536 bytes (1.50K)\n25.0% of 6,144 bytes");
  EXPECT_EQ(TypeToolTip({"", {1, 0}}, 0, kSpaceMegabytes), "(none)\n1 file\n0 bytes (0.00K)");
  EXPECT_EQ(TypesSummary(1, {1, 2 * 1048576}, kSpaceMegabytes), "1 type, 1 file, 2.00M in all.");
  EXPECT_EQ(TypesSummary(4, {1234, 1536}, kSpaceBytes), "4 types, 1,234 files, 1,536 bytes in all.");
}

TEST(TypesView, ThePieOfTheTypesIsTheirBytesLargestFirst) {
  TypeTotals totals;
  totals.Add("a.pdf", 4000);
  totals.Add("b.PDF", 2000);
  totals.Add("README", 1000);
  totals.Add("c.txt", 3000);
  totals.Add("empty.log", 0);
  TypesView types;
  types.Fill(totals);
  const UsageView& view = types.View();
  ASSERT_NE(view.shown, nullptr);
  EXPECT_EQ(view.shown->treeBytes, 10000u);
  EXPECT_EQ(types.Total().files, 5u);
  ASSERT_EQ(view.shown->order.size(), 4u);
  std::vector<std::string> names;
  for (int p = 0; p < 4; ++p) names.push_back(types.RowAt(p)->extension);
  EXPECT_EQ(names, (std::vector<std::string>{"pdf", "txt", "", "log"}));
  EXPECT_EQ(types.RowAt(0)->count.files, 2u);
  EXPECT_EQ(types.RowAt(4), nullptr);

  // Drawn by the main window's routines: a slice per type with a share, the empty type last
  // and undrawn, and the legend's codes in the same order.
  RecordingCanvas canvas(7, 14);
  RecordingLegend legend;
  PieGeometry geometry;
  LabelSettings labels;
  DrawPie(canvas, &legend, PieArea{0, 0, 300, 300}, false, view, labels, geometry);
  EXPECT_EQ(canvas.Pies().size(), 3u);
  EXPECT_EQ(legend.codes, (std::vector<std::int32_t>{0, 1, 2, UndrawnCode(3)}));
  EXPECT_GT(geometry.radius, 0);
}

}  // namespace
}  // namespace sorvane
