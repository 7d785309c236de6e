// What a scan keeps of its files: the largest files above a rising floor and the totals per
// extension, checked against find on real trees, at one thread and many.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "scan_helpers.h"
#include "support/temp_tree.h"
#include "usage/scan/file_census.h"

namespace sorvane {
namespace {

TEST(FileTypes, TheExtensionIsWhatFollowsTheLastDotLowered) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"report.PDF", "pdf"},      {"archive.tar.gz", "gz"}, {"noext", ""},
      {".bashrc", ""},            {"..hidden", "hidden"},   {"trailing.", ""},
      {"a.b.", ""},               {"Ünïcode.ÄPFEL", "äpfel"}, {"bad.\xff" "AB", "\xff" "ab"},
      {".", ""},                  {"x.Tar.GZ", "gz"},
  };
  for (const auto& [name, extension] : cases) EXPECT_EQ(ExtensionOf(name), extension) << name;

  TypeTotals totals;
  totals.Add("a.TXT", 10);
  totals.Add("b.txt", 20);
  totals.Add(".profile", 5);
  totals.Add("c.gz", 100);
  const std::vector<TypeRow> rows = totals.Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].extension, "gz");
  EXPECT_EQ(rows[1].extension, "txt");
  EXPECT_EQ(rows[1].count.files, 2u);
  EXPECT_EQ(rows[1].count.bytes, 30u);
  EXPECT_EQ(rows[2].extension, "");
  totals.Remove("B.TXT", 20);
  EXPECT_EQ(totals.Of("txt").files, 1u);
  EXPECT_EQ(totals.Of("txt").bytes, 10u);
}

// Sizes offered in turn, the cap, keepAtLeast, and what must be kept after.
TEST(KeptFiles, TheFloorRisesPastWholeSizesAndHoldsForKeepAtLeast) {
  struct Case {
    std::vector<std::uint64_t> offered;
    std::size_t cap, keepAtLeast;
    std::vector<std::uint64_t> kept;  // sorted largest first
    std::uint64_t floor;
  };
  const std::vector<Case> cases = {
      {{5, 9, 1, 7}, 3, 0, {9, 7, 5}, 2},
      // One more 5 passes the cap: both 5s go, not one of them chosen by chance.
      {{5, 9, 5, 7}, 3, 0, {9, 7}, 6},
      {{4, 4, 4, 4}, 3, 0, {}, 5},
      // Ties kept while fewer than keepAtLeast would remain.
      {{4, 4, 4, 4}, 3, 3, {4, 4, 4, 4}, 4},
      {{4, 4, 4, 4, 9, 8, 7}, 3, 3, {9, 8, 7}, 5},
      {{1, 2, 3, 3, 3}, 2, 2, {3, 3, 3}, 3},
      // Below the floor nothing is taken in.
      {{10, 11, 12, 1, 2}, 2, 0, {12, 11}, 11},
      // Past the cap an eighth of the list goes at once, smallest sizes first.
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 8, 0, {9, 8, 7, 6, 5, 4, 3}, 3},
  };
  for (const Case& c : cases) {
    KeptFiles kept(c.cap, c.keepAtLeast);
    DirNode dir;
    for (std::size_t i = 0; i < c.offered.size(); ++i)
      kept.Offer(KeptFile{&dir, "f" + std::to_string(i), c.offered[i], 0, i});
    std::vector<std::uint64_t> sizes;
    for (const KeptFile* f : kept.Below(dir)) sizes.push_back(f->bytes);
    EXPECT_EQ(sizes, c.kept) << ::testing::PrintToString(c.offered) << " cap " << c.cap;
    EXPECT_EQ(kept.Floor(), c.floor) << ::testing::PrintToString(c.offered);
  }
}

struct FoundFile {
  std::uint64_t bytes;
  std::string path;  // below the top
};

// Every entry that is not a folder, in find's depth-first listing order, each inode once.
std::vector<FoundFile> FindFiles(const std::string& top, bool apparent) {
  const std::string out = test::RunCommand("find " + test::ShellQuote(top) + " -xdev ! -type d -printf '" +
                                           (apparent ? "%s" : "%b") + " %i %P\\0'");
  std::vector<FoundFile> files;
  std::set<std::string> inodes;
  std::istringstream in(out);
  for (std::string record; std::getline(in, record, '\0');) {
    const std::size_t a = record.find(' '), b = record.find(' ', a + 1);
    if (!inodes.insert(record.substr(a + 1, b - a - 1)).second) continue;
    const std::uint64_t n = std::stoull(record.substr(0, a));
    files.push_back({apparent ? n : n * 512, record.substr(b + 1)});
  }
  return files;
}

// Files in several folders, ties across them, hard links, a sparse file, odd names.
void BuildTree(const test::TempTree& tree) {
  tree.WriteFile("a/one.bin", 90000);
  tree.WriteFile("a/b/two.BIN", 40000);
  tree.WriteFile("a/b/c/tie1.txt", 5000);
  tree.WriteFile("a/tie2.txt", 5000);
  tree.WriteFile("tie3.txt", 5000);
  tree.WriteFile("d/tie4", 5000);
  tree.WriteFile("d/.hidden", 700);
  tree.WriteFile("odd\nname.\xff", 12000);
  tree.WriteFile("d/e/archive.tar.GZ", 60000);
  tree.HardLink("a/one.bin", "d/e/one-again.bin");
  tree.WriteSparseFile("disk.img", 1ull << 30);
  for (int i = 0; i < 30; ++i) tree.WriteFile("many/f" + std::to_string(i) + ".log", 1000 + 200 * i);
  // A folder large enough to be stat'ed in runs by several workers, its subfolders listed
  // among its files, every file of one size: ties across the runs and the subtrees.
  for (int i = 0; i < 1500; ++i) tree.WriteFileUnsynced("wide/w" + std::to_string(i), 3000);
  for (int i = 0; i < 6; ++i) tree.WriteFileUnsynced("wide/sub" + std::to_string(i) + "/in", 3000);
  tree.SyncFileSystem();
}

TEST(FileCensus, KeepsEveryFileAboveTheFloorAndCountsEachInodeOnce) {
  test::TempTree tree;
  BuildTree(tree);
  for (const bool apparent : {false, true}) {
    const std::vector<FoundFile> found = FindFiles(tree.Path(), apparent);
    std::uint64_t allBytes = 0;
    for (const FoundFile& f : found) allBytes += f.bytes;
    for (const unsigned threads : {1u, 8u}) {
      for (const std::size_t cap : {std::size_t{7}, kKeptFilesCap}) {
        SCOPED_TRACE(testing::Message() << "apparent " << apparent << ", threads " << threads << ", cap " << cap);
        FileCensus census;
        census.largest = KeptFiles(cap);
        ScanOptions options;
        options.apparentSize = apparent;
        options.threads = threads;
        options.census = &census;
        const auto scanned = test::ScanPath(tree.Path(), options);
        const DirNode& root = scanned->Root();

        const std::uint64_t floor = census.largest.Floor();
        std::vector<std::pair<std::uint64_t, std::string>> expected, got;
        for (const FoundFile& f : found)
          if (f.bytes >= floor) expected.push_back({f.bytes, f.path});
        std::stable_sort(expected.begin(), expected.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
        for (const KeptFile* f : census.largest.Below(root)) got.push_back({f->bytes, PathBelow(*f, root)});
        EXPECT_EQ(got, expected);
        EXPECT_LE(got.size(), cap);
        if (cap == kKeptFilesCap) EXPECT_EQ(floor, 0u);
        else EXPECT_GT(floor, 0u);

        // The types add up to every file's bytes, each inode once.
        EXPECT_EQ(census.types.Total().bytes, allBytes);
        EXPECT_EQ(census.types.Total().files, found.size());
        EXPECT_EQ(census.types.Of("log").files, 30u);
        EXPECT_EQ(census.types.Of("").files, 1508u);
        EXPECT_EQ(census.types.Of("\xff").files, 1u);
        EXPECT_EQ(census.types.Of("gz").files, 1u);
      }
    }
  }
}

}  // namespace
}  // namespace sorvane
