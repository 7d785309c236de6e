/*
 * Keeps the scan history in one SQLite file. Open prepares the file, setting a damaged one aside.
 * Record writes a scan in one immediate transaction and then trims the history to the limits, and
 * ScansOf and DirAt read a directory's values back. Paths are numbered rows under a drive's top
 * row. A scan stores usage rows only for directories that are new or whose bytes or entries
 * changed since the place's packed previous state, plus a null-bytes row for each directory gone.
 * A value at a scan is the latest row among that place's scans up to it, which DropScan keeps true
 * by carrying rows forward.
 */
#include "usage/control/history_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "usage/control/history_packed_state.h"
#include "usage/control/history_sql.h"

namespace sorvane {
namespace {

// Given to sqlite3_busy_timeout: another process's lock is waited on for up to ten seconds before
// a statement fails as busy.
constexpr int kBusyMilliseconds = 10000;

// Run as one script inside Initialise's transaction. UNIQUE(parent, name) serves the
// parent-and-name lookups, usage_scan serves deleting one scan's rows, and a usage row whose bytes
// are null marks a directory gone.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS path(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name BLOB NOT NULL,"
    " UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS scan(id INTEGER PRIMARY KEY, place INTEGER NOT NULL, time INTEGER NOT NULL,"
    " apparent INTEGER NOT NULL, exclusions BLOB NOT NULL, shown BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS scan_place ON scan(place, id);"
    "CREATE TABLE IF NOT EXISTS usage(path INTEGER NOT NULL, scan INTEGER NOT NULL, bytes INTEGER,"
    " entries INTEGER NOT NULL, PRIMARY KEY(path, scan)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS usage_scan ON usage(scan);"
    "CREATE TABLE IF NOT EXISTS place_state(place INTEGER PRIMARY KEY, data BLOB NOT NULL);";

// Runs one or more statements. On failure the error, when asked for, is SQLite's message or,
// lacking one, the text of the result code; the message is freed either way.
bool Exec(sqlite3* db, const char* sql, std::string* error = nullptr) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK && error != nullptr) *error = message != nullptr ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

// Creates each folder along the path up to the file's own, owner-only, and a folder that already
// exists is fine. The search starts at 1 so a leading slash yields no empty name: "/a/b/h.db"
// makes "/a" then "/a/b".
bool MakeFolders(const std::string& file) {
  for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    const std::string folder = file.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// "/a/b/h.db" gives "/a/b", "/h.db" gives "/", and a name without a slash gives ".".
std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == 0 ? "/" : slash == std::string::npos ? "." : file.substr(0, slash);
}

// Inserts rows of one table many to a statement: a first scan writes a row per directory
// into two tables, and one statement a row spends most of its time outside the b-trees.
class RowBatch {
 public:
  // Rows per full statement: the usage batch's four columns make 256 parameters in it.
  static constexpr int kRows = 64;
  RowBatch(sqlite3* db, const std::string& head, int columns) : db_(db), head_(head), columns_(columns) {}

  // Values of the next row; a column is an integer, a null or bytes that outlive the flush.
  struct Value {
    enum Kind { Int, Null, Bytes } kind = Int;
    std::int64_t i = 0;
    std::string_view bytes;
  };
  // Queues one row's values in column order, and the caller passes exactly columns_ of them. The
  // 64th row flushes at once, so Add fails only when that flush fails.
  bool Add(std::initializer_list<Value> row) {
    for (const Value& v : row) pending_.push_back(v);
    return ++rows_ < kRows || Flush();
  }
  // Values bind to parameters 1, 2, ... in order, so row r's column c is parameter r*columns_+c+1.
  // Pending rows and the count are cleared even when the step fails, so a failed batch is dropped,
  // not retried.
  bool Flush() {
    if (rows_ == 0) return true;
    SqlStatement& stmt = rows_ == kRows ? Full() : Statement(rows_, partial_);
    int n = 1;
    for (const Value& v : pending_) {
      if (v.kind == Value::Int) stmt.Bind(n, v.i);
      else if (v.kind == Value::Null) stmt.BindNull(n);
      else stmt.BindBlob(n, v.bytes);
      ++n;
    }
    const bool ok = stmt.Step() == SQLITE_DONE;
    stmt.Reset();
    pending_.clear();
    rows_ = 0;
    return ok;
  }

 private:
  SqlStatement& Full() { return Statement(kRows, full_); }
  // Only the full size is cached; any other count builds new SQL and replaces the slot's
  // statement. For 2 rows of 3 columns the SQL ends " VALUES(?,?,?),(?,?,?)".
  SqlStatement& Statement(int rows, std::unique_ptr<SqlStatement>& slot) {
    if (slot && rows == kRows) return *slot;
    std::string sql = head_ + " VALUES";
    for (int r = 0; r < rows; ++r) {
      sql += r == 0 ? "(" : ",(";
      for (int c = 0; c < columns_; ++c) sql += c == 0 ? "?" : ",?";
      sql += ")";
    }
    slot = std::make_unique<SqlStatement>(db_, sql.c_str());
    return *slot;
  }

  sqlite3* db_;
  std::string head_;
  int columns_;
  int rows_ = 0;
  // Every value of the unflushed rows, flat: rows_ * columns_ of them.
  std::vector<Value> pending_;
  // full_ lasts across flushes; partial_ holds only the latest tail statement.
  std::unique_ptr<SqlStatement> full_, partial_;
};

}  // namespace

HistoryStore::~HistoryStore() { Close(); }

// sqlite3_close_v2 accepts a null handle, so Close works when nothing is open; clearing db_ makes
// IsOpen false.
void HistoryStore::Close() {
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool HistoryStore::Initialise(std::string& error) {
  // No per-connection mutex: a store is used on one thread.
  if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // sqlite3_open_v2 may leave a handle on failure; without one the failure is taken as lack of
    // memory.
    error = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    return false;
  }
  sqlite3_busy_timeout(db_, kBusyMilliseconds);
  // Result codes stay primary, so RecordOnce's SQLITE_CORRUPT and SQLITE_NOTADB tests match
  // without masking.
  sqlite3_extended_result_codes(db_, 0);
  // A first scan of a large tree writes tens of megabytes in one transaction: a cache that
  // holds them spares spilling pages to the log twice. In WAL mode a commit needs no sync.
  Exec(db_, "PRAGMA cache_size=-65536; PRAGMA synchronous=NORMAL");
  // A file that has its tables is only read here: a window opening it never waits for
  // another process's write.
  {
    // place_state is the last table kSchema makes, so its presence means the schema is complete.
    SqlStatement ready(db_, "SELECT count(*) FROM sqlite_master WHERE name='place_state'");
    const int rc = ready.Step();
    // The tables exist, and a read of the scan table is the only check: a file SQLite cannot read
    // fails here and Open sets it aside.
    if (rc == SQLITE_ROW && ready.Int(0) == 1) return Exec(db_, "SELECT count(*) FROM scan", &error);
    // Anything but a row (a file that is not a database, for one) is an error.
    if (rc != SQLITE_ROW) {
      error = sqlite3_errmsg(db_);
      return false;
    }
  }
  // auto_vacuum counts only before the first table exists.
  return Exec(db_, "PRAGMA auto_vacuum=INCREMENTAL", &error) && Exec(db_, "PRAGMA journal_mode=WAL", &error) &&
         Exec(db_, "BEGIN IMMEDIATE", &error) &&
         (Exec(db_, kSchema, &error) ? Exec(db_, "COMMIT", &error) : (Exec(db_, "ROLLBACK"), false)) &&
         Exec(db_, "SELECT count(*) FROM scan", &error);
}

// Closes first, so a second Open drops the old handle before file_ changes. A success with a
// non-empty message means a damaged file was set aside.
bool HistoryStore::Open(const std::string& file, std::string& message) {
  Close();
  file_ = file;
  message.clear();
  if (file.empty()) {
    message = "sorvane: no scan history: neither XDG_STATE_HOME nor HOME names a folder";
    return false;
  }
  const std::string folder = FolderOf(file);
  if (!MakeFolders(file) || ::access(folder.c_str(), W_OK) != 0) {
    message = "sorvane: no scan history: cannot write in '" + folder + "': " + std::strerror(errno);
    return false;
  }
  std::string error;
  if (Initialise(error)) return true;
  // The folder is writable: the file itself is bad.
  return SetAside(error, message);
}

// Closes before renaming, then removes the old log and shared-memory files so the new database
// does not start against them.
bool HistoryStore::SetAside(const std::string& error, std::string& message) {
  Close();
  // Kept for a look, out of the way.
  const std::string bad = file_ + ".bad";
  // A failed rename leaves nothing open and reports the original error.
  if (::rename(file_.c_str(), bad.c_str()) != 0) {
    message = "sorvane: no scan history: '" + file_ + "': " + error;
    return false;
  }
  ::unlink((file_ + "-wal").c_str());
  ::unlink((file_ + "-shm").c_str());
  std::string again;
  // A second failure closes the handle too, so IsOpen is false.
  if (!Initialise(again)) {
    Close();
    message = "sorvane: no scan history: '" + file_ + "': " + again;
    return false;
  }
  message = "sorvane: the scan history '" + file_ + "' was damaged (" + error + "): kept as '" + bad +
            "', a new one is started";
  return true;
}

// Tries the database, its log and its shared-memory file in that order. A file already absent
// counts as removed, and the first other failure stops with its errno text.
bool HistoryStore::Forget(const std::string& file, std::string& error) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string name = file + suffix;
    if (::unlink(name.c_str()) != 0 && errno != ENOENT) {
      error = "cannot remove '" + name + "': " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// Pages in use times page size: 1000 pages with 200 free at 4096 bytes gives 800 * 4096 =
// 3,276,800. Returns 0 when closed or when the query fails.
std::uint64_t HistoryStore::UsedBytes() {
  if (db_ == nullptr) return 0;
  SqlStatement pages(db_, "SELECT (SELECT page_count FROM pragma_page_count) - (SELECT freelist_count FROM "
                          "pragma_freelist_count), (SELECT page_size FROM pragma_page_size)");
  if (pages.Step() != SQLITE_ROW) return 0;
  return FromSql(pages.Int(0)) * FromSql(pages.Int(1));
}

// Only a failure that set damaged_ leads to setting the file aside and one more try on the new
// file. The notice is passed on even when restarting fails.
bool HistoryStore::Record(const HistorySnapshot& snapshot, const HistoryLimits& limits, std::string& error,
                          std::string* notice) {
  damaged_ = false;
  if (RecordOnce(snapshot, limits, error)) return true;
  // Damage that opening the file did not show (a page in the middle): the file goes aside
  // and the scan starts the new one.
  std::string message;
  // Other failures, such as busy or a full disk, were rolled back and leave the file as it was.
  if (!damaged_) return false;
  const bool restarted = SetAside(error, message);
  if (notice != nullptr) *notice = message;
  return restarted && RecordOnce(snapshot, limits, error);
}

bool HistoryStore::RecordOnce(const HistorySnapshot& snapshot, const HistoryLimits& limits, std::string& error) {
  // An empty snapshot writes nothing and returns false.
  if (db_ == nullptr || snapshot.dirs.empty()) return false;
  // Takes the write lock now, waiting up to the busy timeout, so the ids read below stay this
  // process's until commit.
  if (!Exec(db_, "BEGIN IMMEDIATE", &error)) return false;
  bool ok = true;
  // Keeps the first failure's text only and sets ok false so later steps are skipped. It marks
  // damage when the connection's latest code says the file is corrupt or not a database.
  auto fail = [&](const char* what) {
    const int code = sqlite3_errcode(db_);
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) damaged_ = true;
    if (ok) error = std::string(what) + ": " + sqlite3_errmsg(db_);
    ok = false;
  };
  // Reused for every lookup; a failed prepare fails the whole record.
  SqlStatement find(db_, "SELECT id FROM path WHERE parent=?1 AND name=?2");
  if (!find.Ok()) fail("prepare");
  // Under the write lock the ids to come are known: new paths are numbered here, and
  // their rows go out in batches.
  std::int64_t lastPath = 0;
  {
    // coalesce gives 0 on an empty table, so the first new path is 1 and 0 stays the parent of
    // drive rows.
    SqlStatement last(db_, "SELECT coalesce(max(id), 0) FROM path");
    if (last.Step() == SQLITE_ROW) lastPath = last.Int(0);
  }
  RowBatch paths(db_, "INSERT INTO path(id, parent, name)", 3);
  RowBatch usage(db_, "INSERT INTO usage(scan, path, bytes, entries)", 4);
  // Numbers a new path by hand and queues its row: the id is usable at once though the row is
  // written only at a flush.
  auto addPath = [&](std::int64_t parent, std::string_view name) -> std::int64_t {
    const std::int64_t id = ++lastPath;
    if (!paths.Add({{RowBatch::Value::Int, id, {}}, {RowBatch::Value::Int, parent, {}}, {RowBatch::Value::Bytes, 0, name}}))
      fail("insert path");
    return id;
  };
  // A found id is never 0, since numbering starts at 1, so 0 means no row and a new one is added.
  auto pathId = [&](std::int64_t parent, std::string_view name) -> std::int64_t {
    find.Bind(1, parent).BindBlob(2, name);
    std::int64_t id = 0;
    if (find.Step() == SQLITE_ROW) id = find.Int(0);
    find.Reset();
    return id != 0 ? id : addPath(parent, name);
  };
  // A null bytes pointer writes a null, the mark of a directory gone.
  auto addUsage = [&](std::int64_t scan, std::int64_t path, const std::uint64_t* bytes, std::uint32_t entries) {
    const RowBatch::Value size = bytes != nullptr ? RowBatch::Value{RowBatch::Value::Int, ToSql(*bytes), {}}
                                                  : RowBatch::Value{RowBatch::Value::Null, 0, {}};
    if (!usage.Add({{RowBatch::Value::Int, scan, {}}, {RowBatch::Value::Int, path, {}}, size,
                    {RowBatch::Value::Int, entries, {}}}))
      fail("insert usage");
  };

  // The place: the drive's top row, then the root's folders below it.
  std::int64_t place = ok ? pathId(0, snapshot.place.driveKey) : 0;
  const std::string& fsPath = snapshot.place.fsPath;
  // Walks fsPath's components after the leading slash. "/home/u" finds or adds "home" under the
  // drive row, then "u" under it, leaving place at u's id; "/" leaves place at the drive row.
  for (std::size_t pos = 1; ok && pos < fsPath.size();) {
    std::size_t slash = fsPath.find('/', pos);
    if (slash == std::string::npos) slash = fsPath.size();
    place = pathId(place, std::string_view(fsPath).substr(pos, slash - pos));
    pos = slash + 1;
  }

  // The place's path rows go out before the scan row refers to them and before the lookups below.
  if (!paths.Flush()) fail("insert path");
  std::int64_t scanId = 0;
  if (ok) {
    SqlStatement insertScan(db_, "INSERT INTO scan(place, time, apparent, exclusions, shown) VALUES(?1,?2,?3,?4,?5)");
    insertScan.Bind(1, place).Bind(2, snapshot.time).Bind(3, snapshot.apparentSize ? 1 : 0);
    insertScan.BindBlob(4, snapshot.exclusions).BindBlob(5, snapshot.place.shownPath);
    if (insertScan.Step() != SQLITE_DONE) fail("insert scan");
    // The scan's id, which every usage row of this record carries.
    scanId = sqlite3_last_insert_rowid(db_);
  }

  // The previous state of the place.
  std::string previous;
  if (ok) {
    SqlStatement state(db_, "SELECT data FROM place_state WHERE place=?1");
    state.Bind(1, place);
    // No row, for a place never scanned or whose state DropScan removed, leaves previous empty.
    if (state.Step() == SQLITE_ROW) previous.assign(state.Blob(0));
  }
  PrevState prev(previous);
  std::vector<PrevDir>& old = prev.Dirs();

  const std::vector<HistoryDir>& dirs = snapshot.dirs;
  // ids[i] is dirs[i]'s path id. The walk reads ids[dir.parent], so each directory's parent must
  // come at a lower index.
  std::vector<std::int64_t> ids(dirs.size(), 0);
  std::vector<std::int64_t> match(dirs.size(), -1);  // the directory's index in old
  std::vector<char> fresh(dirs.size(), 0);  // its path row was made by this scan: so are its children's
  std::string state;
  state.reserve(previous.size() + 64);
  // Matches each directory to the previous state through its parent's match, so names are compared
  // only under a matched parent. An unmatched one gets its id by lookup, or by a plain add under a
  // fresh parent, whose children cannot have rows yet.
  for (std::size_t i = 0; ok && i < dirs.size(); ++i) {
    const HistoryDir& dir = dirs[i];
    const std::string_view name = i == 0 ? std::string_view() : snapshot.Name(dir);
    const std::int64_t parentId = i == 0 ? 0 : ids[dir.parent];
    // The root matches the previous root, index 0, whenever a previous state exists.
    if (i == 0) match[0] = old.empty() ? -1 : 0;
    else if (match[dir.parent] >= 0) match[i] = prev.Child(static_cast<std::uint32_t>(match[dir.parent]), name);
    const PrevDir* before = nullptr;
    if (match[i] >= 0) {
      PrevDir& then = old[static_cast<std::size_t>(match[i])];
      then.seen = true;
      ids[i] = then.id;
      before = &then;
    } else if (i == 0) {
      // An unmatched root is the place itself.
      ids[0] = place;
    } else if (fresh[dir.parent]) {
      ids[i] = addPath(parentId, name);
      fresh[i] = 1;
    } else {
      ids[i] = pathId(parentId, name);
    }
    // Only a new directory, or one whose bytes or entries changed, gets a usage row: a matched
    // folder still at 4096 bytes and 3 entries writes nothing.
    if (before == nullptr || before->bytes != dir.bytes || before->entries != dir.entries)
      addUsage(scanId, ids[i], &dir.bytes, dir.entries);
    // The new packed state per directory, in dirs order: path id, parent index, bytes, entries,
    // name length and name.
    PutVarint(state, static_cast<std::uint64_t>(ids[i]));
    PutVarint(state, i == 0 ? 0 : dir.parent);
    PutVarint(state, dir.bytes);
    PutVarint(state, dir.entries);
    PutVarint(state, name.size());
    state += name;
  }
  // Directories of the previous state not met this time are gone, and each gets a null-bytes row.
  for (const PrevDir& dir : old)
    if (ok && !dir.seen) addUsage(scanId, dir.id, nullptr, 0);
  // Tail rows go out before the state row; a failure in either fails the record.
  if (!paths.Flush()) fail("insert path");
  if (!usage.Flush()) fail("insert usage");
  if (ok) {
    SqlStatement save(db_, "INSERT OR REPLACE INTO place_state(place, data) VALUES(?1, ?2)");
    save.Bind(1, place).BindBlob(2, state);
    if (save.Step() != SQLITE_DONE) fail("save state");
  }
  // Trimming runs inside the same transaction, so a failed commit undoes its drops too.
  const bool capped = ok && ApplyLimits(place, scanId, limits);
  if (ok && !Exec(db_, "COMMIT", &error)) fail("commit");
  // Everything since BEGIN is undone, leaving the history as it was.
  if (!ok) Exec(db_, "ROLLBACK");
  // The file gives back the pages the cap freed; in WAL mode it shrinks at a checkpoint.
  if (ok && capped) Exec(db_, "PRAGMA incremental_vacuum; PRAGMA wal_checkpoint(TRUNCATE)");
  return ok;
}

// The later scan's rows hold only changes from this one, so this scan's rows move forward before
// they are deleted.
void HistoryStore::DropScan(std::int64_t scanId) {
  SqlStatement placeOf(db_, "SELECT place FROM scan WHERE id=?1");
  placeOf.Bind(1, scanId);
  if (placeOf.Step() != SQLITE_ROW) return;
  const std::int64_t place = placeOf.Int(0);
  SqlStatement next(db_, "SELECT id FROM scan WHERE place=?1 AND id>?2 ORDER BY id LIMIT 1");
  next.Bind(1, place).Bind(2, scanId);
  if (next.Step() == SQLITE_ROW) {
    // The next scan's rows were changes from this one: what it did not change moves to it.
    SqlStatement carry(db_, "INSERT OR IGNORE INTO usage(path, scan, bytes, entries) "
                            "SELECT path, ?2, bytes, entries FROM usage WHERE scan=?1");
    // OR IGNORE keeps the next scan's own rows. If scan 3 has path 7 at 100 bytes and scan 5 has
    // no row for 7, scan 5 gets 7 at 100; if 5 has one, 3's is dropped.
    carry.Bind(1, scanId).Bind(2, next.Int(0));
    carry.Step();
    // Reset ends the read before the writes below.
    next.Reset();
  } else {
    next.Reset();
    // The dropped scan was the place's latest, which the packed state describes; without it the
    // next scan finds no previous state.
    SqlStatement state(db_, "DELETE FROM place_state WHERE place=?1");
    state.Bind(1, place).Step();
  }
  SqlStatement rows(db_, "DELETE FROM usage WHERE scan=?1");
  rows.Bind(1, scanId).Step();
  SqlStatement scan(db_, "DELETE FROM scan WHERE id=?1");
  scan.Bind(1, scanId).Step();
}

// A pass deletes paths that no usage row, no child path and no scan's place refers to. It repeats
// while a pass deleted something, since removing leaves can leave their parents bare.
void HistoryStore::DropUnusedPaths() {
  // Leaves first: a folder's row goes once nothing names it, its children's rows gone.
  SqlStatement drop(db_, "DELETE FROM path WHERE id IN (SELECT p.id FROM path p WHERE"
                         " NOT EXISTS (SELECT 1 FROM usage u WHERE u.path=p.id) AND"
                         " NOT EXISTS (SELECT 1 FROM path c WHERE c.parent=p.id) AND"
                         " NOT EXISTS (SELECT 1 FROM scan s WHERE s.place=p.id))");
  while (drop.Step() == SQLITE_DONE && sqlite3_changes(db_) > 0) drop.Reset();
}

// First the keep rules: ScansToDrop chooses from this place's scans, listed newest first.
bool HistoryStore::ApplyLimits(std::int64_t place, std::int64_t newest, const HistoryLimits& limits) {
  std::vector<ScanTime> scans;
  {
    SqlStatement list(db_, "SELECT id, time FROM scan WHERE place=?1 ORDER BY id DESC");
    list.Bind(1, place);
    while (list.Step() == SQLITE_ROW) scans.push_back({list.Int(0), list.Int(1)});
  }
  for (std::int64_t id : ScansToDrop(scans, limits.keep)) DropScan(id);
  // Over the cap: the oldest scans go, of any place, the one just made never.
  const std::uint64_t cap = static_cast<std::uint64_t>(limits.maxMegabytes) << 20;
  bool capped = false;
  // UsedBytes leaves free pages out, so each drop lowers it. The loop ends below the cap or when
  // only the newest scan is left.
  while (UsedBytes() > cap) {
    capped = true;
    SqlStatement oldest(db_, "SELECT id FROM scan WHERE id<>?1 ORDER BY time, id LIMIT 1");
    oldest.Bind(1, newest);
    // Only the newest scan remains, and it stays even above the cap, as with a cap of 0.
    if (oldest.Step() != SQLITE_ROW) break;
    DropScan(oldest.Int(0));
    DropUnusedPaths();
  }
  return capped;
}

// Walks from the drive row through fsPath's components as RecordOnce numbered them, giving nothing
// at the first missing name. ancestors gets each id passed, the found one last: for "/a/b", the
// drive row, a, b.
std::optional<std::int64_t> HistoryStore::FindDir(const HistoryPlace& dir, std::vector<std::int64_t>* ancestors) {
  SqlStatement find(db_, "SELECT id FROM path WHERE parent=?1 AND name=?2");
  auto child = [&](std::int64_t parent, std::string_view name) -> std::optional<std::int64_t> {
    find.Bind(1, parent).BindBlob(2, name);
    std::optional<std::int64_t> id;
    if (find.Step() == SQLITE_ROW) id = find.Int(0);
    find.Reset();
    return id;
  };
  std::optional<std::int64_t> id = child(0, dir.driveKey);
  const std::string& path = dir.fsPath;
  for (std::size_t pos = 1; id && pos < path.size();) {
    if (ancestors != nullptr) ancestors->push_back(*id);
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    id = child(*id, std::string_view(path).substr(pos, slash - pos));
    pos = slash + 1;
  }
  if (id && ancestors != nullptr) ancestors->push_back(*id);
  return id;
}

// A scan can see dir if its place is dir or an ancestor, so every scan of each of those places is
// tried, and dir's value is its latest row among that place's scans up to it.
std::vector<HistoryScan> HistoryStore::ScansOf(const HistoryPlace& dir) {
  std::vector<HistoryScan> scans;
  if (db_ == nullptr) return scans;
  std::vector<std::int64_t> ancestors;
  const std::optional<std::int64_t> id = FindDir(dir, &ancestors);
  if (!id) return scans;
  SqlStatement list(db_, "SELECT id, time, apparent, exclusions, shown, place FROM scan WHERE place=?1");
  SqlStatement value(db_, "SELECT u.bytes, u.entries FROM usage u JOIN scan s ON s.id=u.scan "
                          "WHERE u.path=?1 AND u.scan<=?2 AND s.place=?3 ORDER BY u.scan DESC LIMIT 1");
  for (std::int64_t place : ancestors) {
    list.Bind(1, place);
    while (list.Step() == SQLITE_ROW) {
      value.Bind(1, *id).Bind(2, list.Int(0)).Bind(3, place);
      // No row means that place's scans up to this one never saw dir; a null row means it was gone
      // then. Either way the scan is skipped.
      if (value.Step() == SQLITE_ROW && !value.IsNull(0)) {
        HistoryScan scan;
        scan.id = list.Int(0);
        scan.time = list.Int(1);
        scan.apparentSize = list.Int(2) != 0;
        scan.exclusions.assign(list.Blob(3));
        scan.shownPath.assign(list.Blob(4));
        scan.bytes = FromSql(value.Int(0));
        scan.entries = static_cast<std::uint32_t>(value.Int(1));
        scans.push_back(std::move(scan));
      }
      value.Reset();
    }
    // Reset so the statement can be bound to the next ancestor.
    list.Reset();
  }
  // Scans of different places interleave by time, ties broken by id.
  std::sort(scans.begin(), scans.end(),
            [](const HistoryScan& a, const HistoryScan& b) { return a.time != b.time ? a.time < b.time : a.id < b.id; });
  return scans;
}

// Uses the scan's own place's rows, latest up to the scan, as ScansOf does. The directory needs a
// non-null value, or nothing is returned.
std::optional<StoredDir> HistoryStore::DirAt(std::int64_t scanId, const HistoryPlace& dir) {
  if (db_ == nullptr) return std::nullopt;
  SqlStatement placeOf(db_, "SELECT place FROM scan WHERE id=?1");
  placeOf.Bind(1, scanId);
  if (placeOf.Step() != SQLITE_ROW) return std::nullopt;
  const std::int64_t place = placeOf.Int(0);
  const std::optional<std::int64_t> id = FindDir(dir, nullptr);
  if (!id) return std::nullopt;
  SqlStatement value(db_, "SELECT u.bytes, u.entries FROM usage u JOIN scan s ON s.id=u.scan "
                          "WHERE u.path=?1 AND u.scan<=?2 AND s.place=?3 ORDER BY u.scan DESC LIMIT 1");
  auto valueOf = [&](std::int64_t path, StoredEntry& out) {
    value.Bind(1, path).Bind(2, scanId).Bind(3, place);
    const bool found = value.Step() == SQLITE_ROW && !value.IsNull(0);
    if (found) {
      out.bytes = FromSql(value.Int(0));
      out.entries = static_cast<std::uint32_t>(value.Int(1));
    }
    value.Reset();
    return found;
  };
  StoredEntry self;
  if (!valueOf(*id, self)) return std::nullopt;
  StoredDir stored{self.bytes, self.entries, {}};
  // Every path row under dir, from any scan; children with no value at this scan are left out.
  SqlStatement children(db_, "SELECT id, name FROM path WHERE parent=?1");
  children.Bind(1, *id);
  while (children.Step() == SQLITE_ROW) {
    StoredEntry entry;
    if (valueOf(children.Int(0), entry)) {
      entry.name.assign(children.Blob(1));
      stored.children.push_back(std::move(entry));
    }
  }
  return stored;
}

}  // namespace sorvane
