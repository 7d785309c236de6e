// sorvane --report and --pdf, run as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "gui/pdf_text.h"
#include "support/text_files.h"
#include "support/temp_tree.h"

namespace sorvane {
namespace {

using test::Lines;

class ReportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFile("data/videos/film.mkv", 3 * 1024 * 1024);
    tree.WriteFile("data/music/song.ogg", 512 * 1024);
    tree.WriteFile("data/notes.txt", 8192);
    tree.MakeDir("config");
  }
  std::string Run(const std::string& args, int* status) {
    return test::RunCommand("XDG_CONFIG_HOME=" + test::ShellQuote(tree.Abs("config")) + " QT_QPA_PLATFORM=offscreen " +
                                SORVANE_BINARY + " " + args + " 2>/dev/null",
                            status);
  }
  test::TempTree tree;
};

TEST_F(ReportCommandTest, PdfPageReadsAsTheTextReport) {
  int status = -1;
  const std::vector<std::string> text = Lines(Run("--report " + test::ShellQuote(tree.Abs("data")), &status));
  ASSERT_EQ(status, 0);
  ASSERT_GE(text.size(), 10u);
  EXPECT_EQ(text[0].rfind("Sorvane Disk Report at ", 0), 0u);
  EXPECT_EQ(text[2], "Report for Path: " + tree.Abs("data") + "/");
  EXPECT_NE(text[8].find("videos"), std::string::npos);
  EXPECT_NE(text[8].find("film.mkv"), std::string::npos);

  const std::string pdf = tree.Abs("report.pdf");
  Run("--pdf " + test::ShellQuote(pdf) + " " + test::ShellQuote(tree.Abs("data")), &status);
  ASSERT_EQ(status, 0);
  const std::vector<std::string> page = Lines(test::PageText(pdf));
  ASSERT_EQ(page.size(), text.size());
  // Line 0 holds the time and line 3 the free space, both of which may move between runs.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 0 || i == 3) continue;
    EXPECT_EQ(page[i], text[i]) << "line " << i;
  }
}

TEST_F(ReportCommandTest, DashWritesThePdfAndThePictureToStandardOutput) {
  const struct {
    const char* args;
    std::string start;
  } cases[] = {{"--pdf -", "%PDF-"}, {"--screenshot - --size 300x200", "\x89PNG\r\n"}};
  for (const auto& c : cases) {
    int status = -1;
    // Run from the tree's folder, where a file named "-" would show.
    const std::string out =
        test::RunCommand("cd " + test::ShellQuote(tree.Path()) + " && XDG_CONFIG_HOME=" + test::ShellQuote(tree.Abs("config")) +
                             " QT_QPA_PLATFORM=offscreen " + SORVANE_BINARY + " " + c.args + " data 2>/dev/null",
                         &status);
    EXPECT_EQ(status, 0) << c.args;
    EXPECT_EQ(out.substr(0, c.start.size()), c.start) << c.args;
  }
  EXPECT_EQ(test::RunCommand("ls -A " + test::ShellQuote(tree.Path())), "config\ndata\n");
}

TEST_F(ReportCommandTest, PdfStopsAtTheLastRowInsideTheMargins) {
  for (int i = 0; i < 150; ++i) tree.WriteFile("many/d" + std::to_string(i) + "/f", 4096 * (i + 1));
  tree.MakeDir("config/sorvane");
  std::ofstream(tree.Abs("config/sorvane/sorvane.ini")) << "[Labels]\nSegmentLabel=Percent\n[Print]\nShowAll=1\n";
  int status = -1;
  const std::vector<std::string> text = Lines(Run("--report " + test::ShellQuote(tree.Abs("many")), &status));
  ASSERT_EQ(status, 0);
  ASSERT_EQ(text.size(), 8u + 151u);

  const std::string pdf = tree.Abs("long.pdf");
  Run("--pdf " + test::ShellQuote(pdf) + " " + test::ShellQuote(tree.Abs("many")), &status);
  ASSERT_EQ(status, 0);
  // Text extraction finds what the content holds, inside the page or not: only the rows
  // that fit are there.
  const std::vector<std::string> page = Lines(test::PageText(pdf));
  ASSERT_GT(page.size(), 20u);
  ASSERT_LT(page.size(), text.size());
  for (std::size_t i = 4; i < page.size(); ++i) EXPECT_EQ(page[i], text[i]) << "line " << i;
  // A4 is 842 points high, its bottom margin 15 mm.
  const double bottom = 842 - 15 / 25.4 * 72;
  const std::string boxes = test::RunCommand("pdftotext -bbox " + test::ShellQuote(pdf) + " -");
  double lowest = 0;
  for (std::size_t at = boxes.find("yMax=\""); at != std::string::npos; at = boxes.find("yMax=\"", at + 1))
    lowest = std::max(lowest, std::stod(boxes.substr(at + 6)));
  EXPECT_LE(lowest, bottom);
  EXPECT_GT(lowest, bottom - 2 * 14);  // and the page is used down to its last line
}

TEST_F(ReportCommandTest, ASaturatedTotalReadsAsAtLeast) {
  const std::string base = test::MemoryBackedBase();
  if (base.empty()) {
    GTEST_SKIP() << "no tmpfs for files of 8 EiB";
  }
  test::TempTree sparse(base);
  for (const char* file : {"huge/a", "huge/b", "huge/c"}) sparse.WriteSparseFile(file, (1ull << 63) - 1);
  int status = -1;
  const std::vector<std::string> text = Lines(Run("--report --apparent-size " + test::ShellQuote(sparse.Path()), &status));
  ASSERT_EQ(status, 0);
  ASSERT_GE(text.size(), 10u);
  EXPECT_EQ(text[4], "Size of tree: >=18,446,744,073,709,551,615 bytes");
  EXPECT_TRUE(text[8].starts_with(">=17592186044416.0M (100.0%) huge ")) << text[8];
}

TEST_F(ReportCommandTest, BadInputExitsTwo) {
  int status = -1;
  Run("--report " + test::ShellQuote(tree.Abs("missing")), &status);
  EXPECT_EQ(status, 2);
  Run("--report " + test::ShellQuote(tree.Abs("data/notes.txt")), &status);
  EXPECT_EQ(status, 2);
  Run("--pdf " + test::ShellQuote(tree.Abs("no/such/folder/r.pdf")) + " " + test::ShellQuote(tree.Abs("data")), &status);
  EXPECT_EQ(status, 2);
  Run("--pdf", &status);
  EXPECT_EQ(status, 2);
}

// Under LowerCase what is shown is lowered everywhere, the report's path included, while
// the real bytes still reach the directory.
TEST_F(ReportCommandTest, LowerCaseLowersThePathItReports) {
  tree.WriteFile("data/Music/Live/Set.OGG", 4096);
  tree.MakeDir("config/sorvane");
  std::ofstream(tree.Abs("config/sorvane/sorvane.ini")) << "[Labels]\nSegmentLabel=Percentage\nLowerCase=1\n";
  int status = -1;
  const std::string report = Run("--report " + test::ShellQuote(tree.Abs("data/Music")), &status);
  ASSERT_EQ(status, 0);
  std::string lowered = tree.Abs("data/music/");
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_NE(report.find("Report for Path: " + lowered + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("live"), std::string::npos) << report;
}

// Started below the drive's root, the row of the directory's own files carries the
// directory's name (as the shown record would after a move there), never the root's "/".
TEST_F(ReportCommandTest, TheOwnFilesRowIsNamedAfterTheDirectory) {
  tree.WriteFile("data/Music/Live/Set.OGG", 4096);
  tree.WriteFile("data/Music/Cover.JPG", 64 * 1024);
  tree.MakeDir("config/sorvane");
  struct Case {
    std::string dir;
    std::string ini;
    std::string largestFile;
    std::string expectedName;
  };
  const Case cases[] = {
      {"data", "", "notes.txt", "data"},
      {"data/Music", "[Labels]\nSegmentLabel=Percentage\nLowerCase=1\n", "cover.jpg", "music"},
  };
  for (const Case& c : cases) {
    std::ofstream(tree.Abs("config/sorvane/sorvane.ini")) << c.ini;
    int status = -1;
    const std::vector<std::string> text = Lines(Run("--report " + test::ShellQuote(tree.Abs(c.dir)), &status));
    ASSERT_EQ(status, 0);
    const auto row = std::find_if(text.begin(), text.end(),
                                  [&](const std::string& line) { return line.find(c.largestFile) != std::string::npos; });
    ASSERT_NE(row, text.end()) << c.dir;
    EXPECT_NE(row->find("%) " + c.expectedName + " "), std::string::npos) << *row;
  }
}

}  // namespace
}  // namespace sorvane
