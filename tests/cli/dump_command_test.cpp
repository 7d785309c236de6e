// --export and --import against the real peers, ncdu and gdu, and what --exclude,
// --exclude-from, --exclude-caches and [Scan] Exclude= leave out.

#include <gtest/gtest.h>

#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "support/sanitizer_skips.h"
#include "support/temp_tree.h"
#include "support/text_files.h"

namespace sorvane::test {
namespace {

std::string Sorvane() { return ShellQuote(SORVANE_BINARY); }

// Folders of distinct sizes, hard links, a sparse file, odd names, a symbolic link, and
// (for anyone but root) a folder that cannot be read.
void BuildFixture(const TempTree& tree) {
  tree.WriteFile("top/docs/report.txt", 12000);
  tree.HardLink("top/docs/report.txt", "top/docs/report-copy.txt");
  tree.WriteFile("top/docs/notes", 1000);
  tree.WriteFile("top/backup/old/archive", 90000);
  tree.WriteSparseFile("top/images/disk.img", 1ull << 30);
  tree.WriteFile("top/images/small.png", 70000);
  tree.WriteFile("top/odd \"quoted\" \\ dir/new\nline", 25000);
  tree.WriteFile("top/odd \"quoted\" \\ dir/bad\xff\xfename", 9000);
  tree.WriteFile("top/odd \"quoted\" \\ dir/q\"uo\\te", 3000);
  tree.WriteFile("top/locked/secret", 50000);
  tree.WriteFile("top/at-top", 300);
  tree.Symlink("docs/report.txt", "top/link");
  tree.SyncFileSystem();
  ASSERT_EQ(::chmod(tree.Abs("top/locked").c_str(), 0), 0);
}

// Root reads everything: the peers and Sorvane run as nobody, with copies of Sorvane
// that nobody can reach.
class AsUser {
 public:
  AsUser() {
    if (::geteuid() != 0) return;
    // Their own home and settings folder: nobody may not look into the tests' own.
    prefix_ = "cd / && setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=" + ShellQuote(bin_.Path()) +
              " XDG_CONFIG_HOME=" + ShellQuote(bin_.Abs("config")) + " ";
    program_ = bin_.Abs("sorvane");
    RunCommand("cp " + Sorvane() + " " + ShellQuote(program_) + " && cp " +
               ShellQuote(std::string(SORVANE_BINARY).substr(0, std::string(SORVANE_BINARY).rfind('/'))) +
               "/libsorvane_gui.so " + ShellQuote(bin_.Path()) + " && chmod -R a+rX " + ShellQuote(bin_.Path()));
  }
  CommandResult Run(const std::string& command) const { return RunCapturing(prefix_ + command); }
  std::string Program() const { return ShellQuote(program_); }
  std::string Folder(const TempTree& tree) const {
    RunCommand("chmod a+rwx " + ShellQuote(tree.Path()));
    return tree.Path();
  }

 private:
  TempTree bin_;
  std::string prefix_;
  std::string program_ = SORVANE_BINARY;
};

TEST(DumpCommand, PeersDumpsImportAsTheScanAndOursReadInThePeers) {
  SKIP_UNDER_THREAD_SANITIZER();
  TempTree tree;
  BuildFixture(tree);
  AsUser user;
  const std::string dir = user.Folder(tree);
  const std::string top = ShellQuote(dir + "/top");
  const CommandResult own = user.Run(user.Program() + " --list " + top);
  ASSERT_EQ(own.status, 0) << own.err;
  if (::geteuid() == 0) {
    EXPECT_EQ(own.err, "sorvane: cannot read directory '" + dir + "/top/locked': Permission denied\n"
                       "sorvane: 1 directory could not be read\n");
  }

  const std::string ncduFile = ShellQuote(dir + "/ncdu.json");
  ASSERT_EQ(user.Run("ncdu -0 -x -o " + ncduFile + " " + top).status, 0);
  const CommandResult fromNcdu = user.Run(user.Program() + " --import " + ncduFile + " --list");
  EXPECT_EQ(fromNcdu.status, 0) << fromNcdu.err;
  EXPECT_EQ(fromNcdu.out, own.out);
  // A dump marks a directory it could not read, without the reason.
  std::string withoutReason = own.err;
  if (const std::size_t reason = withoutReason.find("': Permission denied\n"); reason != std::string::npos)
    withoutReason.replace(reason, std::string("': Permission denied\n").size(), "'\n");
  EXPECT_EQ(fromNcdu.err, withoutReason);

  // gdu writes no sizes of folders and replaces bytes that are not UTF-8; file sizes,
  // links and names of folders survive it.
  const std::string gduFile = ShellQuote(dir + "/gdu.json");
  ASSERT_EQ(user.Run("gdu -n -x -o " + gduFile + " " + top).status, 0);
  const CommandResult fromGdu = user.Run(user.Program() + " --apparent-size --import " + gduFile + " --list");
  EXPECT_EQ(fromGdu.status, 0) << fromGdu.err;
  EXPECT_EQ(fromGdu.out, user.Run(user.Program() + " --apparent-size --list " + top).out);

  // Ours, read by ncdu and written out again, is the same dump; ours read back is the scan.
  const std::string ourFile = dir + "/ours.json";
  const CommandResult exported = user.Run(user.Program() + " --export " + ShellQuote(ourFile) + " " + top);
  ASSERT_EQ(exported.status, 0) << exported.err;
  // --export counts them as --list does; --list also names each before the count.
  EXPECT_TRUE(own.err.ends_with(exported.err)) << exported.err;
  const std::string again = dir + "/again.json";
  ASSERT_EQ(user.Run("ncdu -f " + ShellQuote(ourFile) + " -o " + ShellQuote(again)).status, 0);
  EXPECT_EQ(AfterFirstLine(again), AfterFirstLine(ourFile));
  EXPECT_EQ(AfterFirstLine(ourFile), AfterFirstLine(dir + "/ncdu.json"));
  const CommandResult gduReads = user.Run("gdu -n -f " + ShellQuote(ourFile));
  EXPECT_EQ(gduReads.status, 0) << gduReads.err;
  EXPECT_NE(gduReads.out.find("backup"), std::string::npos) << gduReads.out;
  const CommandResult fromOurs = user.Run(user.Program() + " --import " + ShellQuote(ourFile) + " --list");
  EXPECT_EQ(fromOurs.out, own.out);

  // Standard input, as through an ssh pipe.
  const CommandResult piped = user.Run("ncdu -0 -x -o- " + top + " | " + user.Program() + " --import - --list");
  EXPECT_EQ(piped.out, own.out);
}

TEST(DumpCommand, ExportToStandardOutputAndFileErrors) {
  TempTree tree;
  tree.WriteFile("top/a", 5000);
  const CommandResult out = RunCapturing(Sorvane() + " --export - " + ShellQuote(tree.Abs("top")));
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out.rfind("[1,2,{\"progname\":\"sorvane\"", 0), 0u) << out.out;
  EXPECT_NE(out.out.find("\n{\"name\":\"a\",\"asize\":5000,"), std::string::npos) << out.out;

  // A dump that cannot be written leaves nothing behind; one that can replaces the old file
  // only when complete.
  const CommandResult nowhere = RunCapturing(Sorvane() + " --export " + ShellQuote(tree.Abs("no/such/d.json")) + " " +
                                             ShellQuote(tree.Abs("top")));
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("cannot write"), std::string::npos) << nowhere.err;
  std::ofstream(tree.Abs("old.json")) << "old";
  EXPECT_EQ(RunCapturing(Sorvane() + " --export " + ShellQuote(tree.Abs("old.json")) + " " + ShellQuote(tree.Abs("nothing"))).status, 2);
  std::ifstream old(tree.Abs("old.json"));
  std::string kept;
  std::getline(old, kept);
  EXPECT_EQ(kept, "old");
  EXPECT_EQ(RunCommand("ls -A " + ShellQuote(tree.Path())), "old.json\ntop\n");

  // A device is written to, never replaced; a link to a file stays a link.
  EXPECT_EQ(RunCapturing(Sorvane() + " --export /dev/null " + ShellQuote(tree.Abs("top"))).status, 0);
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  tree.Symlink("old.json", "link.json");
  EXPECT_EQ(RunCapturing(Sorvane() + " --export " + ShellQuote(tree.Abs("link.json")) + " " + ShellQuote(tree.Abs("top"))).status, 0);
  ASSERT_EQ(::lstat(tree.Abs("link.json").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::ifstream replaced(tree.Abs("old.json"));
  std::getline(replaced, kept);
  EXPECT_EQ(kept.rfind("[1,2,", 0), 0u) << kept;
}

TEST(DumpCommand, BadDumpsExitWithTwoAndOneLine) {
  SKIP_UNDER_THREAD_SANITIZER();
  TempTree tree;
  std::ofstream(tree.Abs("cut.json")) << "[1,2,{},[{\"name\":\"/x\"},{\"name\":\"a\",\"dsize\":";
  for (const std::string mode : {"--list", "--files", "--report"}) {
    SCOPED_TRACE(mode);
    const CommandResult r = RunCapturing(Sorvane() + " --import " + ShellQuote(tree.Abs("cut.json")) + " " + mode);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sorvane: " + tree.Abs("cut.json") +
                         ": byte 43: the dump ends in the middle of an entry (is it cut short?)\n");
  }
  const CommandResult piped = RunCapturing("printf '[2,0,{},[]]' | " + Sorvane() + " --import - --list");
  EXPECT_EQ(piped.status, 2);
  EXPECT_EQ(piped.err, "sorvane: standard input: byte 1: export format version 2 is not read (version 1 is)\n");
  const CommandResult missing = RunCapturing(Sorvane() + " --import " + ShellQuote(tree.Abs("none.json")) + " --list");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "sorvane: " + tree.Abs("none.json") + ": cannot open it: No such file or directory\n");
  const CommandResult withDir = RunCapturing(Sorvane() + " --import x.json --list /tmp");
  EXPECT_EQ(withDir.status, 2);
  EXPECT_EQ(withDir.err, "sorvane: --import shows the dump's own directory: '/tmp' cannot be given\n");
}

// The command lines run by bash, with a cap on the size of the files they write: a copy
// of standard input that would grow without end stops there, not at a full disk. The
// window library wants a runtime folder of its own.
CommandResult RunBash(const TempTree& tree, const std::string& command) {
  const std::string runtime = tree.Abs("runtime");
  ::mkdir(runtime.c_str(), 0700);
  return RunCapturing("bash -c " + ShellQuote("trap '' XFSZ; ulimit -f 65536; export XDG_RUNTIME_DIR=" +
                                               ShellQuote(runtime) + "; " + command));
}

// The window's first look at a dump and its first rebuild are two reads: a pipe or a FIFO
// is opened and read once, and the rebuild reads the copy kept of it.
TEST(DumpCommand, APipeOrFifoIsReadOnceForTheWindow) {
  SKIP_UNDER_THREAD_SANITIZER();
  TempTree tree;
  tree.WriteFile("top/a/f", 300000);
  tree.WriteFile("top/b/g", 100000);
  const std::string dump = ShellQuote(tree.Abs("d.json"));
  ASSERT_EQ(RunCapturing(Sorvane() + " --export " + dump + " " + ShellQuote(tree.Abs("top"))).status, 0);
  ASSERT_EQ(::mkfifo(tree.Abs("d.fifo").c_str(), 0600), 0);
  const std::string shot = " --screenshot " + ShellQuote(tree.Abs("x.png")) + " --size 500x400";
  const std::string sorvane = "timeout 60 " + Sorvane();
  struct Case {
    const char* what;
    std::string command;
  };
  const std::vector<Case> cases = {
      {"process substitution", sorvane + " --import <(cat " + dump + ")" + shot},
      {"a FIFO", "cat " + dump + " > " + ShellQuote(tree.Abs("d.fifo")) + " & " + sorvane + " --import " +
                     ShellQuote(tree.Abs("d.fifo")) + shot},
      {"standard input from a pipe", "cat " + dump + " | " + sorvane + " --import -" + shot},
      {"standard input from the file", sorvane + " --import -" + shot + " < " + dump},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(tree.Abs("x.png").c_str());
    const CommandResult r = RunBash(tree, c.command);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::ifstream png(tree.Abs("x.png"), std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "\x89PNG");
  }
}

// Standard input is checked as it is copied for the window, the copy is bounded by the
// temporary folder, and a copy that fails says what failed.
TEST(DumpCommand, StandardInputIsCheckedAsItIsCopied) {
  SKIP_UNDER_THREAD_SANITIZER();
  TempTree tree;
  tree.WriteFile("top/f", 4096);
  const std::string dump = ShellQuote(tree.Abs("d.json"));
  ASSERT_EQ(RunCapturing(Sorvane() + " --export " + dump + " " + ShellQuote(tree.Abs("top"))).status, 0);
  tree.MakeDir("tmp");
  const std::string tmp = tree.Abs("tmp");
  const std::string shot = " --screenshot " + ShellQuote(tree.Abs("x.png"));
  struct Case {
    const char* what;
    std::string command;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"no dump", "TMPDIR=" + ShellQuote(tmp) + " timeout 60 " + Sorvane() + " --import -" + shot + " < /dev/zero",
       "sorvane: standard input: byte 0: not an ncdu JSON export (it does not begin with '[')\n"},
      {"a dump that never ends", "(printf '[1,2,{},[{\"name\":\"/x\"}'; yes ' ') | TMPDIR=" + ShellQuote(tmp) +
                                     " timeout 60 " + Sorvane() + " --import -" + shot,
       "sorvane: standard input: no room left for a copy of it in the temporary folder '" + tmp +
           "': File too large; set TMPDIR to a folder with more room\n"},
      {"no temporary folder", "TMPDIR=" + ShellQuote(tmp + "/none") + " timeout 60 " + Sorvane() + " --import -" +
                                  shot + " < <(cat " + dump + ")",
       "sorvane: standard input: cannot make a copy of it in the temporary folder '" + tmp +
           "/none': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandResult r = RunBash(tree, c.command);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(RunCommand("ls -A " + ShellQuote(tmp)), "");
  }
  // The dump that crashed the reader: one line and 2, from a file and from standard input.
  std::ofstream(tree.Abs("cut.json"), std::ios::binary) << "[1,2,{},[{\"name\":\"b\"}],1";
  for (const std::string& from : {ShellQuote(tree.Abs("cut.json")), std::string("- < ") + ShellQuote(tree.Abs("cut.json"))}) {
    const CommandResult r = RunBash(tree, Sorvane() + " --import " + from + " --list");
    EXPECT_EQ(r.status, 2) << from;
    EXPECT_NE(r.err.find(": byte 24: the dump ends early (is it cut short?)\n"), std::string::npos) << r.err;
  }
}

TEST(DumpCommand, NestingDeeperThanMemoryAllowsIsOneLineNotACrash) {
  SKIP_UNDER_SANITIZER();
  TempTree tree;
  {
    std::ofstream deep(tree.Abs("deep.json"), std::ios::binary);
    deep << "[1,2,{},\n[{\"name\":\"/x\"}";
    constexpr int kDepth = 400000;
    for (int i = 0; i < kDepth; ++i) deep << ",[{\"name\":\"d\"}";
    deep << std::string(kDepth, ']') << "]]";
  }
  int refused = 0;
  // From too small to load the program's libraries up to enough for the whole dump.
  for (int megabytes = 32; megabytes <= 256; megabytes += 16) {
    const CommandResult r = RunCapturing("ulimit -v " + std::to_string(megabytes * 1024) + "; exec " + Sorvane() +
                                         " --import " + ShellQuote(tree.Abs("deep.json")) + " --list");
    ASSERT_NE(r.status, -1) << "killed by a signal with " << megabytes << " MB: " << r.err;
    if (r.status == 2) {
      EXPECT_NE(r.err.find(": byte "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("than memory allows"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
      ++refused;
    } else if (r.status != 0 && r.err.find("error while loading shared libraries") == std::string::npos) {
      EXPECT_EQ(r.err, "Error allocating memory\n");
    }
  }
  EXPECT_GT(refused, 0);
}

// Sizes --list gives, by name.
std::map<std::string, std::uint64_t> Listed(const std::string& out) {
  std::map<std::string, std::uint64_t> listed;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    if (line.rfind("total\t", 0) == 0) listed["total"] = std::stoull(line.substr(tab + 1));
    else listed[line.substr(tab + 1)] = std::stoull(line.substr(0, tab));
  }
  return listed;
}

TEST(DumpCommand, ExclusionsLeaveOutExactlyWhatTheyName) {
  SKIP_UNDER_THREAD_SANITIZER();
  TempTree tree;
  tree.WriteFile("top/src/main.c", 4000);
  tree.WriteFile("top/src/main.o", 40000);
  tree.WriteFile("top/src/cache/keep", 7000);        // a folder called cache, but not sub/cache
  tree.WriteFile("top/sub/cache/blob", 80000);
  tree.WriteFile("top/sub/notes.txt", 3000);
  tree.WriteFile("top/build/out.bin", 200000);
  tree.WriteFile("top/pip/CACHEDIR.TAG", 0);
  tree.WriteFile("top/pip/wheel", 60000);
  tree.WriteFile("top/fake/wheel", 10000);
  std::ofstream(tree.Abs("top/pip/CACHEDIR.TAG")) << "Signature: 8a477f597d28d172789f06886806bc55\n# a cache\n";
  std::ofstream(tree.Abs("top/fake/CACHEDIR.TAG")) << "Signature: not the one\n";
  std::ofstream(tree.Abs("patterns")) << "*.o\n\nsub/cache\n";
  tree.SyncFileSystem();
  const std::string top = ShellQuote(tree.Abs("top"));
  auto size = [&](const std::string& rel) { return tree.AllocatedBytes("top/" + rel); };
  const std::uint64_t src = size("src") + size("src/main.c") + size("src/main.o") + size("src/cache") + size("src/cache/keep");
  const std::uint64_t sub = size("sub") + size("sub/cache") + size("sub/cache/blob") + size("sub/notes.txt");
  const std::uint64_t pip = size("pip") + size("pip/CACHEDIR.TAG") + size("pip/wheel");

  const CommandResult plain = RunCapturing(Sorvane() + " --list " + top);
  EXPECT_EQ(Listed(plain.out)["src"], src);
  EXPECT_EQ(plain.err, "");

  const CommandResult byName = RunCapturing(Sorvane() + " --list --exclude build --exclude '*.o' " + top);
  EXPECT_EQ(byName.err, "sorvane: 2 entries were excluded\n");
  auto listed = Listed(byName.out);
  EXPECT_EQ(listed.count("build"), 0u);
  EXPECT_EQ(listed["src"], src - size("src/main.o"));
  EXPECT_EQ(listed["total"], Listed(plain.out)["total"] - size("build") - size("build/out.bin") - size("src/main.o"));

  // The files of a directory leave out the same.
  const CommandResult files = RunCapturing(Sorvane() + " --files --exclude '*.o' " + ShellQuote(tree.Abs("top/src")));
  EXPECT_EQ(files.out, std::to_string(size("src/main.c")) + "\tmain.c\ntotal\t" + std::to_string(size("src/main.c")) + "\n");
  EXPECT_EQ(files.err, "sorvane: 1 entry was excluded\n");

  const CommandResult fromFile = RunCapturing(Sorvane() + " --list --exclude-from " + ShellQuote(tree.Abs("patterns")) + " " + top);
  EXPECT_EQ(fromFile.err, "sorvane: 2 entries were excluded\n");
  listed = Listed(fromFile.out);
  EXPECT_EQ(listed["sub"], sub - size("sub/cache") - size("sub/cache/blob"));
  EXPECT_EQ(listed["src"], src - size("src/main.o"));

  const CommandResult caches = RunCapturing(Sorvane() + " --list --exclude-caches " + top);
  EXPECT_EQ(caches.err, "sorvane: 1 entry was excluded\n");
  listed = Listed(caches.out);
  EXPECT_EQ(listed.count("pip"), 0u);
  EXPECT_EQ(listed["fake"], size("fake") + size("fake/CACHEDIR.TAG") + size("fake/wheel"));
  EXPECT_EQ(listed["total"], Listed(plain.out)["total"] - pip);

  // The settings file's patterns, for the window and the command line alike.
  TempTree config;
  config.MakeDir("sorvane");
  std::ofstream(config.Abs("sorvane/sorvane.ini")) << "[Scan]\nExclude=*.o;build\nExcludeCaches=1\n";
  const CommandResult settings =
      RunCapturing("XDG_CONFIG_HOME=" + ShellQuote(config.Path()) + " " + Sorvane() + " --list " + top);
  EXPECT_EQ(settings.err, "sorvane: 3 entries were excluded\n");
  EXPECT_EQ(Listed(settings.out)["total"],
            Listed(plain.out)["total"] - size("build") - size("build/out.bin") - size("src/main.o") - pip);

  // The export marks what it left out, and the dump reads back without it.
  const CommandResult exported =
      RunCapturing(Sorvane() + " --export - --exclude '*.o' --exclude-caches " + top);
  EXPECT_NE(exported.out.find("{\"name\":\"main.o\",\"excluded\":\"pattern\"}"), std::string::npos);
  EXPECT_NE(exported.out.find("{\"name\":\"pip\",\"excluded\":\"pattern\"}"), std::string::npos);
  EXPECT_EQ(exported.err, "sorvane: 2 entries were excluded\n");
  std::ofstream(tree.Abs("excluded.json")) << exported.out;
  const CommandResult back = RunCapturing(Sorvane() + " --import " + ShellQuote(tree.Abs("excluded.json")) + " --report");
  EXPECT_NE(back.out.find("\nExcluded: 2 entries\n"), std::string::npos) << back.out;
  EXPECT_EQ(back.out.find("free"), std::string::npos) << back.out;
}

}  // namespace
}  // namespace sorvane::test
