// --record, --since, --history and --forget-history on real folders and a real history file.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "cli/command_line.h"
#include "support/changing_tree.h"
#include "support/temp_tree.h"

namespace sorvane::test {
namespace {

class HistoryCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.MakeDir("state");
    tree.MakeDir("config");
    WriteTreeBeforeChanges(tree);
  }
  void Change() const { ChangeTree(tree); }
  CommandResult Run(const std::string& args, const std::string& state = "") const {
    return RunCapturing("XDG_STATE_HOME=" + ShellQuote(state.empty() ? tree.Abs("state") : state) +
                        " XDG_CONFIG_HOME=" + ShellQuote(tree.Abs("config")) + " " + ShellQuote(SORVANE_BINARY) + " " +
                        args);
  }
  // name -> "size<TAB>change" of a --since listing.
  static std::map<std::string, std::string> Columns(const std::string& out) {
    std::map<std::string, std::string> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t last = line.rfind('\t');
      const std::size_t first = line.find('\t');
      if (line.rfind("total\t", 0) == 0) rows["total"] = line.substr(first + 1);
      else rows[line.substr(last + 1)] = line.substr(0, last);
    }
    return rows;
  }
  std::string Top() const { return ShellQuote(tree.Abs("top")); }
  TempTree tree;
};

TEST_F(HistoryCommandTest, SinceLastShowsEveryKindOfChangeAndHistoryListsTheScans) {
  const CommandResult first = Run("--record --list " + Top());
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  const std::map<std::string, std::string> before = Columns(first.out);
  Change();
  const CommandResult since = Run("--record --list --since last " + Top());
  ASSERT_EQ(since.status, 0) << since.err;
  const std::map<std::string, std::string> rows = Columns(since.out);
  const std::string grown = std::to_string(tree.AllocatedBytes("top/grow/b"));
  const std::string newSize = std::to_string(tree.AllocatedBytes("top/new") + tree.AllocatedBytes("top/new/a"));
  struct Case {
    const char* name;
    std::string columns;
  };
  const Case cases[] = {
      {"grow", std::to_string(std::stoull(before.at("grow")) + std::stoull(grown)) + "\t+" + grown},
      {"shrink", std::to_string(std::stoull(before.at("shrink")) - 4096 * 4) + "\t-16384"},
      {"same", before.at("same") + "\t0"},
      {"new", newSize + "\tnew"},
      {"new-name", before.at("old-name") + "\tnew"},
      {"gone", "gone\t-" + before.at("gone")},
      {"old-name", "gone\t-" + before.at("old-name")},
      {"<files>", before.at("<files>") + "\t0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(rows.contains(c.name)) << since.out;
    EXPECT_EQ(rows.at(c.name), c.columns);
  }
  EXPECT_EQ(rows.size(), std::size(cases) + 1) << since.out;

  const CommandResult history = Run("--history " + Top());
  ASSERT_EQ(history.status, 0) << history.err;
  std::istringstream lines(history.out);
  std::string line1, line2, extra;
  std::getline(lines, line1);
  std::getline(lines, line2);
  EXPECT_FALSE(std::getline(lines, extra));
  const std::string totalBefore = before.at("total");
  const std::string totalNow = rows.at("total").substr(0, rows.at("total").find('\t'));
  EXPECT_TRUE(line1.ends_with("\t" + totalBefore + "\t-")) << line1;
  EXPECT_TRUE(line2.ends_with("\t" + totalNow + "\t" + rows.at("total").substr(totalNow.size() + 1))) << line2;

  // The folder's history from the scans of its parent; no scan saw a folder made since.
  const std::string grow = Run("--history " + ShellQuote(tree.Abs("top/grow"))).out;
  EXPECT_EQ(std::count(grow.begin(), grow.end(), '\n'), 2) << grow;
  tree.MakeDir("top/newer");
  EXPECT_EQ(Run("--history " + ShellQuote(tree.Abs("top/newer"))).out, "");

  // Without --record nothing is added.
  Run("--list " + Top());
  const std::string after = Run("--history " + Top()).out;
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 2) << after;

  const CommandResult forget = Run("--forget-history");
  EXPECT_EQ(forget.status, 0) << forget.err;
  EXPECT_FALSE(std::ifstream(tree.Abs("state/sorvane/history.sqlite")).good());
  EXPECT_EQ(Run("--history " + Top()).out, "");
}

TEST_F(HistoryCommandTest, SinceADumpAgreesWithSinceTheStoredScan) {
  // --export records what it wrote.
  const std::string dump = tree.Abs("before.json");
  const CommandResult exported = Run("--record --export " + ShellQuote(dump) + " " + Top());
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.err, "");
  Change();
  const CommandResult stored = Run("--list --since last " + Top());
  const CommandResult dumped = Run("--list --since " + ShellQuote(dump) + " " + Top());
  ASSERT_EQ(stored.status, 0) << stored.err;
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.out, stored.out);
  EXPECT_EQ(std::count(stored.out.begin(), stored.out.end(), '\n'), 9) << stored.out;
  // A subfolder against the dump of its parent.
  const CommandResult sub = Run("--list --since " + ShellQuote(dump) + " " + ShellQuote(tree.Abs("top/shrink")));
  EXPECT_EQ(sub.status, 0) << sub.err;
  // A dump of another tree is refused.
  const CommandResult other = Run("--list --since " + ShellQuote(dump) + " " + ShellQuote(tree.Abs("state")));
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.err.find("describes"), std::string::npos) << other.err;
}

// The export records the folders' tree its own walk built, wherever the dump goes: with
// nothing changed since, every entry and the total compare at 0, in either kind of size.
TEST_F(HistoryCommandTest, AnExportToStandardOutputIsRecordedFromItsOwnWalk) {
  for (const std::string sizes : {"", "--apparent-size "}) {
    const CommandResult exported = Run(sizes + "--record --export - " + Top());
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    EXPECT_EQ(exported.out.rfind("[1,2,{", 0), 0u);
    const CommandResult since = Run(sizes + "--list --since last " + Top());
    ASSERT_EQ(since.status, 0) << since.err;
    std::istringstream lines(since.out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      const std::size_t tab = line.find('\t');
      if (line.rfind("total\t", 0) == 0) EXPECT_EQ(line.substr(line.rfind('\t')), "\t0") << sizes << line;
      else EXPECT_EQ(line.substr(tab, 3), "\t0\t") << sizes << line;
    }
    EXPECT_GE(count, 3) << since.out;
  }
}

TEST_F(HistoryCommandTest, WhatCannotBeComparedSaysWhyInOneLine) {
  ASSERT_EQ(Run("--record --list " + Top()).status, 0);
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"--apparent-size --list --since last ", "the earlier scan counted the blocks on disk, this one file sizes"},
      {"--exclude '*.o' --list --since last ", "the earlier scan left out other entries"},
      {"--list --since 1999-01-01 ", "no stored scan of"},
      {"--list --since missing.json ", "missing.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandResult result = Run(c.args + Top());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

TEST_F(HistoryCommandTest, ADamagedOrUnwritableHistoryNeverStopsTheListing) {
  const std::string plain = Run("--list " + Top()).out;
  tree.WriteFile("state/sorvane/history.sqlite", 4096);  // zeros: not a database
  const CommandResult damaged = Run("--record --list " + Top());
  EXPECT_EQ(damaged.status, 0);
  EXPECT_EQ(damaged.out, plain);
  EXPECT_EQ(std::count(damaged.err.begin(), damaged.err.end(), '\n'), 1) << damaged.err;
  EXPECT_NE(damaged.err.find("history.sqlite.bad"), std::string::npos) << damaged.err;
  EXPECT_TRUE(std::ifstream(tree.Abs("state/sorvane/history.sqlite.bad")).good());
  EXPECT_EQ(Run("--list --since last " + Top()).status, 0);

  const CommandResult unwritable = Run("--record --list " + Top(), "/proc/self/no-state");
  EXPECT_EQ(unwritable.status, 0);
  EXPECT_EQ(unwritable.out, plain);
  EXPECT_EQ(std::count(unwritable.err.begin(), unwritable.err.end(), '\n'), 1) << unwritable.err;
  EXPECT_NE(unwritable.err.find("no scan history"), std::string::npos) << unwritable.err;
}

TEST(HistoryOptionsTest, OptionsThatGoWithAnotherAreRefusedWithout) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  const Case cases[] = {
      {{"sorvane", "--since", "last", "/"}, "sorvane: --since goes with --list"},
      {{"sorvane", "--record", "--files", "/"}, "sorvane: --record goes with --list, --report or --export"},
      {{"sorvane", "--record", "--list", "--import", "x.json"},
       "sorvane: --record keeps scans of drives: --import cannot be combined with it"},
      {{"sorvane", "--record", "--list", "/"}, ""},
      {{"sorvane", "--history", "/"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    const ParseResult parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(parsed.error, c.error) << c.args[1];
  }
}

}  // namespace
}  // namespace sorvane::test
