// sorvane --top and --types, run as a program against find on real trees.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "io/line_escape.h"
#include "support/temp_tree.h"

namespace sorvane::test {
namespace {

std::string Sorvane(const std::string& args) { return std::string(SORVANE_BINARY) + " " + args; }

// What --top should print, worked out from find: every entry that is not a folder, in
// depth-first listing order, each inode at its first path, sorted largest first, ties in
// that order.
std::string TopByFind(const std::string& top, bool apparent, std::size_t n, const std::string& leaveOut = "") {
  const std::string out =
      RunCommand("find " + ShellQuote(top) + " -xdev ! -type d -printf '" + (apparent ? "%s" : "%b") + " %i %P\\0'");
  std::vector<std::pair<std::uint64_t, std::string>> files;
  std::set<std::string> inodes;
  std::istringstream in(out);
  for (std::string record; std::getline(in, record, '\0');) {
    const std::size_t a = record.find(' '), b = record.find(' ', a + 1);
    const std::string path = record.substr(b + 1);
    if (!leaveOut.empty() && path.size() >= leaveOut.size() &&
        path.compare(path.size() - leaveOut.size(), leaveOut.size(), leaveOut) == 0)
      continue;
    if (!inodes.insert(record.substr(a + 1, b - a - 1)).second) continue;
    const std::uint64_t size = std::stoull(record.substr(0, a));
    files.push_back({apparent ? size : size * 512, path});
  }
  std::stable_sort(files.begin(), files.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  std::string lines;
  for (std::size_t i = 0; i < files.size() && i < n; ++i) {
    lines += std::to_string(files[i].first) + "\t";
    AppendEscaped(lines, files[i].second);
    lines += "\n";
  }
  return lines;
}

// Ties across folders, hard links within and across folders, sparse files, odd names.
void BuildTree(const TempTree& tree) {
  tree.WriteFile("src/main.cpp", 30000);
  tree.WriteFile("src/deep/er/tie-a", 5000);
  tree.WriteFile("tie-b", 5000);
  tree.WriteFile("src/tie-c", 5000);
  tree.WriteFile("lib/tie-d", 5000);
  tree.WriteFile("lib/big.so", 120000);
  tree.HardLink("lib/big.so", "alias.so");
  tree.HardLink("lib/big.so", "lib/also.so");
  tree.WriteSparseFile("vm/disk.img", 1ull << 30);
  tree.WriteFile("odd\nline\tname.\xff", 9000);
  tree.WriteFile("logs/today.log", 70000);
  tree.Symlink("lib", "link-to-lib");
  tree.SyncFileSystem();
}

TEST(TopCommand, PrintsWhatFindFindsLargestFirstTiesInListingOrder) {
  TempTree tree;
  BuildTree(tree);
  const std::string dir = ShellQuote(tree.Path());
  for (const bool apparent : {false, true}) {
    for (const std::size_t n : {std::size_t{100}, std::size_t{6}, std::size_t{3}}) {
      const std::string expected = TopByFind(tree.Path(), apparent, n);
      for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(testing::Message() << "apparent " << apparent << ", n " << n << ", threads " << threads);
        const std::string args = std::string(apparent ? "--apparent-size " : "") + "--threads " + threads +
                                 " --top " + std::to_string(n) + " " + dir;
        EXPECT_EQ(RunCommand(Sorvane(args)), expected);
      }
    }
  }
  // An exclusion leaves its files out of the list.
  EXPECT_EQ(RunCommand(Sorvane("--top 100 --exclude '*.log' " + dir)), TopByFind(tree.Path(), false, 100, ".log"));
}

TEST(TopCommand, ADumpGivesTheFilesItDescribes) {
  TempTree tree;
  BuildTree(tree);
  const std::string dump = tree.Path() + ".json";
  RunCommand(Sorvane("--export " + ShellQuote(dump) + " " + ShellQuote(tree.Path())));
  for (const char* sizes : {"", "--apparent-size "}) {
    EXPECT_EQ(RunCommand(Sorvane(std::string(sizes) + "--top 100 --import " + ShellQuote(dump))),
              RunCommand(Sorvane(std::string(sizes) + "--top 100 " + ShellQuote(tree.Path()))))
        << sizes;
    EXPECT_EQ(RunCommand(Sorvane(std::string(sizes) + "--types --import " + ShellQuote(dump))),
              RunCommand(Sorvane(std::string(sizes) + "--types " + ShellQuote(tree.Path()))))
        << sizes;
  }
  std::remove(dump.c_str());
}

TEST(TypesCommand, CountsEachExtensionLowerCasedEachInodeOnce) {
  TempTree tree;
  // Apparent sizes: the bytes are the lengths written.
  tree.WriteFile("a.TXT", 100);
  tree.WriteFile("sub/b.txt", 200);
  tree.HardLink("sub/b.txt", "sub/b-again.Txt");
  tree.WriteFile("archive.tar.gz", 1000);
  tree.WriteFile("sub/x.Tar.GZ", 500);
  tree.WriteFile(".bashrc", 40);
  tree.WriteFile("noext", 60);
  tree.WriteFile("trailing.", 7);
  tree.WriteFile("..dots", 3);
  tree.WriteFile("bad.\xff" "AB", 11);
  tree.WriteFile("Ü.ÄPFEL", 13);
  tree.WriteFile("u.äpfel", 17);
  const std::string expected =
      "1500\t2\tgz\n"
      "300\t2\ttxt\n"
      "107\t3\t(none)\n"
      "30\t2\täpfel\n"
      "11\t1\t\xff" "ab\n"  // bytes as named: only control bytes are escaped
      "3\t1\tdots\n";
  const std::string dir = ShellQuote(tree.Path());
  EXPECT_EQ(RunCommand(Sorvane("--apparent-size --types " + dir)), expected);
  EXPECT_EQ(RunCommand(Sorvane("--apparent-size --threads 1 --types " + dir)), expected);

  // In blocks, the types add up to the tree's total less the folders' own blocks.
  std::uint64_t typed = 0;
  std::istringstream lines(RunCommand(Sorvane("--types " + dir)));
  for (std::string line; std::getline(lines, line);) typed += std::stoull(line.substr(0, line.find('\t')));
  const std::uint64_t folders = tree.AllocatedBytes(".") + tree.AllocatedBytes("sub");
  const std::string total = RunCommand(Sorvane("--list " + dir + " | tail -n1 | cut -f2"));
  EXPECT_EQ(typed + folders, std::stoull(total));
}

TEST(TopCommand, BadCountsAreRefusedInOneLine) {
  for (const char* bad : {"0", "-1", "x", "1000001", "5k"}) {
    const CommandResult result = RunCapturing(Sorvane(std::string("--top ") + bad + " /"));
    EXPECT_EQ(result.status, 2) << bad;
    EXPECT_EQ(result.err, std::string("sorvane: --top takes a whole number from 1 to 1000000, not '") + bad + "'\n");
  }
  const CommandResult both = RunCapturing(Sorvane("--top 3 --types /"));
  EXPECT_EQ(both.err, "sorvane: --top and --types cannot be combined\n");
}

}  // namespace
}  // namespace sorvane::test
