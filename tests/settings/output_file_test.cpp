// Output files a user names: replaced whole or not at all, devices and pipes written in
// place, and nothing ever removed.
#include "io/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "settings/ini_files.h"
#include "support/temp_tree.h"

namespace sorvane {
namespace {

using test::ReadText;
using test::TempTree;
using test::WriteText;

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

TEST(OutputFile, RegularFilesAreReplacedWholeAndLinksStayLinks) {
  TempTree tree;
  const mode_t oldMask = ::umask(022);
  EXPECT_EQ(WriteOutputFile(tree.Abs("new.pdf"), "first"), "");
  EXPECT_EQ(ReadText(tree.Abs("new.pdf")), "first");
  EXPECT_EQ(ModeOf(tree.Abs("new.pdf")) & 07777, 0644u);

  WriteText(tree.Abs("old.pdf"), "an old report that is longer");
  ASSERT_EQ(::chmod(tree.Abs("old.pdf").c_str(), 0640), 0);
  EXPECT_EQ(WriteOutputFile(tree.Abs("old.pdf"), "new"), "");
  EXPECT_EQ(ReadText(tree.Abs("old.pdf")), "new");
  EXPECT_EQ(ModeOf(tree.Abs("old.pdf")) & 07777, 0640u);

  tree.Symlink("old.pdf", "link.pdf");
  EXPECT_EQ(WriteOutputFile(tree.Abs("link.pdf"), "through the link"), "");
  EXPECT_TRUE(S_ISLNK(ModeOf(tree.Abs("link.pdf"))));
  EXPECT_EQ(ReadText(tree.Abs("old.pdf")), "through the link");
  ::umask(oldMask);
  EXPECT_EQ(test::RunCommand("ls -A " + test::ShellQuote(tree.Path())), "link.pdf\nnew.pdf\nold.pdf\n");
}

TEST(OutputFile, FailuresNameTheFileAndLeaveEverythingAsItWas) {
  TempTree tree;
  tree.MakeDir("folder.pdf");
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {tree.Abs("folder.pdf"), "cannot write '" + tree.Abs("folder.pdf") + "': Is a directory"},
      {tree.Abs("missing/r.pdf"), "cannot write '" + tree.Abs("missing/r.pdf") + "': No such file or directory"},
      {"", "cannot write '': No such file or directory"},
      {tree.Abs("missing/a\nb"), "cannot write '" + tree.Abs("missing/a\\nb") + "': No such file or directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteOutputFile(c.path, "data"), c.error);
  EXPECT_TRUE(S_ISDIR(ModeOf(tree.Abs("folder.pdf"))));
  EXPECT_EQ(test::RunCommand("ls -A " + test::ShellQuote(tree.Path())), "folder.pdf\n");
}

TEST(OutputFile, APipeIsWrittenInPlaceAndStays) {
  TempTree tree;
  const std::string fifo = tree.Abs("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = ReadText(fifo); });
  EXPECT_EQ(WriteOutputFile(fifo, "through the pipe"), "");
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}

TEST(OutputFile, AFullDeviceFailsWithItsReasonAndIsNotRemoved) {
  TempTree tree;
  // A copy of /dev/full: every write to it fails with ENOSPC.
  const std::string full = tree.Abs("full");
  if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  EXPECT_EQ(WriteOutputFile(full, "report"), "cannot write '" + full + "': No space left on device");
  EXPECT_TRUE(S_ISCHR(ModeOf(full)));
  EXPECT_EQ(test::RunCommand("ls -A " + test::ShellQuote(tree.Path())), "full\n");
}

}  // namespace
}  // namespace sorvane
