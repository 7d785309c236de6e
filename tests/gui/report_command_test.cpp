// sorvane --report and --pdf, run as a user runs them.
#include <gtest/gtest.h>

#include <sstream>

#include "gui/pdf_text.h"
#include "support/temp_tree.h"

namespace sorvane {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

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
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != 0 && i != 3) EXPECT_EQ(page[i], text[i]) << "line " << i;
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

}  // namespace
}  // namespace sorvane
