/*
 * Tests the scan history kept in an SQLite file: snapshots of scanned trees are stored with
 * HistoryStore::Record, read back with ScansOf and DirAt, and compared with a fresh scan through
 * CompareDir. Each fixture test starts from the tree written by WriteTreeBeforeChanges, and Change
 * applies a fixed set of edits to it. Further tests cover damaged files moved aside under a .bad
 * name, a folder that cannot be written, two processes writing at once, weekly retention, the size
 * cap and how the file path is built from the environment.
 */
#include "usage/control/history_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "scan_helpers.h"
#include "support/changing_tree.h"
#include "support/temp_tree.h"
#include "usage/control/history_change.h"
#include "usage/control/history_location.h"
#include "usage/control/history_writer.h"

namespace sorvane {
namespace {

// Scans path now and flattens it into a snapshot whose place is the fixed drive id, the given
// file-system path and the shown path; the caller supplies the time so scans order predictably.
HistorySnapshot SnapshotOf(const std::string& path, const std::string& fsPath, std::int64_t time) {
  const auto scanned = test::ScanPath(path);
  HistorySnapshot snapshot;
  snapshot.place = {"test:drive", fsPath, path};
  snapshot.time = time;
  SnapshotTree(scanned->Root(), snapshot);
  return snapshot;
}

// Opens the history file on a connection of its own to run one query; returns the first column of
// the first row, or -1 when no row comes back.
std::int64_t CountRows(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  const std::int64_t n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return n;
}

class HistoryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.MakeDir("state");
    // Only the state folder is made here; the sorvane folder below it is left to the code under
    // test.
    file = tree.Abs("state/sorvane/history.sqlite");
    test::WriteTreeBeforeChanges(tree);
  }
  // grow +2 blocks, shrink -4, new, gone (with its subfolder), old-name renamed.
  void Change() { test::ChangeTree(tree); }
  test::TempTree tree;
  std::string file;
};

TEST_F(HistoryStoreTest, SecondScanShowsGrowShrinkNewGoneAndRenameAsGonePlusNew) {
  HistoryStore store;
  std::string message, error;
  ASSERT_TRUE(store.Open(file, message)) << message;
  EXPECT_EQ(message, "");
  const HistorySnapshot first = SnapshotOf(tree.Abs("top"), "/top/", 1000);
  ASSERT_TRUE(store.Record(first, {}, error)) << error;
  Change();
  // Scanned after the change, this is the current tree that gets compared with the first stored
  // snapshot.
  const auto now = test::ScanPath(tree.Abs("top"));

  const HistoryPlace top{"test:drive", "/top/", tree.Abs("top")};
  const std::vector<HistoryScan> scans = store.ScansOf(top);
  ASSERT_EQ(scans.size(), 1u);
  EXPECT_EQ(scans[0].time, 1000);
  EXPECT_EQ(scans[0].bytes, first.dirs[0].bytes);
  // DirAt rebuilds the stored top folder as it stood in that scan, with its children, for
  // CompareDir to compare against.
  const std::optional<StoredDir> then = store.DirAt(scans[0].id, top);
  ASSERT_TRUE(then);
  const DirChanges changes = CompareDir(now->Root(), *then);

  struct Case {
    const char* name;
    bool isNew;
    bool grew;
    std::uint64_t delta;
  };
  // Deltas are unsigned and grew gives the direction: shrink lost four 4096-byte blocks, while
  // grow and the new folders are measured from what is now on disk, because allocation depends on
  // the file system; the renamed folder counts as new at its full size.
  const Case cases[] = {
      {"grow", false, true, tree.AllocatedBytes("top/grow/b")},
      {"shrink", false, false, 4096 * 4},
      {"same", false, false, 0},
      {"new", true, true, tree.AllocatedBytes("top/new") + tree.AllocatedBytes("top/new/a")},
      {"new-name", true, true, tree.AllocatedBytes("top/new-name") + tree.AllocatedBytes("top/new-name/a")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto it = changes.entries.find(c.name);
    ASSERT_NE(it, changes.entries.end());
    EXPECT_EQ(it->second.isNew, c.isNew);
    EXPECT_EQ(it->second.grew, c.grew);
    EXPECT_EQ(it->second.delta, c.delta);
  }
  EXPECT_EQ(changes.goneDirs, 2u);  // gone and old-name; gone/deep is inside gone
  // goneBytes must equal the first snapshot's sizes of the two vanished top-level folders: every
  // entry other than the root whose parent is index 0 and whose name is gone or old-name.
  EXPECT_EQ(changes.goneBytes, [&] {
    std::uint64_t sum = 0;
    for (const HistoryDir& d : first.dirs)
      if (&d != &first.dirs[0] && d.parent == 0 && (first.Name(d) == "gone" || first.Name(d) == "old-name"))
        sum += d.bytes;
    return sum;
  }());
  EXPECT_EQ(changes.files.delta, 0u);

  // The second scan stores the changed folders, tombstones for the gone ones, and no more.
  HistorySnapshot second = SnapshotOf(tree.Abs("top"), "/top/", 2000);
  ASSERT_TRUE(store.Record(second, {}, error)) << error;
  // top, grow, shrink, new, new-name; gone, gone/deep, old-name as gone.
  EXPECT_EQ(CountRows(file, "SELECT count(*) FROM usage WHERE scan=2"), 8);
  EXPECT_EQ(CountRows(file, "SELECT count(*) FROM usage WHERE scan=2 AND bytes IS NULL"), 3);
  // The first scan still reads as it was; the second does not see the gone folder.
  const HistoryPlace gone{"test:drive", "/top/gone/", ""};
  // Scan 1 still resolves the gone folder, while in scan 2 its tombstone hides it, so DirAt finds
  // nothing.
  EXPECT_TRUE(store.DirAt(1, gone));
  EXPECT_FALSE(store.DirAt(2, gone));
  ASSERT_EQ(store.ScansOf(top).size(), 2u);

  // An identical third scan stores nothing but its scan row, and compares as unchanged.
  ASSERT_TRUE(store.Record(SnapshotOf(tree.Abs("top"), "/top/", 3000), {}, error));
  // The identical third scan adds no usage rows, yet DirAt(3, top) must still rebuild top from the
  // rows of earlier scans.
  EXPECT_EQ(CountRows(file, "SELECT count(*) FROM usage WHERE scan=3"), 0);
  const DirChanges none = CompareDir(test::ScanPath(tree.Abs("top"))->Root(), *store.DirAt(3, top));
  EXPECT_EQ(none.goneDirs, 0u);
  for (const auto& [name, change] : none.entries) EXPECT_TRUE(!change.isNew && change.delta == 0) << name;
}

TEST_F(HistoryStoreTest, ScansOfAFolderAndOfItsParentAgreeOnTheFolder) {
  HistoryStore store;
  std::string message, error;
  ASSERT_TRUE(store.Open(file, message));
  ASSERT_TRUE(store.Record(SnapshotOf(tree.Abs("top"), "/top/", 1000), {}, error));
  ASSERT_TRUE(store.Record(SnapshotOf(tree.Abs("top/shrink"), "/top/shrink/", 2000), {}, error));
  ASSERT_TRUE(store.Record(SnapshotOf(tree.Abs("top"), "/top/", 3000), {}, error));
  // Two scans of top, which contain shrink, and one of shrink itself; all three must report the
  // same size for it.
  const std::vector<HistoryScan> scans = store.ScansOf({"test:drive", "/top/shrink/", ""});
  ASSERT_EQ(scans.size(), 3u);
  EXPECT_EQ(scans[0].bytes, scans[1].bytes);
  EXPECT_EQ(scans[1].bytes, scans[2].bytes);
  // The middle scan is shrink's own, so its shown path is shrink's real path rather than one
  // derived from top.
  EXPECT_EQ(scans[1].shownPath, tree.Abs("top/shrink"));
  // The folder's own scan does not cover its parent.
  EXPECT_EQ(store.ScansOf({"test:drive", "/top/", ""}).size(), 2u);
}

TEST_F(HistoryStoreTest, SizeModeOrExclusionChangeComparesNothing) {
  HistoryScan earlier;
  earlier.apparentSize = false;
  earlier.exclusions = "*.o\n";
  // An empty reason means the size mode and the exclusion text both match; otherwise the text
  // names which of the two differs.
  EXPECT_EQ(WhyNotComparable(false, "*.o\n", earlier), "");
  EXPECT_EQ(WhyNotComparable(true, "*.o\n", earlier), "the earlier scan counted the blocks on disk, this one file sizes");
  EXPECT_EQ(WhyNotComparable(false, "", earlier), "the earlier scan left out other entries");
  DirChanges refused;
  refused.refusal = "x";
  DirNode node;
  // Any refusal text makes ChangeOf report no change for a node.
  EXPECT_FALSE(ChangeOf(refused, node, false));
}

TEST_F(HistoryStoreTest, DamagedFileIsSetAsideOnceAndANewOneStarted) {
  // Two kinds of damage, each followed by 8192 filler bytes; std::string(content) stops at the
  // embedded NUL, so the second writes only the header text before the filler.
  for (const char* content : {"not a database at all, just text", "SQLite format 3\0garbage page"}) {
    SCOPED_TRACE(content);
    test::RunCommand("mkdir -p '" + tree.Abs("state/sorvane") + "'");
    std::ofstream(file, std::ios::binary) << std::string(content) << std::string(8192, '\x5a');
    HistoryStore store;
    std::string message, error;
    ASSERT_TRUE(store.Open(file, message));
    // Open still succeeds, after moving the damaged file to history.sqlite.bad and saying so in a
    // single line that names it.
    EXPECT_NE(message.find("history.sqlite.bad"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
    std::ifstream bad(file + ".bad", std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(bad)), {});
    // The first eight bytes show the .bad file is the damaged file itself, moved aside rather than
    // rewritten.
    EXPECT_EQ(kept.substr(0, 8), std::string(content).substr(0, 8));
    ASSERT_TRUE(store.Record(SnapshotOf(tree.Abs("top"), "/top/", 1000), {}, error)) << error;
    HistoryStore again;
    ASSERT_TRUE(again.Open(file, message));
    // A fresh store on the new file reports nothing and sees the one scan recorded after the
    // set-aside.
    EXPECT_EQ(message, "");
    EXPECT_EQ(again.ScansOf({"test:drive", "/top/", ""}).size(), 1u);
    // Removes everything whose name begins with the history file's name, so the next case starts
    // without a file or a .bad copy.
    test::RunCommand("rm -f '" + file + "'*");
  }
}

TEST_F(HistoryStoreTest, DamageInsideTheFileFoundWhileWritingSetsItAsideToo) {
  // A history of some size, its middle pages then overwritten.
  HistorySnapshot big;
  big.place = {"test:drive", "/big/", ""};
  big.dirs.push_back({0, 0, 0, 3001, 0});
  for (std::uint32_t i = 1; i <= 3000; ++i) {
    const std::string name = "folder " + std::to_string(i);
    // Each child's name is appended to big.names, and its entry records that name's offset and
    // length in it.
    big.dirs.push_back({0, static_cast<std::uint32_t>(big.names.size()), static_cast<std::uint32_t>(name.size()), 1, i});
    big.names += name;
  }
  {
    HistoryStore store;
    std::string message, error;
    ASSERT_TRUE(store.Open(file, message));
    ASSERT_TRUE(store.Record(big, {}, error)) << error;
  }
  {
    std::fstream damage(file, std::ios::binary | std::ios::in | std::ios::out);
    // Overwrites 24 pages of 4096 bytes starting after the first eight, which stay as written, so
    // Open may accept the file and the damage then show up during Record.
    damage.seekp(8 * 4096);
    damage << std::string(24 * 4096, '\xff');
  }
  HistoryStore store;
  std::string message, error, notice;
  const bool opened = store.Open(file, message);
  ASSERT_TRUE(opened) << message;
  big.time = 2000;
  // Changing one folder's bytes gives Record something to write, so it reads and writes pages of
  // the damaged file.
  big.dirs[5].bytes += 1;
  EXPECT_TRUE(store.Record(big, {}, error, &notice)) << error;
  // One line said so, at the opening or at the write.
  EXPECT_EQ((message + notice).find("history.sqlite.bad") != std::string::npos, true) << message << notice;
  // Only one of the two reports carries the set-aside line; the other stays empty.
  EXPECT_TRUE(message.empty() || notice.empty());
  const std::vector<HistoryScan> scans = store.ScansOf(big.place);
  ASSERT_EQ(scans.size(), 1u);
  // Only the new scan remains: the scan stored before the damage went with the file set aside.
  EXPECT_EQ(scans[0].time, 2000);
}

TEST_F(HistoryStoreTest, FolderThatCannotBeWrittenMeansNoHistory) {
  HistoryStore store;
  std::string message;
  // Open fails because no folder can be created under /proc/self, and its one-line message starts
  // with the program name and the folder.
  EXPECT_FALSE(store.Open("/proc/self/sorvane-state/history.sqlite", message));
  EXPECT_EQ(message.rfind("sorvane: no scan history: cannot write in '/proc/self/sorvane-state'", 0), 0u) << message;
  EXPECT_FALSE(store.IsOpen());
  EXPECT_FALSE(RecordScan("/proc/self/sorvane-state/history.sqlite", SnapshotOf(tree.Abs("top"), "/top/", 1), {}));
}

TEST_F(HistoryStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
  const HistorySnapshot snapshot = SnapshotOf(tree.Abs("top"), "/top/", 1000);
  constexpr int kScans = 15;
  std::vector<pid_t> children;
  for (int process = 0; process < 2; ++process) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Each child reopens the store for every scan, so both processes open and write the same file
    // over and over at the same time; different places let their scans be counted apart.
    if (pid == 0) {
      HistorySnapshot mine = snapshot;
      mine.place.fsPath = process == 0 ? "/top/" : "/other/";
      bool ok = true;
      HistoryLimits limits;
      // A keep of 100 is above the 15 scans, so retention drops none and every scan must survive.
      limits.keep = 100;
      for (int i = 0; i < kScans; ++i) {
        mine.time = 1000 + i;
        // Growing the root by one block each time makes every scan store a change.
        mine.dirs[0].bytes += 4096;  // every scan changes something
        HistoryStore store;
        std::string message, error;
        ok = ok && store.Open(file, message) && store.Record(mine, limits, error);
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child exits with 1 if any of its Open or Record calls failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HistoryStore store;
  std::string message;
  ASSERT_TRUE(store.Open(file, message));
  EXPECT_EQ(store.ScansOf({"test:drive", "/top/", ""}).size(), static_cast<std::size_t>(kScans));
  EXPECT_EQ(store.ScansOf({"test:drive", "/other/", ""}).size(), static_cast<std::size_t>(kScans));
}

// ScansToDrop takes scans newest first as id and time pairs and returns the ids to drop. The first
// keep scans stay; after them, only the first scan met in the list for each week is kept. In the
// last case, scan 2 at 98 weeks is met before scan 1 at 98 weeks plus one second, so scan 1 is
// dropped although its time is later.
TEST(HistoryRetentionTest, KeepsTheNewestAndOnePerWeekBefore) {
  constexpr std::int64_t kDay = 24 * 3600;
  constexpr std::int64_t kWeek = kSecondsPerWeek;
  struct Case {
    const char* what;
    std::vector<ScanTime> newestFirst;
    int keep;
    std::vector<std::int64_t> dropped;
  };
  const Case cases[] = {
      {"fewer than keep", {{3, 100 * kWeek}, {2, 99 * kWeek}, {1, 98 * kWeek}}, 10, {}},
      {"older ones of the same week go",
       {{5, 100 * kWeek + 5 * kDay}, {4, 100 * kWeek + 4 * kDay}, {3, 90 * kWeek + 3 * kDay},
        {2, 90 * kWeek + 2 * kDay}, {1, 89 * kWeek}},
       2, {2}},
      {"a week of a kept scan keeps nothing more", {{3, 100 * kWeek + kDay}, {2, 100 * kWeek}, {1, 99 * kWeek}}, 1,
       {2}},
      {"keep 1, one per week", {{4, 100 * kWeek}, {3, 99 * kWeek}, {2, 98 * kWeek}, {1, 98 * kWeek + 1}}, 1, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ScansToDrop(c.newestFirst, c.keep), c.dropped);
  }
}

TEST_F(HistoryStoreTest, SizeCapDropsTheOldestScansAndKeepsTheNewest) {
  // Places of 8,000 folders with long names: a few hundred kilobytes each.
  HistorySnapshot snapshot;
  snapshot.dirs.push_back({0, 0, 0, 8001, 0});
  for (std::uint32_t i = 1; i <= 8000; ++i) {
    const std::string name = "a folder with a rather long name, number " + std::to_string(i);
    snapshot.dirs.push_back({0, static_cast<std::uint32_t>(snapshot.names.size()), static_cast<std::uint32_t>(name.size()),
                             1, 4096 * i});
    snapshot.names += name;
  }
  HistoryLimits limits;
  limits.maxMegabytes = 2;
  HistoryStore store;
  std::string message, error;
  ASSERT_TRUE(store.Open(file, message));
  // Twelve places of a few hundred kilobytes each exceed the 2 MB cap, so older scans must be
  // dropped as new ones arrive; UsedBytes must stay within 2 MiB after every Record.
  for (int i = 0; i < 12; ++i) {
    snapshot.place = {"test:drive", "/place" + std::to_string(i) + "/", ""};
    snapshot.time = 1000 + i;
    ASSERT_TRUE(store.Record(snapshot, limits, error)) << error;
    EXPECT_LE(store.UsedBytes(), 2u << 20) << "after scan " << i;
  }
  EXPECT_EQ(store.ScansOf({"test:drive", "/place11/", ""}).size(), 1u);
  // The newest place survives whole with all 8000 children, while the oldest place is gone.
  EXPECT_EQ(store.ScansOf({"test:drive", "/place0/", ""}).size(), 0u);
  const std::optional<StoredDir> newest = store.DirAt(store.ScansOf({"test:drive", "/place11/", ""})[0].id,
                                                      {"test:drive", "/place11/", ""});
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->children.size(), 8000u);
  // The file gives back what it no longer holds.
  EXPECT_LE(static_cast<std::uint64_t>(std::ifstream(file, std::ios::binary | std::ios::ate).tellg()), 3u << 20);
}

TEST(HistoryLocationTest, StateFolderFromTheEnvironment) {
  struct Case {
    const char* state;
    const char* home;
    const char* path;
  };
  // An absolute state folder is used with or without a trailing slash; a relative or null one
  // falls back to .local/state under home; with both empty there is no path.
  const Case cases[] = {
      {"/st", "/home/u", "/st/sorvane/history.sqlite"},
      {"/st/", "/home/u", "/st/sorvane/history.sqlite"},
      {"relative", "/home/u", "/home/u/.local/state/sorvane/history.sqlite"},
      {nullptr, "/home/u/", "/home/u/.local/state/sorvane/history.sqlite"},
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HistoryPathFor(c.state, c.home), c.path) << (c.state ? c.state : "null");
}

}  // namespace
}  // namespace sorvane
