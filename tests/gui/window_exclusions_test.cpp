// The command line's exclusions reach the window: every scan it makes, the Files window's
// included, leaves out what --list and --files leave out.
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <regex>

#include "cli/command_line.h"
#include "shell/chart_area.h"
#include "shell/files_window.h"
#include "shell/main_window.h"
#include "support/temp_tree.h"
#include "support/window_waits.h"

namespace sorvane {
namespace {

struct CliCount {
  std::uint64_t total = 0;
  std::uint64_t excluded = 0;
};

// The total line of --list or --files, and the excluded count said on stderr.
CliCount RunCli(const std::string& mode, const std::string& options, const std::string& dir, const std::string& config) {
  const test::CommandResult r = test::RunCapturing("XDG_CONFIG_HOME=" + test::ShellQuote(config) + " " +
                                                   SORVANE_BINARY + " " + mode + " " + options + " " +
                                                   test::ShellQuote(dir));
  EXPECT_EQ(r.status, 0) << r.err;
  CliCount count;
  std::smatch m;
  if (std::regex_search(r.out, m, std::regex("(^|\n)total\t([0-9]+)\n"))) count.total = std::stoull(m[2]);
  else ADD_FAILURE() << "no total in " << r.out;
  if (std::regex_search(r.err, m, std::regex("sorvane: ([0-9]+) entr(y was|ies were) excluded")))
    count.excluded = std::stoull(m[1]);
  return count;
}

class WindowExclusionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFile("drive/src/a.o", 300 * 1024);
    tree.WriteFile("drive/src/a.c", 20 * 1024);
    tree.WriteFile("drive/main.o", 100 * 1024);
    tree.WriteFile("drive/notes.txt", 8 * 1024);
    tree.WriteFile("drive/build/big.bin", 500 * 1024);
    tree.WriteFile("drive/cache/data.bin", 700 * 1024);
    std::ofstream(tree.Abs("drive/cache/CACHEDIR.TAG")) << "Signature: 8a477f597d28d172789f06886806bc55\n";
    std::ofstream(tree.Abs("patterns")) << "*.o\nbuild\n";
    tree.MakeDir("config");
    tree.MakeDir("cli-config");
    drives.AddDrive(tree.Abs("drive"), kDriveFixed, "Data");
  }

  std::unique_ptr<MainWindow> Open(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"sorvane"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(tree.Abs("drive"));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const ParseResult parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_TRUE(parsed.commandLine) << parsed.error;
    MainWindowSetup setup{{tree.Abs("drive"), "/"}, 2, &drives, &store};
    TakeWindowOptions(WindowOptionsOf(*parsed.commandLine), setup);
    return test::OpenAfterFirstRebuild(setup, settings);
  }

  test::TempTree tree;
  FixtureDriveSource drives;
  ProfileStore store{tree.Abs("config/sorvane.ini")};
  Settings settings;
};

TEST_F(WindowExclusionsTest, EachOptionGivesTheTotalsAndCountsOfTheCommandLine) {
  const struct {
    std::vector<std::string> window;
    std::string cli;
    std::string tipNames;
  } cases[] = {
      {{"--exclude", "*.o"}, "--exclude '*.o'", "(excluding *.o)"},
      {{"--exclude-from", tree.Abs("patterns")}, "--exclude-from " + test::ShellQuote(tree.Abs("patterns")),
       "(excluding *.o, build)"},
      {{"--exclude-caches"}, "--exclude-caches", "(excluding cache directories)"},
  };
  const CliCount plain = RunCli("--list", "", tree.Abs("drive"), tree.Abs("cli-config"));
  for (const auto& c : cases) {
    const CliCount list = RunCli("--list", c.cli, tree.Abs("drive"), tree.Abs("cli-config"));
    ASSERT_GT(list.excluded, 0u) << c.cli;
    ASSERT_LT(list.total, plain.total) << c.cli;
    settings = Settings{};
    auto window = Open(c.window);
    EXPECT_EQ(window->Controller().View().shown->treeBytes, list.total) << c.cli;
    EXPECT_EQ(window->Controller().Control().ExcludedEntries(), list.excluded) << c.cli;
    const std::string tip = window->Chart()->TreeSizeLineToolTip().toStdString();
    EXPECT_NE(tip.find(std::to_string(list.excluded) + (list.excluded == 1 ? " entry was" : " entries were") +
                       " excluded " + c.tipNames),
              std::string::npos)
        << tip;

    // A rescan of the disk uses the same rules.
    window->Controller().RescanDisk();
    test::WaitForRebuilds(*window, window->RebuildsDone() + 1);
    EXPECT_EQ(window->Controller().View().shown->treeBytes, list.total) << c.cli;
  }
}

TEST_F(WindowExclusionsTest, TheFilesWindowLeavesOutWhatFilesLeavesOut) {
  const CliCount files = RunCli("--files", "--exclude '*.o'", tree.Abs("drive"), tree.Abs("cli-config"));
  auto window = Open({"--exclude", "*.o"});
  const UsageView& view = window->Controller().View();
  std::uint32_t self = 0;
  while (view.shown->order[self] != view.self) ++self;
  window->Controller().SelectEntry(self);
  FilesWindow* filesWindow = window->Files();
  ASSERT_NE(filesWindow, nullptr);
  ASSERT_TRUE(test::RunEventsUntil([&] { return filesWindow->ScansDone() >= 1; }));
  const DirNode* listed = filesWindow->Controller().View().shown;
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->treeBytes, files.total);
  for (const DirNode* f = listed->firstChild; f != nullptr; f = f->next) EXPECT_NE(f->name, "main.o");
}

}  // namespace
}  // namespace sorvane
