// Dumps in ncdu's JSON export format: a dump of a tree reads back as the records a scan of
// that tree gives, whoever wrote it, and a bad dump is refused with the byte that is wrong.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "support/fifo_writer.h"
#include "support/temp_tree.h"
#include "usage/tree/alloc_node.h"
#include "usage/dump/dump_reader.h"
#include "usage/dump/dump_source.h"
#include "usage/dump/dump_writer.h"
#include "usage/scan_helpers.h"

namespace sorvane::test {
namespace {

// Holds the view a read fills, the control it ran under and the read's result together, so a test
// can check all three afterwards.
struct ReadView {
  UsageView view;
  ScanControl control;
  DumpRead read;
};

// Starts from a freshly prepared root, reads the dump from an open descriptor at the given place
// and part, and closes the descriptor before returning.
std::unique_ptr<ReadView> ReadFile(const std::string& file, const std::string& place = "/",
                                   DumpPart part = DumpPart::Tree, const ScanOptions& options = {}) {
  auto result = std::make_unique<ReadView>();
  PrepareRoot(result->view);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << file;
  result->read = ReadDump(fd, result->view, place, part, options, result->control);
  ::close(fd);
  // A finished tree read counts only the entries below the place, so the root itself is added
  // here. A place that is missing from the dump ends with an entryCount of 1.
  if (part == DumpPart::Tree && result->read.status == OpStatus::Done)
    result->view.root->entryCount = result->read.count + 1;
  return result;
}

// Every call writes the same dump.json in the tree, truncating it, so the cases of one test can
// share a tree.
std::unique_ptr<ReadView> ReadText(const TempTree& tree, const std::string& text, const std::string& place = "/",
                                   DumpPart part = DumpPart::Tree, const ScanOptions& options = {}) {
  const std::string file = tree.Abs("dump.json");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before ReadFile opens it. Binary mode keeps raw bytes and newlines as written.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  return ReadFile(file, place, part, options);
}

// Exports the tree at path into file, in the order Open, ExportTree, Commit, and returns the file
// name so it can be passed straight to ReadFile.
std::string ExportToFile(const std::string& path, const std::string& file, const ExclusionRules* rules = nullptr) {
  OutputFile out(file);
  EXPECT_TRUE(out.Open()) << out.Error();
  ScanControl control;
  ExportOptions options;
  options.exclude = rules;
  // A fixed timestamp is used in place of the time of the export.
  options.timestamp = 1700000000;
  std::string error;
  EXPECT_TRUE(ExportTree(path, out, options, control, error)) << error;
  EXPECT_TRUE(out.Commit()) << out.Error();
  return file;
}

// Hard links within a folder and across folders (the first in listing order is credited),
// sparse and empty files, odd names, a symbolic link and a FIFO.
void BuildFixture(const TempTree& tree) {
  tree.WriteFile("top/docs/report.txt", 12000);
  // Three names share one inode: two in docs/ and one in backup/.
  tree.HardLink("top/docs/report.txt", "top/docs/report-copy.txt");
  tree.HardLink("top/docs/report.txt", "top/backup/report.txt");
  tree.WriteFile("top/backup/old/archive", 90000);
  // This link crosses folders: the inode is in backup/old/ and also directly in top/.
  tree.HardLink("top/backup/old/archive", "top/archive-at-top");
  // A sparse file of 1 GiB apparent size makes apparent and allocated sizes differ widely.
  tree.WriteSparseFile("top/images/disk.img", 1ull << 30);
  tree.WriteFile("top/images/small.png", 700);
  // These names hold a newline, the bytes 0xff 0xfe that are never valid UTF-8, and a quote, a
  // backslash and a tab. The directory name adds control bytes, DEL and a lone 0xc3 at its end.
  tree.WriteFile("top/odd/new\nline", 5000);
  tree.WriteFile("top/odd/bad\xff\xfename", 9000);
  tree.WriteFile("top/odd/q\"uo\\te\ttab", 3000);
  tree.MakeDir("top/odd/dir \"\\\x01\x7f\xc3");
  tree.WriteFile("top/odd/dir \"\\\x01\x7f\xc3/inside", 2000);
  tree.WriteFile("top/empty-file", 0);
  tree.MakeDir("top/empty-dir");
  tree.Symlink("docs/report.txt", "top/link");
  // A FIFO is an entry that is neither a regular file nor a directory.
  ASSERT_EQ(::mkfifo(tree.Abs("top/fifo").c_str(), 0644), 0);
  tree.SyncFileSystem();
}

TEST(DumpReader, OwnExportReadsBackAsTheScanOfTheTree) {
  TempTree tree;
  BuildFixture(tree);
  const std::string file = ExportToFile(tree.Abs("top"), tree.Abs("own.json"));
  // One export serves both runs, so the dump has to carry both the apparent and the allocated size
  // of each entry.
  for (const bool apparent : {false, true}) {
    SCOPED_TRACE(apparent ? "apparent sizes" : "allocated sizes");
    ScanOptions options;
    options.apparentSize = apparent;
    const auto scanned = ScanPath(tree.Abs("top"), options);
    const auto read = ReadFile(file, "/", DumpPart::Tree, options);
    ASSERT_EQ(read->read.status, OpStatus::Done) << read->read.error;
    // The root's name in the dump is the absolute path that was exported.
    EXPECT_EQ(read->read.rootName, tree.Abs("top"));
    ExpectSameTree(*read->view.root, scanned->Root());
  }
  // The same dump on one line, and with its entries two to a line, reads the same.
  std::stringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  std::string oneLine = text.str(), paired = text.str();
  // Removing every newline puts the whole dump on a single line.
  std::erase(oneLine, '\n');
  // Each ",\n" found is counted; at every second one the newline at at + 1 is erased. After the
  // erase, at points at the comma, and ++at moves on, so entries end up two to a line.
  for (std::size_t at = 0, n = 0; (at = paired.find(",\n", at)) != std::string::npos; ++at)
    if (++n % 2 == 0) paired.erase(at + 1, 1);
  for (const std::string& variant : {oneLine, paired}) {
    const auto read = ReadText(tree, variant);
    ASSERT_EQ(read->read.status, OpStatus::Done) << read->read.error << "\n" << variant;
    // ReadText reads with default options, so the read is compared with a scan using the same
    // defaults.
    ExpectSameTree(*read->view.root, ScanPath(tree.Abs("top"))->Root());
  }
}

TEST(DumpReader, NcduExportReadsBackAsTheScanOfTheTree) {
  TempTree tree;
  BuildFixture(tree);
  const std::string file = tree.Abs("ncdu.json");
  int status = 0;
  // Runs ncdu itself on the same tree, so this test needs ncdu on the path; a nonzero exit fails
  // it here.
  RunCommand("ncdu -0 -x -o " + ShellQuote(file) + " " + ShellQuote(tree.Abs("top")) + " 2>&1", &status);
  ASSERT_EQ(status, 0);
  const auto scanned = ScanPath(tree.Abs("top"));
  const auto read = ReadFile(file);
  ASSERT_EQ(read->read.status, OpStatus::Done) << read->read.error;
  ExpectSameTree(*read->view.root, scanned->Root());
  // Our own dump of the tree is ncdu's, line for line, after the metadata (ncdu ends it
  // without a newline).
  std::ifstream ours(ExportToFile(tree.Abs("top"), tree.Abs("own.json"))), theirs(file);
  std::string ourLine, theirLine;
  std::getline(ours, ourLine);
  std::getline(theirs, theirLine);
  // Only the first 40 characters of the metadata line are compared: the program name and the start
  // of the version string. The rest of that line is expected to differ between the two writers.
  EXPECT_EQ(ourLine.substr(0, 40), "[1,2,{\"progname\":\"sorvane\",\"progver\":\"1.");
  std::stringstream ourRest, theirRest;
  ourRest << ours.rdbuf();
  theirRest << theirs.rdbuf();
  // From the second line on, the two files match byte for byte, except that ours ends with a
  // newline.
  EXPECT_EQ(ourRest.str(), theirRest.str() + "\n");
}

TEST(DumpReader, APlaceBelowTheRootReadsAsTheScanOfThatDirectory) {
  TempTree tree;
  BuildFixture(tree);
  const std::string file = ExportToFile(tree.Abs("top"), tree.Abs("own.json"));
  // The link in backup/ is its inode's first occurrence once docs/ is not part of the read.
  const auto read = ReadFile(file, "/backup/");
  ASSERT_EQ(read->read.status, OpStatus::Done) << read->read.error;
  // found tells whether the place was present in the dump.
  EXPECT_TRUE(read->read.found);
  ExpectSameTree(*read->view.root, ScanPath(tree.Abs("top/backup"))->Root());

  // A place that is not in the dump is no error: the read is Done, found is false, and the root
  // stays empty.
  const auto missing = ReadFile(file, "/backup/nothing/");
  EXPECT_EQ(missing->read.status, OpStatus::Done);
  EXPECT_FALSE(missing->read.found);
  EXPECT_EQ(missing->view.root->entryCount, 1u);
  EXPECT_EQ(missing->view.root->firstChild, nullptr);
}

TEST(DumpReader, FilesOfADirectoryInListingOrderWithTheirSizes) {
  TempTree tree;
  BuildFixture(tree);
  const std::string file = ExportToFile(tree.Abs("top"), tree.Abs("own.json"));
  // Only the files directly in /odd/ are read. The subdirectory, whose name starts with "dir ",
  // has no place in the listing, so the count is the three files.
  const auto read = ReadFile(file, "/odd/", DumpPart::Files);
  ASSERT_EQ(read->read.status, OpStatus::Done) << read->read.error;
  std::vector<std::string> expected;
  for (const std::string& name : ListingOrder(tree.Abs("top/odd"), false))
    if (name.rfind("dir ", 0) != 0) expected.push_back(name);
  EXPECT_EQ(ChildNames(*read->view.root), expected);
  EXPECT_EQ(read->read.count, 3u);
  // With default options the sizes are allocated ones, so each file is compared with its allocated
  // bytes on disk.
  for (const DirNode* f = read->view.root->firstChild; f != nullptr; f = f->next)
    EXPECT_EQ(f->treeBytes, tree.AllocatedBytes("top/odd/" + FsName(*f))) << FsName(*f);
}

// gdu sets hlnkc only on a link it did not count. Here "first" has no flag and "again" does, so
// the total is 4096 for "first" alone.
TEST(DumpReader, GduMarksOnlyTheLinksItDidNotCount) {
  TempTree tree;
  const auto read = ReadText(tree,
                             "[1,2,{\"progname\":\"gdu\"},\n[{\"name\":\"/x\"},"
                             "{\"name\":\"first\",\"asize\":10,\"dsize\":4096},"
                             "[{\"name\":\"d\"},{\"name\":\"again\",\"asize\":10,\"dsize\":4096,\"ino\":5,\"hlnkc\":true}]]]",
                             "/", DumpPart::Tree);
  ASSERT_EQ(read->read.status, OpStatus::Done) << read->read.error;
  EXPECT_EQ(read->view.root->treeBytes, 4096u);
  // ncdu marks every link and gives each its inode: the first is counted.
  const auto ncdu = ReadText(tree,
                             "[1,2,{\"progname\":\"ncdu\"},\n[{\"name\":\"/x\"},"
                             "[{\"name\":\"d\"},{\"name\":\"b\",\"dsize\":4096,\"ino\":5,\"hlnkc\":true,\"nlink\":2}],"
                             "{\"name\":\"a\",\"dsize\":4096,\"ino\":5,\"hlnkc\":true,\"nlink\":2}]]");
  ASSERT_EQ(ncdu->read.status, OpStatus::Done) << ncdu->read.error;
  EXPECT_EQ(ncdu->view.root->treeBytes, 4096u);
  EXPECT_EQ(ncdu->view.root->firstChild->treeBytes, 4096u);
  EXPECT_EQ(ncdu->view.root->ownBytes, 0u);
}

// gdu 5.37 and later give each directory's line the totals of its subtree, with "items";
// they count once, whatever lies below. The dumps are gdu's own test dumps, from
// report/import_test.go in https://github.com/dundee/gdu (TestReadAnalysis,
// TestReadAnalysisPreservesTruncatedDirectoryStats, TestReadAnalysisRecomputesEmptyDirStats).
TEST(DumpReader, GduSubtreeTotalsOnDirectoryLinesCountOnce) {
  const std::string gduTest =
      "[1,2,{\"progname\":\"gdu\",\"progver\":\"development\",\"timestamp\":1626806293},\n"
      "[{\"name\":\"/home/xxx\",\"asize\":47000000,\"dsize\":64000000,\"items\":6,\"mtime\":1629333600},\n"
      "{\"name\":\"gdu.json\",\"asize\":33805233,\"dsize\":33808384},\n"
      "{\"name\":\"sock\",\"notreg\":true},\n"
      "[{\"name\":\"app\",\"asize\":10022,\"dsize\":20480,\"items\":4},\n"
      "{\"name\":\"app.go\",\"asize\":4638,\"dsize\":8192},\n"
      "{\"name\":\"app_linux_test.go\",\"asize\":1410,\"dsize\":4096},\n"
      "{\"name\":\"app_linux_test2.go\",\"ino\":1234,\"hlnkc\":true,\"asize\":1410,\"dsize\":4096},\n"
      "{\"name\":\"app_test.go\",\"asize\":4974,\"dsize\":8192}],\n"
      "{\"name\":\"main.go\",\"asize\":3205,\"dsize\":4096,\"mtime\":1629333600}]]\n";
  const std::string gduSummary =
      "[1,2,{\"progname\":\"gdu\",\"progver\":\"development\",\"timestamp\":0},\n"
      "[{\"name\":\"/root\",\"asize\":4096,\"dsize\":4096,\"items\":3},\n"
      "[{\"name\":\"summary\",\"asize\":4096,\"dsize\":4096,\"items\":2}]]]\n";
  const std::string gduEmpty =
      "[1,2,{\"progname\":\"gdu\",\"progver\":\"development\",\"timestamp\":0},\n"
      "[{\"name\":\"/empty\",\"asize\":512,\"dsize\":0,\"items\":1}]]\n";
  // The same lines from another writer are a directory's own sizes, as ncdu writes them.
  std::string notGdu = gduTest;
  notGdu.replace(notGdu.find("gdu\""), 3, "xyz");
  struct Case {
    const char* what;
    const std::string& text;
    std::string place;
    bool apparent;
    std::uint64_t total;
  };
  // For gdu, the root line's dsize of 64000000 is the total of its subtree. At /app/ the allocated
  // total 20480 matches the files it lists, 8192 + 4096 + 8192, with the flagged link left out.
  // The apparent total 10022 is smaller than the listed 4638 + 1410 + 4974 = 11022, so 11022 wins.
  // The summary dump's two lines of 4096 make 4096, not 8192. Another writer's lines add up entry
  // by entry.
  const std::vector<Case> cases = {
      {"gdu's test dump", gduTest, "/", false, 64000000},
      {"gdu's test dump, apparent sizes", gduTest, "/", true, 47000000},
      // Below the root the directory's own total holds: the files and nothing more.
      {"gdu's test dump below the root", gduTest, "/app/", false, 20480},
      // A total smaller than what is listed below gives way to it.
      {"gdu's test dump below the root, apparent", gduTest, "/app/", true, 4638 + 1410 + 4974},
      {"a directory summarised by depth", gduSummary, "/", false, 4096},
      {"an empty directory", gduEmpty, "/", false, 0},
      {"an empty directory, apparent", gduEmpty, "/", true, 512},
      {"another writer", notGdu, "/", false, 64000000 + 33808384 + 20480 + 8192 + 4096 + 4096 + 8192 + 4096},
  };
  TempTree tree;
  // All cases rewrite the same dump.json in one tree.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanOptions options;
    options.apparentSize = c.apparent;
    const auto read = ReadText(tree, c.text, c.place, DumpPart::Tree, options);
    ASSERT_EQ(read->read.status, OpStatus::Done) << read->read.error;
    EXPECT_EQ(read->view.root->treeBytes, c.total);
  }
  // The subtree's share stays with the subdirectory: the root's own part is the rest.
  const auto read = ReadText(tree, gduTest);
  // The root's first child is app, the one directory at the top.
  const DirNode* app = read->view.root->firstChild;
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->treeBytes, 20480u);
  // The root keeps the rest of its subtree total: 64000000 - 20480 = 63979520.
  EXPECT_EQ(read->view.root->ownBytes, 64000000u - 20480u);
}

TEST(DumpReader, ExcludedAndUnreadableEntriesAreCountedApart) {
  TempTree tree;
  // The field "future" and the trailing "later" element are not part of the model; the read still
  // finishes.
  const auto read = ReadText(tree,
                             "[1,2,{},[{\"name\":\"/x\",\"dsize\":4096},"
                             "{\"name\":\"cache\",\"excluded\":\"pattern\"},"
                             "{\"name\":\"mnt\",\"excluded\":\"otherfs\"},"
                             "[{\"name\":\"locked\",\"dsize\":4096,\"read_error\":true}],"
                             "{\"name\":\"f\",\"dsize\":8192,\"future\":[1,{\"x\":null}]}],\"later\"]");
  ASSERT_EQ(read->read.status, OpStatus::Done) << read->read.error;
  // Two entries carry "excluded", yet the count of excluded entries is 1.
  EXPECT_EQ(read->read.excluded, 1u);
  // The directory with read_error counts as unreadable, and its 4096 bytes still count toward the
  // total.
  EXPECT_EQ(read->control.UnreadableDirs(), 1u);
  EXPECT_EQ(read->view.root->treeBytes, 4096u + 4096u + 8192u);
  EXPECT_EQ(read->view.root->largestName, std::string("f"));
}

// Each bad dump is refused with its own message at its own byte; nothing of it stays.
TEST(DumpReader, BadDumpsAreRefusedNamingTheByte) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  // head is 23 bytes, so the tree's '[' is byte 23 and the first entry after "/x" begins at byte
  // 38. Errors point at the byte where the fault begins. For "name with slash", the name's opening
  // quote is byte 46. For "negative size", the '-' is byte 58. For "text after the end", the 'x'
  // after "]] " is byte 40.
  const std::string head = "[1,2,{\"progname\":\"x\"},\n";
  const std::vector<Case> cases = {
      {"empty file", "", "byte 0: not an ncdu JSON export (it does not begin with '[')"},
      {"other JSON", "{\"a\":1}", "byte 0: not an ncdu JSON export (it does not begin with '[')"},
      {"text", "hello", "byte 0: not an ncdu JSON export (it does not begin with '[')"},
      {"major version 2", "[2,0,{},[{\"name\":\"/\"}]]", "byte 1: export format version 2 is not read (version 1 is)"},
      {"version not a number", "[\"1\",2,{},[{\"name\":\"/\"}]]", "byte 1: expected a version number, found '\"'"},
      {"no tree", "[1,2,{}]", "byte 7: expected ',', found ']'"},
      {"cut in an entry", head + "[{\"name\":\"/x\"},{\"name\":\"a\",\"as", "byte 53: the dump ends in the middle of an entry (is it cut short?)"},
      {"cut between entries", head + "[{\"name\":\"/x\"},{\"name\":\"a\"}", "byte 50: the dump ends early (is it cut short?)"},
      {"cut in a directory", head + "[{\"name\":\"/x\"},[{\"name\":\"a\"},", "byte 52: the dump ends early (is it cut short?)"},
      {"name with NUL", head + "[{\"name\":\"/x\"},{\"name\":\"a\\u0000b\"}]]", "byte 46: a name holds a NUL byte"},
      {"name with slash", head + "[{\"name\":\"/x\"},{\"name\":\"a/b\"}]]", "byte 46: a name holds '/'"},
      {"name dot-dot", head + "[{\"name\":\"/x\"},[{\"name\":\"..\"}]]", "byte 47: a name that is '.' or '..'"},
      {"empty name", head + "[{\"name\":\"/x\"},{\"name\":\"\"}]]", "byte 46: an empty name"},
      {"no name", head + "[{\"name\":\"/x\"},{\"asize\":1}]]", "byte 38: an entry without a name"},
      {"negative size", head + "[{\"name\":\"/x\"},{\"name\":\"a\",\"asize\":-5}]]",
       "byte 58: \"asize\" is not a whole number of bytes or a count"},
      {"size as text", head + "[{\"name\":\"/x\"},{\"name\":\"a\",\"dsize\":\"12\"}]]",
       "byte 58: \"dsize\" is not a whole number of bytes or a count"},
      {"fractional size", head + "[{\"name\":\"/x\"},{\"name\":\"a\",\"dsize\":1.5}]]",
       "byte 58: \"dsize\" is not a whole number of bytes or a count"},
      {"bad size late in a run", head + "[{\"name\":\"/x\"},\n{\"name\":\"a\"},\n{\"name\":\"b\"},\n{\"name\":\"c\",\"asize\":-1},\n{\"name\":\"d\"}]]",
       "byte 87: \"asize\" is not a whole number of bytes or a count"},
      {"bad JSON late in a run", head + "[{\"name\":\"/x\"},\n{\"name\":\"a\"},\n{\"name\":\"b\"},\n{\"name\":\"c\" 1},\n{\"name\":\"d\"}]]",
       "byte 79: an entry with text that is not JSON"},
      {"flag not a boolean", head + "[{\"name\":\"/x\"},{\"name\":\"a\",\"hlnkc\":1}]]", "byte 58: \"hlnkc\" is not true or false"},
      {"directory without info", head + "[{\"name\":\"/x\"},[[{\"name\":\"a\"}]]]", "byte 39: expected an info object, found '['"},
      {"string as entry", head + "[{\"name\":\"/x\"},\"a\"]]", "byte 38: expected an entry, found '\"'"},
      {"bad JSON in an entry", head + "[{\"name\":\"/x\"},{\"name\":\"a\",}]]", "byte 50: an entry with text that is not JSON"},
      {"raw newline in a name", head + "[{\"name\":\"/x\"},{\"name\":\"a\nb\"}]]",
       "byte 48: an entry with a control character inside a string"},
      {"text after the end", head + "[{\"name\":\"/x\"}]] x", "byte 40: text after the end of the dump"},
      // The buffer moved at the end of the file: the values read last keep their place.
      {"ends in a version", "[1", "byte 2: the dump ends early (is it cut short?)"},
      {"ends after a later element", "[1,2,{},[{\"name\":\"b\"}],1", "byte 24: the dump ends early (is it cut short?)"},
      {"metadata not JSON", "[1,2,{\"progname\":gdu},[{\"name\":\"/\"}]]", "byte 17: the metadata is not JSON"},
      {"garbage after the tree", "[1,2,{},[{\"name\":\"/\"}],garbage,,,]", "byte 23: the value is not JSON"},
      {"empty element after the tree", "[1,2,{},[{\"name\":\"/\"}],1,,]", "byte 25: expected a value, found ','"},
      {"unused field not JSON", head + "[{\"name\":\"/x\"},{\"name\":\"a\",\"mtime\":12x}]]",
       "byte 60: an entry with text that is not JSON"},
      {"unused array not JSON", head + "[{\"name\":\"/x\"},{\"name\":\"a\",\"ext\":[1,,2]}]]",
       "byte 59: an entry with text that is not JSON"},
      {"unused field in a raw-byte entry (at the brace after tru)", head + "[{\"name\":\"/x\"},{\"name\":\"\xff\xfe\",\"u\":tru}]]",
       "byte 58: an entry with text that is not JSON"},
      // Opening the second would show the first, and a refresh would merge them.
      {"two directories of one name", head + "[{\"name\":\"/x\"},[{\"name\":\"d\"}],\n[{\"name\":\"d\"}]]]",
       "byte 63: a second directory of the same name in one directory"},
  };
  // All cases share one tree, since each ReadText overwrites the dump.
  TempTree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = ReadText(tree, c.text);
    EXPECT_EQ(read->read.status, OpStatus::BadInput);
    EXPECT_EQ(read->read.error, c.error);
    // A refused read leaves the root with no children and no bytes, even when entries before the
    // bad byte were valid.
    EXPECT_EQ(read->view.root->firstChild, nullptr);
    EXPECT_EQ(read->view.root->treeBytes, 0u);
  }
}


// A read of source on another thread, given up after 10 seconds; the path is opened for
// writing then, which ends a read blocked on the FIFO, so that a failure does not hang.
DumpRead ReadWithin(const DumpSource& source, const std::string& fifo, ScanControl& control, UsageView& view,
                    FifoWriter* writer = nullptr) {
  // The lambda captures by reference. The code below waits on read.get() whatever happens, so the
  // referenced objects outlive the read.
  auto read = std::async(std::launch::async, [&] { return source.Read(view, "/", DumpPart::Tree, {}, control); });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the read of " << fifo << " still waits after 10 seconds";
    // The writer is released first, so that it does not keep holding the FIFO.
    if (writer != nullptr) writer->Release();
    // Opening for writing lets a reader blocked in open on the FIFO go on. With O_NONBLOCK the
    // open fails when no reader has it open, which is why fd is checked before close.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  // get() waits for the read to end, so view and control are not destroyed while the read still
  // uses them.
  return read.get();
}

// With keep true, the first read's copy serves every later read. With keep false, a later read is
// refused with the message checked below.
TEST(DumpSource, AFifoIsOpenedAndReadOnceAndItsCopyServesTheReadsAfter) {
  TempTree tree;
  const std::string fifo = tree.Abs("dump.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string text = "[1,2,{},[{\"name\":\"/x\"},[{\"name\":\"d\"},{\"name\":\"f\",\"dsize\":8192}]]]";
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    DumpSource source(fifo, keep);
    {
      // The writer's scope ends before the later reads, so from then on nothing writes to the
      // FIFO.
      FifoWriter writer(fifo, text, false);
      UsageView view;
      PrepareRoot(view);
      ScanControl control;
      const DumpRead first = ReadWithin(source, fifo, control, view);
      ASSERT_EQ(first.status, OpStatus::Done) << first.error;
      EXPECT_EQ(view.root->treeBytes, 8192u);
    }
    // No writer now: a second open of the FIFO would wait for one.
    for (int again = 0; again < 2; ++again) {
      UsageView view;
      PrepareRoot(view);
      ScanControl control;
      const DumpRead later = ReadWithin(source, fifo, control, view);
      if (keep) {
        EXPECT_EQ(later.status, OpStatus::Done) << later.error;
        EXPECT_EQ(view.root->treeBytes, 8192u);
      } else {
        EXPECT_EQ(later.status, OpStatus::BadInput);
        EXPECT_EQ(later.error, "it can be read only once (it is not a regular file), and it has been read");
      }
    }
  }
}

TEST(DumpSource, StopEndsAReadWaitingOnASilentFifo) {
  TempTree tree;
  const std::string fifo = tree.Abs("dump.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A writer that has not come yet, and one that came and went silent mid-dump.
  for (const bool writes : {false, true}) {
    SCOPED_TRACE(writes ? "silent writer" : "no writer");
    std::unique_ptr<FifoWriter> writer;
    // This writer sends only the start of a dump and then writes nothing more.
    if (writes) writer = std::make_unique<FifoWriter>(fifo, "[1,2,{},[{\"name\":\"/x\"},", true);
    DumpSource source(fifo, true);
    UsageView view;
    PrepareRoot(view);
    ScanControl control;
    // Cancel comes from another thread after 300 ms, while the read is blocked waiting for bytes
    // or for a writer.
    std::thread stop([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      control.Cancel();
    });
    const DumpRead read = ReadWithin(source, fifo, control, view, writer.get());
    stop.join();
    // A cancelled read leaves the root without children.
    EXPECT_EQ(read.status, OpStatus::Cancelled) << read.error;
    EXPECT_EQ(view.root->firstChild, nullptr);
  }
}

TEST(DumpReader, RawBytesInNamesAreKeptAndEscapesAreDecoded) {
  TempTree tree;
  const auto read = ReadText(tree,
                             "[1,2,{},[{\"name\":\"/x\"},[{\"name\":\"caf\xc3\xa9 \xff\xfe\\u00e9\\\"\\\\\\n\"},"
                             "{\"name\":\"f\\ud83d\\ude00\",\"dsize\":512}]]]");
  ASSERT_EQ(read->read.status, OpStatus::Done) << read->read.error;
  const DirNode* dir = read->view.root->firstChild;
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(FsName(*dir), "caf\xc3\xa9 \xff\xfe\xc3\xa9\"\\\n");
  EXPECT_EQ(dir->largestName, std::string("f\xf0\x9f\x98\x80"));
}

TEST(DumpReader, ADeepDumpIsReadWithoutRecursion) {
  TempTree tree;
  // 100000 nested directory arrays would take as many stack frames if they were read by recursion.
  constexpr int kDepth = 100000;
  std::string text = "[1,2,{},[{\"name\":\"/x\"}";
  for (int i = 0; i < kDepth; ++i) text += ",[{\"name\":\"d\",\"dsize\":4096}";
  text += ",{\"name\":\"bottom\",\"dsize\":512}";
  // kDepth brackets close the nested directories; the final "]]" closes the root's directory array
  // and the outer dump array.
  text.append(kDepth, ']');
  text += "]]";
  const auto read = ReadText(tree, text);
  ASSERT_EQ(read->read.status, OpStatus::Done) << read->read.error;
  // Each level has 4096 bytes and the bottom file 512: 4096 * 100000 + 512 = 409600512.
  EXPECT_EQ(read->view.root->treeBytes, 4096ull * kDepth + 512);
}

}  // namespace
}  // namespace sorvane::test
