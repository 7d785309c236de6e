// Paths resolved through directory descriptors: the same answers as realpath() where it
// can answer, and answers past PATH_MAX where it cannot; and opens that wait for a
// descriptor when the process has none left.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "support/temp_tree.h"
#include "io/dir_fd.h"

namespace sorvane {
namespace {

TEST(ResolvePath, AgreesWithRealpath) {
  test::TempTree t;
  t.WriteFile("a/b/file", 10);
  t.MakeDir("a/c");
  t.Symlink("b", "a/rel");             // relative, to a sibling
  t.Symlink(t.Abs("a/c"), "a/abs");    // absolute
  t.Symlink("../rel/", "a/c/up");      // through "..", to a link
  t.Symlink("rel/file", "a/to-file");
  t.Symlink("missing", "a/dangling");
  t.Symlink("loop2", "a/loop1");
  t.Symlink("loop1", "a/loop2");
  const std::string cases[] = {
      "a", "a/", "a//b/./", "a/b/../c", "a/rel", "a/rel/file", "a/abs/up", "a/c/up/../c/up/file", "a/to-file",
      "a/../../", "a/dangling", "a/missing/x", "a/b/file/x", "a/to-file/..", "a/loop1", "/..", "/",
  };
  for (const std::string& rel : cases) {
    const std::string path = rel[0] == '/' ? rel : t.Abs(rel);
    errno = 0;
    std::unique_ptr<char, decltype(&std::free)> expected(::realpath(path.c_str(), nullptr), &std::free);
    const int expectedError = errno;
    const ResolvedPath resolved = ResolvePath(path);
    if (expected) {
      EXPECT_TRUE(resolved.fd.Valid()) << rel << ": " << std::strerror(resolved.error);
      EXPECT_EQ(resolved.path, expected.get()) << rel;
    } else {
      EXPECT_FALSE(resolved.fd.Valid()) << rel << " gave " << resolved.path;
      EXPECT_EQ(resolved.error, expectedError) << rel << ": " << std::strerror(resolved.error);
    }
  }
  // Relative to the working directory.
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(t.Abs("a/c").c_str()), 0);
  const ResolvedPath relative = ResolvePath("up/../rel");
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(relative.path, t.Abs("a/b"));
}

TEST(ResolvePath, ReachesADirectoryDeeperThanPathMax) {
  const std::string base = test::MemoryBackedBase();
  test::TempTree t = base.empty() ? test::TempTree() : test::TempTree(base);
  constexpr unsigned kDepth = 1500;  // 9,000 bytes of path below the tree
  t.MakeChain("deep", "level", kDepth);
  std::string path = t.Abs("deep");
  for (unsigned i = 0; i < kDepth; ++i) path += "/level";
  ASSERT_GT(path.size(), static_cast<std::size_t>(PATH_MAX));
  const ResolvedPath resolved = ResolvePath(path + "/../level/.");
  ASSERT_TRUE(resolved.fd.Valid()) << std::strerror(resolved.error);
  EXPECT_EQ(resolved.path, path);
  struct stat st;
  ASSERT_EQ(::fstat(resolved.fd.Get(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // And opened for listing, as a scan of it starts.
  EXPECT_TRUE(UniqueFd(OpenDirectoryPath(path)).Valid()) << std::strerror(errno);
  t.RemoveChain("deep", "level");
}

TEST(OpenDirectoryPath, WaitsForADescriptorWhenNoneIsLeft) {
  test::TempTree t;
  t.MakeDir("d");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  const rlimit low{64, saved.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  // Every descriptor taken, as a busy scan on another thread may hold them, and given back
  // a moment later. The thread starts first: a sanitizer's runtime needs descriptors to
  // start one.
  std::vector<int> taken;
  std::atomic<int> step{0};
  std::thread other([&] {
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int fd : taken) ::close(fd);
  });
  while (step.load() != 1) std::this_thread::yield();
  for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;) taken.push_back(fd);
  EXPECT_EQ(errno, EMFILE);
  step = 2;
  const bool opened = UniqueFd(OpenDirectoryPath(t.Abs("d"))).Valid();
  const int error = errno;
  other.join();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_TRUE(opened) << std::strerror(error);
}

}  // namespace
}  // namespace sorvane
