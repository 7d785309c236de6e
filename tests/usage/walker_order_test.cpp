// The walk in listing order: whatever the number of threads, a sink is handed every entry in
// the order a plain recursive readdir meets it, a hard-linked file counting only where it is
// met first; a folder listed in several parts, each stat'ed by several workers, included.
// A sink that fails stops the walk.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "scan_helpers.h"
#include "support/temp_tree.h"
#include "usage/scan/walker.h"

namespace sorvane::test {
namespace {

class Recorder : public WalkSink {
 public:
  explicit Recorder(std::size_t failAfter = SIZE_MAX) : failAfter_(failAfter) {}
  void EnterDir(const WalkEntry& dir, bool unreadable) override {
    lines.push_back("> " + std::string(dir.name) + (unreadable ? " unreadable" : ""));
  }
  void Entry(const WalkEntry& entry) override {
    lines.push_back(std::string(entry.name) + (entry.counts ? "" : " (counted before)"));
  }
  void LeaveDir(bool) override { lines.push_back("<"); }
  bool Failed() const override { return lines.size() >= failAfter_; }

  std::vector<std::string> lines;

 private:
  std::size_t failAfter_;
};

// What the walk should hand over: readdir's order, depth first.
void ReadDirOrder(const std::string& path, const std::string& name, std::set<ino_t>& linked,
                  std::vector<std::string>& lines) {
  lines.push_back("> " + name);
  DIR* dir = ::opendir(path.c_str());
  ASSERT_NE(dir, nullptr) << path;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string child = entry->d_name;
    if (child == "." || child == "..") continue;
    struct stat st;
    ASSERT_EQ(::lstat((path + "/" + child).c_str(), &st), 0);
    if (S_ISDIR(st.st_mode)) {
      ReadDirOrder(path + "/" + child, child, linked, lines);
      continue;
    }
    const bool counts = st.st_nlink == 1 || linked.insert(st.st_ino).second;
    lines.push_back(child + (counts ? "" : " (counted before)"));
  }
  ::closedir(dir);
  lines.push_back("<");
}

// Big: 40,000 entries, three parts' worth, subfolders all along its listing (one of them
// large itself) and hard links within it, into its subfolders and beside it.
void BuildBigFolder(const TempTree& tree) {
  for (int k = 0; k < 25; ++k) {
    const std::string chunk = std::to_string(k);
    tree.MakeEmptyFiles("top/Big", "e" + chunk + "-", 1600);
    tree.WriteFileUnsynced("top/Big/d" + chunk + "/own", 100);
    tree.WriteFileUnsynced("top/Big/f" + chunk, 5000);
  }
  tree.MakeEmptyFiles("top/Big/d3", "inner-", 2500);
  for (int i = 0; i < 25; ++i) {
    tree.HardLink("top/Big/f" + std::to_string(i), "top/Big/d" + std::to_string(24 - i) + "/l");
    tree.HardLink("top/Big/f" + std::to_string(i), "top/Beside-" + std::to_string(i));
  }
}

TEST(WalkOrder, EveryThreadCountHandsOverReaddirsOrderAndStopsWhenTheSinkFails) {
  TempTree tree;
  BuildBigFolder(tree);
  const std::string top = tree.Abs("top");
  std::set<ino_t> linked;
  std::vector<std::string> expected;
  ReadDirOrder(top, "", linked, expected);
  ASSERT_GT(expected.size(), 42000u);

  for (const unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    Recorder sink;
    ScanControl control;
    ASSERT_EQ(WalkFolder(top, threads, sink, control), OpStatus::Done);
    EXPECT_TRUE(sink.lines == expected) << sink.lines.size() << " lines against " << expected.size();

    Recorder failing(20000);
    ScanControl stopped;
    EXPECT_EQ(WalkFolder(top, threads, failing, stopped), OpStatus::Cancelled);
    EXPECT_EQ(failing.lines.size(), 20000u);
  }
}

}  // namespace
}  // namespace sorvane::test
