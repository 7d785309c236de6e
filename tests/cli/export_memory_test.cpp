// --export's memory: a deep tree costs memory in proportion to its depth, not its square,
// and running out of memory is one line and exit status 1, with nothing left behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/sanitizer_skips.h"
#include "support/temp_tree.h"

namespace sorvane::test {
namespace {

constexpr unsigned kDepth = 10000;

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Capped(int megabytes, const std::string& command) {
  return "ulimit -v " + std::to_string(megabytes * 1024) + "; exec " + command;
}

std::vector<std::string> FolderContents(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ExportMemory, ATenThousandDeepChainExportsInLittleMemory) {
  SKIP_UNDER_SANITIZER();
  const std::string base = MemoryBackedBase();
  TempTree tree = base.empty() ? TempTree() : TempTree(base);
  tree.MakeChain("top", "level", kDepth, 4096);
  TempTree out;
  // Paths kept whole took 425 MB here; names relative to their folder take a few.
  const CommandResult r = RunCapturing(Capped(256, ShellQuote(SORVANE_BINARY) + " --threads 2 --export " +
                                                       ShellQuote(out.Abs("deep.json")) + " " +
                                                       ShellQuote(tree.Abs("top"))));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string dump = ReadAll(out.Abs("deep.json"));
  std::size_t levels = 0;
  for (std::size_t at = 0; (at = dump.find("[{\"name\":\"level\"", at)) != std::string::npos; ++at) ++levels;
  EXPECT_EQ(levels, kDepth);
  EXPECT_NE(dump.find("{\"name\":\"bottom\",\"asize\":4096"), std::string::npos);
  EXPECT_EQ(dump.substr(dump.size() - kDepth - 3), std::string(kDepth + 2, ']') + "\n");
  tree.RemoveChain("top", "level");
}

TEST(ExportMemory, RunningOutOfMemoryIsOneLineExitOneAndLeavesTheOldFile) {
  SKIP_UNDER_SANITIZER();
  const std::string base = MemoryBackedBase();
  TempTree tree = base.empty() ? TempTree() : TempTree(base);
  tree.MakeChain("top", "level", kDepth);
  TempTree out;
  std::ofstream(out.Abs("dump.json")) << "the old dump\n";
  int reported = 0;
  int completed = 0;
  // From too small to load the program up to enough for the whole export: every run
  // either completes or says so, and never dies of a signal or leaves a temporary file.
  for (int megabytes = 40; megabytes <= 160 && completed == 0; megabytes += 4) {
    const CommandResult r = RunCapturing(Capped(megabytes, ShellQuote(SORVANE_BINARY) + " --threads 2 --export " +
                                                               ShellQuote(out.Abs("dump.json")) + " " +
                                                               ShellQuote(tree.Abs("top"))));
    ASSERT_NE(r.status, -1) << "killed by a signal with " << megabytes << " MB: " << r.err;
    EXPECT_EQ(FolderContents(out.Path()), std::vector<std::string>{"dump.json"}) << megabytes << " MB";
    if (r.status == 0) {
      ++completed;
    } else if (r.err.find("error while loading shared libraries") == std::string::npos) {
      EXPECT_EQ(r.err, "Error allocating memory\n") << megabytes << " MB";
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(ReadAll(out.Abs("dump.json")), "the old dump\n");
      ++reported;
    }
  }
  EXPECT_GT(reported, 0);
  EXPECT_EQ(completed, 1);
  tree.RemoveChain("top", "level");
}

}  // namespace
}  // namespace sorvane::test
