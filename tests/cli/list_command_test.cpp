// sorvane --list, run as a program: its totals against du, its errors, and a scan by a
// user who cannot read everything.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "support/temp_tree.h"

namespace sorvane::test {
namespace {

struct Listing {
  std::vector<std::pair<std::uint64_t, std::string>> entries;
  std::uint64_t total = 0;
  bool hasTotal = false;
};

Listing ParseListing(const std::string& out) {
  Listing listing;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << line;
    if (tab == std::string::npos) continue;
    EXPECT_FALSE(listing.hasTotal) << "a line after the total: " << line;
    if (line.rfind("total\t", 0) == 0) {
      listing.total = std::stoull(line.substr(tab + 1));
      listing.hasTotal = true;
    } else {
      listing.entries.push_back({std::stoull(line.substr(0, tab)), line.substr(tab + 1)});
    }
  }
  return listing;
}

std::string ListCommand(const std::string& args) { return std::string(SORVANE_BINARY) + " --list " + args; }

// Hard links inside one folder and across folders, a sparse file, a partly sparse file,
// symbolic links and a FIFO.
void BuildMixedTree(const TempTree& tree) {
  tree.WriteFile("docs/report.txt", 12000);
  tree.WriteFile("docs/notes/a", 3000);
  tree.HardLink("docs/report.txt", "docs/report-link.txt");
  tree.HardLink("docs/report.txt", "backup/report.txt");
  tree.WriteFile("backup/old/archive", 90000);
  tree.HardLink("backup/old/archive", "archive-at-top");
  tree.WriteSparseFile("images/disk.img", 1ull << 30);
  const int fd = ::open(tree.Abs("images/partly.img").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string chunk(20000, 'y');
  ASSERT_EQ(::pwrite(fd, chunk.data(), chunk.size(), 50 << 20), static_cast<ssize_t>(chunk.size()));
  ::fsync(fd);
  ::close(fd);
  tree.Symlink("docs", "docs-link");
  tree.Symlink(std::string(200, 'x'), "long-link");  // too long to live in the inode
  ASSERT_EQ(::mkfifo(tree.Abs("pipe").c_str(), 0644), 0);
  tree.MakeDir("empty/.hidden");
}

TEST(ListCommand, TotalEqualsDuOnHardLinksAndSparseFiles) {
  TempTree tree;
  BuildMixedTree(tree);

  const std::string out = RunCommand(ListCommand(ShellQuote(tree.Path())));
  const Listing listing = ParseListing(out);
  ASSERT_TRUE(listing.hasTotal) << out;
  const std::string du = RunCommand("du -sxB1 " + ShellQuote(tree.Path()) + " | cut -f1");
  EXPECT_EQ(std::to_string(listing.total) + "\n", du);

  // Largest first, every entry once, the self entry included, adding up to the total.
  std::uint64_t sum = 0;
  std::set<std::string> names;
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(listing.entries[i - 1].first, listing.entries[i].first);
    }
    sum += listing.entries[i].first;
    names.insert(listing.entries[i].second);
  }
  EXPECT_EQ(sum, listing.total);
  EXPECT_EQ(names, (std::set<std::string>{"<files>", "docs", "backup", "images", "empty"}));

  EXPECT_EQ(RunCommand(ListCommand("--threads 1 " + ShellQuote(tree.Path()))), out);
}

TEST(ListCommand, ApparentTotalIsTheSizeOfEverythingButFoldersEachInodeOnce) {
  TempTree tree;
  BuildMixedTree(tree);

  std::uint64_t expected = 0;
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Path())) {
    struct stat st;
    ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
    if (S_ISDIR(st.st_mode) || !seen.insert({st.st_dev, st.st_ino}).second) continue;
    expected += static_cast<std::uint64_t>(st.st_size);
  }
  EXPECT_GT(expected, 1ull << 30);

  const Listing listing = ParseListing(RunCommand(ListCommand("--apparent-size " + ShellQuote(tree.Path()))));
  ASSERT_TRUE(listing.hasTotal);
  EXPECT_EQ(listing.total, expected);
}

TEST(ListCommand, ApparentSizesPastTheLargestCountStopThereAndSaySo) {
  // tmpfs takes sparse files of 2^63 - 1 bytes; disk file systems stop far below.
  const std::string base = MemoryBackedBase();
  if (base.empty()) {
    GTEST_SKIP() << "no tmpfs for files of 8 EiB";
  }
  TempTree tree(base);
  constexpr std::uint64_t kHuge = (1ull << 63) - 1;
  for (const char* file : {"three/a", "three/b", "three/c", "one/a"}) tree.WriteSparseFile(file, kHuge);
  const CommandResult r = RunCapturing(ListCommand("--apparent-size " + ShellQuote(tree.Path())));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            ">=18446744073709551615\tthree\n"
            "9223372036854775807\tone\n"
            "0\t<files>\n"
            "total\t>=18446744073709551615\n");
  const CommandResult files = RunCapturing(std::string(SORVANE_BINARY) + " --files --apparent-size " +
                                           ShellQuote(tree.Abs("three")));
  EXPECT_TRUE(files.out.ends_with("\ntotal\t>=18446744073709551615\n")) << files.out;
}

TEST(ListCommand, BadInputGivesOneLineOnStderrAndExitStatusTwo) {
  TempTree tree;
  tree.WriteFile("plain-file", 10);
  const std::string cases[] = {
      ListCommand(ShellQuote(tree.Abs("no-such-folder"))),
      ListCommand(ShellQuote(tree.Abs("plain-file"))),
      ListCommand("--no-such-option " + ShellQuote(tree.Path())),
      ListCommand("--threads 0 " + ShellQuote(tree.Path())),
      ListCommand("''"),
      std::string(SORVANE_BINARY) + " --files ''",
  };
  for (const std::string& command : cases) {
    const CommandResult result = RunCapturing(command);
    EXPECT_EQ(result.status, 2) << command;
    EXPECT_EQ(result.out, "") << command;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << command << ": " << result.err;
    EXPECT_EQ(result.err.back(), '\n') << command;
  }
}

TEST(ListCommand, AStartDirectoryDeeperThanPathMaxIsScanned) {
  const std::string base = MemoryBackedBase();
  TempTree tree = base.empty() ? TempTree() : TempTree(base);
  constexpr unsigned kDepth = 1500;  // 9,000 bytes of path
  tree.MakeChain("deep", "level", kDepth, 5000);
  std::string path = tree.Abs("deep");
  for (unsigned i = 0; i + 1 < kDepth; ++i) path += "/level";
  ASSERT_GT(path.size(), static_cast<std::size_t>(PATH_MAX));
  const CommandResult list = RunCapturing(ListCommand("--apparent-size " + ShellQuote(path)));
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "5000\tlevel\n0\t<files>\ntotal\t5000\n");
  const CommandResult files =
      RunCapturing(std::string(SORVANE_BINARY) + " --files --apparent-size " + ShellQuote(path + "/level"));
  EXPECT_EQ(files.status, 0) << files.err;
  EXPECT_EQ(files.out, "5000\tbottom\ntotal\t5000\n");
  tree.RemoveChain("deep", "level");
}

TEST(ListCommand, UnreadableFoldersCountEmptyAndAreReported) {
  TempTree tree;
  tree.WriteFile("open/a", 10000);
  tree.WriteFile("locked/secret", 50000);
  tree.WriteFile("locked/inner/more", 20000);
  tree.WriteFile("open/deeper/locked-too/hidden", 30000);
  tree.WriteFile("listable-only/file", 40000);  // readable, but its entries cannot be reached
  ASSERT_EQ(::chmod(tree.Abs("locked").c_str(), 0), 0);
  ASSERT_EQ(::chmod(tree.Abs("open/deeper/locked-too").c_str(), 0), 0);
  ASSERT_EQ(::chmod(tree.Abs("listable-only").c_str(), 0644), 0);

  // Root reads everything, so the check runs as nobody, with a copy of the program that
  // nobody can reach wherever the build folder is.
  const bool root = ::geteuid() == 0;
  const std::string asUser = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  TempTree bin;
  std::string program = SORVANE_BINARY;
  if (root) {
    program = bin.Abs("sorvane");
    RunCommand("cp " + ShellQuote(SORVANE_BINARY) + " " + ShellQuote(program) + " && chmod 755 " + ShellQuote(program));
  }
  const CommandResult result = RunCapturing(asUser + ShellQuote(program) + " --list " + ShellQuote(tree.Path()));
  EXPECT_EQ(result.status, 0) << result.err;
  // Each one named as du names it, the reason where the scan learned it, then the count.
  std::vector<std::string> errLines;
  std::istringstream errText(result.err);
  for (std::string line; std::getline(errText, line);) errLines.push_back(line);
  ASSERT_FALSE(errLines.empty());
  EXPECT_EQ(errLines.back(), "sorvane: 3 directories could not be read");
  errLines.pop_back();
  std::sort(errLines.begin(), errLines.end());
  const std::vector<std::string> named = {
      "sorvane: cannot read directory '" + tree.Abs("listable-only") + "'",
      "sorvane: cannot read directory '" + tree.Abs("locked") + "': Permission denied",
      "sorvane: cannot read directory '" + tree.Abs("open/deeper/locked-too") + "': Permission denied",
  };
  EXPECT_EQ(errLines, named) << result.err;
  const Listing listing = ParseListing(result.out);
  ASSERT_TRUE(listing.hasTotal) << result.out;
  const std::map<std::string, std::uint64_t> expected = {
      {"locked", tree.AllocatedBytes("locked")},
      {"listable-only", tree.AllocatedBytes("listable-only")},
      {"open", tree.AllocatedBytes("open") + tree.AllocatedBytes("open/a") + tree.AllocatedBytes("open/deeper") +
                   tree.AllocatedBytes("open/deeper/locked-too")},
      {"<files>", tree.AllocatedBytes("")},
  };
  std::map<std::string, std::uint64_t> listed;
  for (const auto& [bytes, name] : listing.entries) listed[name] = bytes;
  EXPECT_EQ(listed, expected);
  // du as the same user counts the same: what it can see, and each folder's own blocks.
  int duStatus = 0;
  const std::string du = RunCommand(asUser + "du -sxB1 " + ShellQuote(tree.Path()) + " 2>/dev/null | cut -f1", &duStatus);
  EXPECT_EQ(std::to_string(listing.total) + "\n", du);

  // Opened, the locked folder is as large as seen from its parent: its own blocks.
  const CommandResult opened = RunCapturing(asUser + ShellQuote(program) + " --list " + ShellQuote(tree.Abs("locked")));
  EXPECT_EQ(opened.status, 0) << opened.err;
  const Listing inside = ParseListing(opened.out);
  EXPECT_EQ(inside.total, expected.at("locked")) << opened.out;
}

TEST(ListCommand, AFolderWithAMountOnItIsNeitherEnteredNorListed) {
  TempTree tree;
  tree.WriteFile("data", 50000);
  tree.WriteFile("sub/more", 7000);
  tree.MakeDir("inner");
  // The tree bound onto a folder inside itself: entered, it would never end. A private
  // mount namespace takes the mount away with the shell.
  const std::string root = ShellQuote(tree.Path());
  const CommandResult result = RunCapturing("unshare -m sh -c " +
                                            ShellQuote("mount --bind " + root + " " + root + "/inner || exit 77; " +
                                                       ListCommand(root) + " && du -sxB1 " + root));
  if (result.status == 77 || result.err.find("unshare:") != std::string::npos)
    GTEST_SKIP() << "cannot mount here: " << result.err;
  ASSERT_EQ(result.status, 0) << result.err;
  const std::size_t duLine = result.out.rfind('\n', result.out.size() - 2);
  const Listing listing = ParseListing(result.out.substr(0, duLine + 1));
  ASSERT_TRUE(listing.hasTotal) << result.out;
  std::set<std::string> names;
  for (const auto& entry : listing.entries) names.insert(entry.second);
  EXPECT_EQ(names, (std::set<std::string>{"<files>", "sub"}));
  EXPECT_EQ(result.out.substr(duLine + 1), std::to_string(listing.total) + "\t" + tree.Path() + "\n");
}

}  // namespace
}  // namespace sorvane::test
