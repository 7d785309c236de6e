// Output files a user names: replaced whole or not at all, devices and pipes written in
// place, and nothing ever removed; what a refused target, a dropped or killed writer and a
// later write leave behind.
#include "io/output_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "io/output_temporary.h"
#include "support/text_files.h"
#include "support/loop_device.h"
#include "support/temp_tree.h"

namespace sorvane {
namespace {

using test::ReadText;
using test::TempTree;
using test::WriteText;

constexpr uid_t kNobody = 65534;

std::string Listing(const TempTree& tree) { return test::RunCommand("ls -A " + test::ShellQuote(tree.Path())); }

// Runs write in a child process as the user nobody when the tests run as root (as anyone
// else they run as an ordinary user already) and returns what it returned.
template <typename Write>
std::string AsOrdinaryUser(Write write) {
  if (::geteuid() != 0) return write();
  int pipeFds[2];
  EXPECT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0)
      ::_exit(3);
    const std::string result = write();
    ::_exit(::write(pipeFds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size()) ? 0 : 4);
  }
  ::close(pipeFds[1]);
  std::string result;
  char buf[4096];
  for (ssize_t got; (got = ::read(pipeFds[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<std::size_t>(got));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child as nobody failed: " << status;
  return result;
}

void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  ::close(fd);
}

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

TEST(OutputFile, RefusedTargetsStayAsTheyWere) {
  TempTree tree;
  // The folder is everyone's, so only the file's own permission can keep it.
  ASSERT_EQ(::chmod(tree.Path().c_str(), 0777), 0);
  WriteText(tree.Abs("kept.json"), "a file its owner made read-only");
  ASSERT_EQ(::chmod(tree.Abs("kept.json").c_str(), 0444), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(tree.Abs("kept.json").c_str(), kNobody, kNobody), 0);
  }
  MakeSocket(tree.Abs("socket"));
  tree.Symlink("socket", "link-to-socket");
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {tree.Abs("kept.json"), "cannot write '" + tree.Abs("kept.json") + "': Permission denied"},
      {tree.Abs("socket"), "cannot write '" + tree.Abs("socket") + "': Is a socket"},
      {tree.Abs("link-to-socket"), "cannot write '" + tree.Abs("link-to-socket") + "': Is a socket"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AsOrdinaryUser([&] { return WriteOutputFile(c.path, "new"); }), c.error);
    OutputFile streamed(c.path);
    EXPECT_FALSE(AsOrdinaryUser([&] { return std::string(streamed.Open() ? "opened" : ""); }) == "opened") << c.path;
  }
  EXPECT_EQ(ReadText(tree.Abs("kept.json")), "a file its owner made read-only");
  EXPECT_EQ(ModeOf(tree.Abs("kept.json")) & 07777, 0444u);
  EXPECT_TRUE(S_ISSOCK(ModeOf(tree.Abs("socket"))));
  EXPECT_TRUE(S_ISLNK(ModeOf(tree.Abs("link-to-socket"))));
  EXPECT_EQ(Listing(tree), "kept.json\nlink-to-socket\nsocket\n");
}

TEST(OutputFile, ABlockDeviceIsRefusedAndItsDataStays) {
  TempTree tree;
  const std::string image = tree.Abs("disk.img");
  WriteText(image, std::string(64 * 1024, 'd'));
  test::LoopDevice loop(image);
  if (loop.Path().empty()) GTEST_SKIP() << loop.Error();
  EXPECT_EQ(WriteOutputFile(loop.Path(), "new"), "cannot write '" + loop.Path() + "': Is a block device");
  OutputFile streamed(loop.Path());
  EXPECT_FALSE(streamed.Open());
  EXPECT_EQ(streamed.Error(), "Is a block device");
  EXPECT_FALSE(streamed.Commit());
  EXPECT_TRUE(S_ISBLK(ModeOf(loop.Path())));
  EXPECT_EQ(test::RunCommand("cmp " + test::ShellQuote(loop.Path()) + " " + test::ShellQuote(image) + " && echo same"),
            "same\n");
  EXPECT_TRUE(ReadText(image) == std::string(64 * 1024, 'd')) << "the loop device's file was written";
}

TEST(OutputFile, AReplacedFileKeepsItsModeAndOwner) {
  TempTree tree;
  const bool root = ::geteuid() == 0;
  const struct {
    const char* name;
    mode_t mode;
    uid_t owner;  // root makes the file another user's
  } cases[] = {
      {"private.json", 0600, kNobody},
      {"shared.json", 0664, kNobody},
      {"tool.sh", 0755, ::geteuid()},
  };
  for (const auto& c : cases) {
    const std::string path = tree.Abs(c.name);
    WriteText(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (root) {
      ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
    }
    EXPECT_EQ(WriteOutputFile(path, "new and longer"), "") << c.name;
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(ReadText(path), "new and longer") << c.name;
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
    if (root) {
      EXPECT_EQ(st.st_uid, c.owner) << c.name;
      EXPECT_EQ(st.st_gid, c.owner) << c.name;
    }
  }
  EXPECT_EQ(Listing(tree), "private.json\nshared.json\ntool.sh\n");
}

TEST(OutputFile, ADanglingLinkStaysALinkAndItsFileIsMade) {
  TempTree tree;
  tree.MakeDir("scans");
  tree.Symlink("scans/latest.json", "latest.json");
  tree.Symlink("gone/latest.json", "nowhere.json");
  EXPECT_EQ(WriteOutputFile(tree.Abs("latest.json"), "through a dangling link"), "");
  EXPECT_TRUE(S_ISLNK(ModeOf(tree.Abs("latest.json"))));
  EXPECT_EQ(ReadText(tree.Abs("scans/latest.json")), "through a dangling link");

  // The error names the link the user gave, not the file it leads to.
  EXPECT_EQ(WriteOutputFile(tree.Abs("nowhere.json"), "data"),
            "cannot write '" + tree.Abs("nowhere.json") + "': No such file or directory");
  EXPECT_TRUE(S_ISLNK(ModeOf(tree.Abs("nowhere.json"))));
  EXPECT_EQ(Listing(tree), "latest.json\nnowhere.json\nscans\n");
  EXPECT_EQ(test::RunCommand("ls -A " + test::ShellQuote(tree.Abs("scans"))), "latest.json\n");
}

// The one temporary file of an open OutputFile in folder, "" when there is none.
std::string TemporaryIn(const std::string& folder) {
  const std::string names = test::RunCommand("cd " + test::ShellQuote(folder) + " && ls -A | grep '^\\.' || true");
  return names.empty() ? "" : folder + "/" + names.substr(0, names.find('\n'));
}

TEST(OutputFile, AStreamIsPrivateUntilCommittedAndDroppedWithoutATrace) {
  TempTree tree;
  const mode_t oldMask = ::umask(022);
  const std::string path = tree.Abs("scan.json");
  WriteText(path, "old scan");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  std::string piece;
  for (int i = 0; i < 100; ++i) piece += static_cast<char>('a' + i % 26);
  std::string whole;
  for (const bool commit : {false, true}) {
    OutputFile out(path);
    ASSERT_TRUE(out.Open()) << out.Error();
    // More than the buffer holds, so part of it is on disk before Commit.
    whole.clear();
    for (int i = 0; i < 30000; ++i) {
      out.Write(piece);
      whole += piece;
    }
    const std::string temp = TemporaryIn(tree.Path());
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(ModeOf(temp) & 07777, 0600u);
    EXPECT_GT(ReadText(temp).size(), 0u);
    EXPECT_EQ(ReadText(path), "old scan");
    if (commit) {
      EXPECT_TRUE(out.Commit()) << out.Error();
    }
  }
  ::umask(oldMask);
  EXPECT_EQ(ReadText(path), whole);
  EXPECT_EQ(ModeOf(path) & 07777, 0644u);
  EXPECT_EQ(Listing(tree), "scan.json\n");
}

// A process that opens an output of path, writes a little and is killed before Commit, as
// a SIGKILL or the OOM killer would end an export. Returns its process id, which is gone.
pid_t KilledWriter(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    OutputFile out(path);
    if (!out.Open()) ::_exit(1);
    out.Write(std::string(2 << 20, 'x'));
    ::raise(SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  return child;
}

TEST(OutputFile, TemporariesOfGoneWritersAreRemovedAtTheNextWrite) {
  TempTree tree;
  const std::string path = tree.Abs("scan.json");
  const pid_t gone = KilledWriter(path);
  const std::string left = TemporaryIn(tree.Path());
  ASSERT_EQ(left.substr(0, left.size() - 6), tree.Abs(".scan.json.sorvane-" + std::to_string(gone) + "-"));

  const std::string self = std::to_string(::getpid());
  const std::string other = std::to_string(KilledWriter(tree.Abs("other.json")));
  ::unlink(TemporaryIn(tree.Path()).c_str());
  const struct {
    std::string name;
    std::time_t age;  // seconds since it was last written
    bool removed;
  } cases[] = {
      {".scan.json.sorvane-" + std::to_string(gone) + "-Zz9Yy8", 0, true},        // its writer is gone
      {".scan.json.sorvane-" + self + "-AbC123", 0, false},                        // a write under way
      {".scan.json.sorvane-" + self + "-Old123", kStaleTemporaryAge + 60, true},   // a day old
      {".other.json.sorvane-" + other + "-AbC123", 0, false},                      // another file's
      {".scan.json.sorvane-" + other + "-AbC12", 0, false},                        // not the pattern
      {".scan.json.sorvane-0" + other + "-AbC123", 0, false},
      {"scan.json.sorvane-" + other + "-AbC123", 0, false},
  };
  const std::time_t now = std::time(nullptr);
  for (const auto& c : cases) {
    WriteText(tree.Abs(c.name), "left behind");
    const timespec times[2] = {{now - c.age, 0}, {now - c.age, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.Abs(c.name).c_str(), times, 0), 0);
  }
  // A folder or a link by such a name is nothing a writer left.
  tree.MakeDir(".scan.json.sorvane-" + other + "-Folder");
  tree.Symlink("scan.json", ".scan.json.sorvane-" + other + "-Link12");

  EXPECT_EQ(WriteOutputFile(path, "new scan"), "");
  EXPECT_EQ(ReadText(path), "new scan");
  EXPECT_NE(::access(left.c_str(), F_OK), 0) << left;
  for (const auto& c : cases) EXPECT_EQ(::access(tree.Abs(c.name).c_str(), F_OK) != 0, c.removed) << c.name;
  EXPECT_TRUE(S_ISDIR(ModeOf(tree.Abs(".scan.json.sorvane-" + other + "-Folder"))));
  EXPECT_TRUE(S_ISLNK(ModeOf(tree.Abs(".scan.json.sorvane-" + other + "-Link12"))));
}

TEST(OutputFile, AnotherUsersTemporaryIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file another user's";
  TempTree tree;
  const std::string name = ".scan.json.sorvane-" + std::to_string(KilledWriter(tree.Abs("x"))) + "-AbC123";
  ::unlink(TemporaryIn(tree.Path()).c_str());
  WriteText(tree.Abs(name), "theirs");
  ASSERT_EQ(::chown(tree.Abs(name).c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(WriteOutputFile(tree.Abs("scan.json"), "mine"), "");
  EXPECT_EQ(ReadText(tree.Abs(name)), "theirs");
}

TEST(OutputTemporary, NamesFitNameMaxAndAreKnownAgainOnlyForTheirTarget) {
  std::string longest;
  while (longest.size() < NAME_MAX) longest += "0123456789abcdefghijklmnopqrstuvwxyz"[longest.size() % 36];
  const struct {
    std::string base;
    pid_t pid;
    bool cut;  // the base is cut to fit: a longer base with the same start shares the name
  } cases[] = {{"scan.json", 4321, false}, {".hidden", 1, false}, {longest, 4194304, true},
               {longest.substr(0, 240), 77, true}, {longest.substr(0, 200), 77, false}};
  for (const auto& c : cases) {
    const std::string name = TemporaryName(c.base, c.pid, "Ab3xYz");
    EXPECT_LE(name.size(), static_cast<std::size_t>(NAME_MAX)) << c.base;
    EXPECT_EQ(name.front(), '.');
    EXPECT_EQ(TemporaryWriter(name, c.base), c.pid) << name;
    EXPECT_EQ(TemporaryWriter(name, c.base + "x"), c.cut ? c.pid : 0) << name;
    EXPECT_EQ(TemporaryWriter(name, c.base.substr(1)), 0) << name;
    EXPECT_EQ(TemporaryWriter(name, "other"), 0) << name;
  }
  EXPECT_EQ(TemporaryName("scan.json", 4321, "Ab3xYz"), ".scan.json.sorvane-4321-Ab3xYz");
  for (const char* name : {".scan.json.sorvane--Ab3xYz", ".scan.json.sorvane-12-Ab3x.z", ".scan.json.sorvane-12Ab3xYz",
                           ".scan.json.sorvane-0-Ab3xYz", ".scan.json.sorvane-012-Ab3xYz", "", "-Ab3xYz"})
    EXPECT_EQ(TemporaryWriter(name, "scan.json"), 0) << name;
}

}  // namespace
}  // namespace sorvane
