// --pdf, --screenshot and --export where writing fails: a full disk (a small tmpfs, mounted in a
// private mount namespace so it goes away with the shell) and a device that takes no data.
// The old file stays byte for byte, nothing is left beside it, the device node stays.
#include <gtest/gtest.h>

#include <sstream>

#include "support/temp_tree.h"

namespace sorvane {
namespace {

using test::ShellQuote;

// Sorvane's own lines of stderr, without what Qt says about the offscreen platform.
std::string OwnLines(const std::string& err) {
  std::string own;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("sorvane:")) own += line + "\n";
  return own;
}

class OutputFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFile("data/videos/film.mkv", 300 * 1024);
    tree.WriteFile("data/notes.txt", 8192);
    tree.MakeDir("config");
    tree.MakeDir("disk");
  }

  // Runs sorvane with args on a full disk at disk/, which holds report.pdf, shot.png and
  // full (a copy of /dev/full); stdout ends with what disk/ holds afterwards.
  test::CommandResult OnFullDisk(const std::string& args) {
    const std::string disk = ShellQuote(tree.Abs("disk"));
    const std::string script =
        "mount -t tmpfs -o size=512k none " + disk + " || exit 77\n"
        "cd " + disk + " || exit 1\n"
        "printf 'old report' > report.pdf && printf 'old picture' > shot.png || exit 1\n"
        "mknod full c 1 7 || exit 77\n"
        "dd if=/dev/zero of=filler bs=4k >/dev/null 2>&1\n"
        "XDG_CONFIG_HOME=" + ShellQuote(tree.Abs("config")) + " QT_QPA_PLATFORM=offscreen " +
        SORVANE_BINARY + " " + args + " " + ShellQuote(tree.Abs("data")) + "\n"
        "echo \"status $?\"\n"
        "[ \"$(cat report.pdf)\" = 'old report' ] && echo report.pdf kept\n"
        "[ \"$(cat shot.png)\" = 'old picture' ] && echo shot.png kept\n"
        "stat -c %F full; ls -A\n";
    test::CommandResult r = test::RunCapturing("unshare -m sh -c " + ShellQuote(script));
    if (r.status == 77 || r.err.starts_with("unshare:")) skip = "cannot mount a tmpfs here: " + r.err;
    return r;
  }

  test::TempTree tree;
  std::string skip;
};

TEST_F(OutputFaults, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
  const std::string after = "report.pdf kept\nshot.png kept\ncharacter special file\nfiller\nfull\nreport.pdf\nshot.png\n";
  const struct {
    std::string args;
    std::string file;
  } cases[] = {
      {"--pdf report.pdf", "report.pdf"},
      {"--screenshot shot.png", "shot.png"},
      {"--pdf full", "full"},
      {"--screenshot full", "full"},
      {"--export report.pdf", "report.pdf"},
      {"--export full", "full"},
  };
  for (const auto& c : cases) {
    const test::CommandResult r = OnFullDisk(c.args);
    if (!skip.empty()) {
      GTEST_SKIP() << skip;
    }
    EXPECT_EQ(r.out, "status 2\n" + after) << c.args;
    EXPECT_EQ(OwnLines(r.err), "sorvane: cannot write '" + c.file + "': No space left on device\n") << c.args;
  }
}

}  // namespace
}  // namespace sorvane
