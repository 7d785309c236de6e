// What --exclude patterns and --exclude-caches leave out: the pattern matcher as a table,
// and the cache tag, which must be a regular file and is never opened otherwise (a FIFO
// named CACHEDIR.TAG would release a writer blocked on it, whose data would be lost).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "io/output_file.h"
#include "support/temp_tree.h"
#include "usage/dump/dump_writer.h"
#include "usage/scan/exclusion_rules.h"
#include "usage/scan/scanner.h"
#include "usage/scan_helpers.h"

namespace sorvane::test {
namespace {

constexpr char kTagText[] = "Signature: 8a477f597d28d172789f06886806bc55\n# a cache\n";

TEST(ExclusionRules, PatternsMatchTheNameOrAPathEndingAtTheEntry) {
  struct Case {
    std::vector<std::string> patterns;
    const char* dirPath;
    const char* name;
    bool excluded;
  };
  const Case cases[] = {
      {{"*.o"}, "/top/src/", "main.o", true},
      {{"*.o"}, "/top/src/", "main.c", false},
      {{"build"}, "/top/", "build", true},
      {{"build"}, "/top/sub/", "build", true},   // a name matches at any depth
      {{"build"}, "/top/", "build2", false},
      {{"build"}, "/top/build/", "x", false},    // nothing below the folder is matched by its name
      {{"sub/cache"}, "/top/sub/", "cache", true},
      {{"sub/cache"}, "/top/src/", "cache", false},
      {{"/top/build"}, "/top/", "build", true},  // the absolute path
      {{"top/build"}, "/top/", "build", true},   // a part that begins after a "/"
      {{"op/build"}, "/top/", "build", false},   // but not one that begins inside a name
      {{"src/*"}, "/top/src/", "main.c", true},
      {{"*"}, "/top/", ".hidden", true},         // a leading dot is no exception
      {{".*"}, "/top/", ".git", true},
      {{"[ab]*"}, "/x/", "beta", true},
      {{"[ab]*"}, "/x/", "gamma", false},
      {{"a\\*"}, "/x/", "a*", true},             // an escaped star is a star
      {{"a\\*"}, "/x/", "ab", false},
      {{"\xff*"}, "/x/", "\xff\xfe", true},      // names are bytes, not text
      {{"*.o", "build"}, "/top/", "build", true},  // any of several
      {{}, "/top/", "anything", false},
  };
  for (const Case& c : cases) {
    const ExclusionRules rules{c.patterns, false};
    EXPECT_EQ(rules.Matches(c.dirPath, c.name), c.excluded)
        << (c.patterns.empty() ? std::string("(none)") : c.patterns[0]) << " on " << c.dirPath << c.name;
  }
}

TEST(ExclusionRules, OnlyARegularFileWithTheSignatureMarksACache) {
  TempTree tree;
  struct Case {
    const char* folder;
    bool cache;
  };
  tree.MakeDir("top/valid");
  std::ofstream(tree.Abs("top/valid/CACHEDIR.TAG")) << kTagText;
  tree.MakeDir("top/wrong");
  std::ofstream(tree.Abs("top/wrong/CACHEDIR.TAG")) << "Signature: not the one\n";
  tree.MakeDir("top/short");
  std::ofstream(tree.Abs("top/short/CACHEDIR.TAG")) << "Signature: 8a477f597d28d172789f06886806bc5";
  tree.MakeDir("top/none");
  tree.MakeDir("top/link");
  tree.Symlink("../valid/CACHEDIR.TAG", "top/link/CACHEDIR.TAG");
  tree.MakeDir("top/folder/CACHEDIR.TAG");
  tree.MakeDir("top/fifo");
  ASSERT_EQ(::mkfifo(tree.Abs("top/fifo/CACHEDIR.TAG").c_str(), 0600), 0);
  const Case cases[] = {{"valid", true},  {"wrong", false},  {"short", false}, {"none", false},
                        {"link", false},  {"folder", false}, {"fifo", false}};
  const int top = ::open(tree.Abs("top").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(top, 0);
  for (const Case& c : cases) EXPECT_EQ(HoldsCacheTag(top, c.folder), c.cache) << c.folder;
  ::close(top);
}

// A writer blocked in open() on a FIFO, released only when someone opens it for reading.
class BlockedWriter {
 public:
  explicit BlockedWriter(std::string fifo) : fifo_(std::move(fifo)) {
    thread_ = std::thread([this] {
      const int fd = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
      released_.store(true);
      if (fd >= 0) ::close(fd);
    });
  }
  ~BlockedWriter() {
    // Release it ourselves, so the thread can be joined.
    const int reader = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    thread_.join();
    if (reader >= 0) ::close(reader);
  }
  // Waits a moment for a release that may be on its way.
  bool Released() {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return released_.load();
  }

 private:
  std::string fifo_;
  std::atomic<bool> released_{false};
  std::thread thread_;
};

TEST(ExclusionRules, AFifoNamedCacheDirTagIsNeverOpenedByTheScanOrTheExport) {
  TempTree tree;
  tree.WriteFile("top/pipe/data", 5000);
  tree.WriteFile("top/cache/blob", 7000);
  std::ofstream(tree.Abs("top/cache/CACHEDIR.TAG")) << kTagText;
  ASSERT_EQ(::mkfifo(tree.Abs("top/pipe/CACHEDIR.TAG").c_str(), 0600), 0);
  const auto rules = MakeExclusionRules({}, true);

  BlockedWriter writer(tree.Abs("top/pipe/CACHEDIR.TAG"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it reach open()
  for (unsigned threads : {1u, 4u}) {
    ScanOptions options;
    options.threads = threads;
    options.exclude = rules;
    const auto scanned = ScanPath(tree.Abs("top"), options);
    ASSERT_EQ(scanned->outcome.status, OpStatus::Done);
    EXPECT_EQ(scanned->control.ExcludedEntries(), 1u);  // the real cache only
    EXPECT_EQ(ChildNames(scanned->Root()), std::vector<std::string>{"pipe"});
  }
  {
    OutputFile out(tree.Abs("dump.json"));
    ASSERT_TRUE(out.Open());
    ScanControl control;
    ExportOptions options;
    options.exclude = rules.get();
    std::string error;
    ASSERT_TRUE(ExportTree(tree.Abs("top"), out, options, control, error)) << error;
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(control.ExcludedEntries(), 1u);
  }
  EXPECT_FALSE(writer.Released());
}

}  // namespace
}  // namespace sorvane::test
