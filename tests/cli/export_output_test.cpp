// Where --export writes: the same rules as every other output (see io/output_file.h), seen
// from the command line with its exit status and its one line on stderr.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/loop_device.h"
#include "support/temp_tree.h"

namespace sorvane::test {
namespace {

constexpr uid_t kNobody = 65534;

std::string Sorvane() { return ShellQuote(SORVANE_BINARY); }

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct stat Stat(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The command that runs Sorvane as the user nobody, or "" with why when it cannot.
std::string AsNobody(std::string& why) {
  if (::geteuid() != 0) return Sorvane();  // an ordinary user already
  const std::string prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups " + Sorvane();
  const CommandResult probe = RunCapturing(prefix + " --version");
  if (probe.status != 0) why = "nobody cannot run " SORVANE_BINARY ": " + probe.err;
  return probe.status == 0 ? prefix : "";
}

class ExportOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFile("top/docs/a", 5000);
    tree.WriteFile("top/b", 700);
    // Everyone's folder: only a file's own permission can keep it from nobody.
    ASSERT_EQ(::chmod(tree.Path().c_str(), 0777), 0);
    RunCommand("chmod -R a+rX " + ShellQuote(tree.Abs("top")));
  }
  std::string Top() const { return ShellQuote(tree.Abs("top")); }

  TempTree tree;
};

TEST_F(ExportOutput, RefusedTargetsExitWithTwoAndStayAsTheyWere) {
  Write(tree.Abs("kept.json"), "read-only");
  ASSERT_EQ(::chmod(tree.Abs("kept.json").c_str(), 0444), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(tree.Abs("kept.json").c_str(), kNobody, kNobody), 0);
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, tree.Abs("socket").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  Write(tree.Abs("disk.img"), std::string(64 * 1024, 'd'));
  LoopDevice loop(tree.Abs("disk.img"));
  std::string nobodyWhy;
  const std::string nobody = AsNobody(nobodyWhy);

  const struct {
    std::string program;  // "" skips the case, for the reason in skip
    std::string skip;
    std::string target;
    std::string reason;
  } cases[] = {
      {nobody, nobodyWhy, tree.Abs("kept.json"), "Permission denied"},
      {Sorvane(), "", tree.Abs("socket"), "Is a socket"},
      {Sorvane(), "", tree.Abs("top"), "Is a directory"},
      {loop.Path().empty() ? "" : Sorvane(), loop.Error(), loop.Path(), "Is a block device"},
      {Sorvane(), "", tree.Abs("no\nsuch/d\x1b[2J.json"), "No such file or directory"},
  };
  for (const auto& c : cases) {
    if (c.program.empty()) {
      std::cout << "[ SKIPPED  ] " << c.reason << ": " << c.skip << "\n";
      continue;
    }
    const CommandResult r = RunCapturing(c.program + " --export " + ShellQuote(c.target) + " " + Top());
    EXPECT_EQ(r.status, 2) << c.target;
    std::string escaped;
    for (const char ch : c.target)
      escaped += ch == '\n' ? std::string("\\n") : ch == '\x1b' ? std::string("\\x1b") : std::string(1, ch);
    EXPECT_EQ(r.err, "sorvane: cannot write '" + escaped + "': " + c.reason + "\n");
  }
  EXPECT_EQ(Read(tree.Abs("kept.json")), "read-only");
  EXPECT_TRUE(S_ISSOCK(Stat(tree.Abs("socket")).st_mode));
  EXPECT_TRUE(Read(tree.Abs("disk.img")) == std::string(64 * 1024, 'd')) << "the loop device's file was written";
  if (!loop.Path().empty()) {
    EXPECT_EQ(RunCommand("cmp " + ShellQuote(loop.Path()) + " " + ShellQuote(tree.Abs("disk.img")) + " && echo same"),
              "same\n");
  }
  EXPECT_EQ(RunCommand("ls -A " + ShellQuote(tree.Path())), "disk.img\nkept.json\nsocket\ntop\n");
}

// A dump's first line without its timestamp's value: two exports a second apart differ there.
std::string FirstLineBesideItsTime(const std::string& dump) {
  std::string line = dump.substr(0, dump.find('\n'));
  const std::size_t at = line.find("\"timestamp\":");
  if (at != std::string::npos) {
    const std::size_t from = at + 12;
    line.erase(from, line.find_first_not_of("0123456789", from) - from);
  }
  return line;
}

TEST_F(ExportOutput, ReplacedTargetsKeepTheirModeOwnerAndLinks) {
  Write(tree.Abs("private.json"), "old");
  ASSERT_EQ(::chmod(tree.Abs("private.json").c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(tree.Abs("private.json").c_str(), kNobody, kNobody), 0);
  }
  tree.MakeDir("scans");
  tree.Symlink("scans/latest.json", "latest.json");
  const std::string fifo = tree.Abs("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string piped;
  std::thread reader([&] { piped = Read(fifo); });
  const CommandResult toPipe = RunCapturing(Sorvane() + " --export " + ShellQuote(fifo) + " " + Top());
  reader.join();
  EXPECT_EQ(toPipe.status, 0) << toPipe.err;
  EXPECT_EQ(piped.rfind("[1,2,{\"progname\":\"sorvane\"", 0), 0u) << piped;
  EXPECT_TRUE(S_ISFIFO(Stat(fifo).st_mode));

  for (const char* target : {"private.json", "latest.json"}) {
    const CommandResult r = RunCapturing(Sorvane() + " --export " + ShellQuote(tree.Abs(target)) + " " + Top());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FirstLineBesideItsTime(Read(tree.Abs(target))), FirstLineBesideItsTime(piped)) << target;
  }
  const struct stat priv = Stat(tree.Abs("private.json"));
  EXPECT_EQ(priv.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(priv.st_uid, kNobody);
  }
  EXPECT_TRUE(S_ISLNK(Stat(tree.Abs("latest.json")).st_mode));
  EXPECT_TRUE(S_ISREG(Stat(tree.Abs("scans/latest.json")).st_mode));
  EXPECT_EQ(RunCommand("ls -A " + ShellQuote(tree.Path())), "latest.json\npipe\nprivate.json\nscans\ntop\n");
}

TEST_F(ExportOutput, TemporariesOfKilledExportsAreRemovedByTheNext) {
  // Process ids that are gone: shells that printed their own and ended.
  const std::string left[] = {
      ".scan.json.sorvane-" + RunCommand("sh -c 'printf $$'") + "-AbC123",
      ".scan.json.sorvane-" + RunCommand("sh -c 'printf $$'") + "-XyZ789",
  };
  for (const std::string& name : left) Write(tree.Abs(name), "[1,2,{\"progname\":\"sorvane\"");
  const CommandResult r = RunCapturing(Sorvane() + " --export " + ShellQuote(tree.Abs("scan.json")) + " " + Top());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunCommand("ls -A " + ShellQuote(tree.Path())), "scan.json\ntop\n");
}

// A full disk: a small tmpfs mounted in a private mount namespace, so it goes away with the
// shell. The export fails at its first write; the old dump stays and nothing is left.
TEST_F(ExportOutput, AFullDiskExitsWithTwoAndKeepsTheOldFile) {
  const std::string disk = ShellQuote(tree.Abs("disk"));
  const std::string script =
      "mkdir " + disk + " && mount -t tmpfs -o size=256k none " + disk + " || exit 77\n"
      "cd " + disk + " && printf 'old scan' > scan.json || exit 1\n"
      "dd if=/dev/zero of=filler bs=4k >/dev/null 2>&1\n" +
      Sorvane() + " --export scan.json " + Top() + "\n"
      "echo \"status $?\"; cat scan.json; echo; ls -A\n";
  const CommandResult r = RunCapturing("unshare -m sh -c " + ShellQuote(script));
  if (r.status == 77 || r.err.starts_with("unshare:")) GTEST_SKIP() << "cannot mount a tmpfs here: " << r.err;
  EXPECT_EQ(r.out, "status 2\nold scan\nfiller\nscan.json\n");
  EXPECT_EQ(r.err, "sorvane: cannot write 'scan.json': No space left on device\n");
}

}  // namespace
}  // namespace sorvane::test
