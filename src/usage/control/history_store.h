#pragma once
// The scan history: one SQLite file that every Sorvane process of the user shares.
//
// A scan is a row of the scan table; its directories are rows of the usage table (scan, path,
// tree bytes, entries) only where they differ from the previous scan of the same place, with
// a row of no bytes for a directory gone since. A directory's value at a scan is therefore
// its latest row among the scans of that scan's place up to it. Paths are a table of their
// own (id, parent, name as bytes), one tree per drive under a top row named by the drive
// key, so scans of a folder and of its drive share the folder's paths. The full latest
// state of each place is kept as one packed row (place_state), so a later scan is compared
// without reading the usage table. One transaction per scan; WAL and a busy timeout let two
// processes write in turn.
//
// Rule: one HistoryStore per thread; it is not shared.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "usage/control/history_retention.h"
#include "usage/control/history_snapshot.h"

struct sqlite3;

namespace sorvane {

// One stored scan that covers a directory, and the directory's size then.
struct HistoryScan {
  std::int64_t id = 0;
  std::int64_t time = 0;
  bool apparentSize = false;
  std::string exclusions;
  std::string shownPath;     // the scan's root as the user named it
  std::uint64_t bytes = 0;   // the directory's tree bytes at this scan
  std::uint32_t entries = 0;
};

struct StoredEntry {
  std::string name;  // the file system's bytes
  std::uint64_t bytes = 0;
  std::uint32_t entries = 0;
};

// A directory as a stored scan saw it, with its subdirectories.
struct StoredDir {
  std::uint64_t bytes = 0;
  std::uint32_t entries = 0;
  std::vector<StoredEntry> children;
};

class HistoryStore {
 public:
  HistoryStore() = default;
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // Opens or creates the file and its folder. A damaged or unreadable file is set aside as
  // FILE.bad and a new one started; message then says so in one line. False (message: why)
  // when there can be no history, a read-only folder for one.
  bool Open(const std::string& file, std::string& message);
  bool IsOpen() const { return db_ != nullptr; }

  // Stores a scan and lets go of what the limits no longer keep. False (error) when the
  // write failed; the file then holds the history as it was. A file found damaged on the
  // way is set aside as on opening, notice says so, and the scan goes to the new one.
  bool Record(const HistorySnapshot& snapshot, const HistoryLimits& limits, std::string& error,
              std::string* notice = nullptr);

  // The stored scans whose root is dir or holds it and that saw it, oldest first.
  std::vector<HistoryScan> ScansOf(const HistoryPlace& dir);
  // The directory as the scan saw it; nothing when the scan did not (or the scan is gone).
  std::optional<StoredDir> DirAt(std::int64_t scanId, const HistoryPlace& dir);

  // The bytes the file's pages hold, free pages left out.
  std::uint64_t UsedBytes();

  // Removes the history file and its companions. False (error) when one stays.
  static bool Forget(const std::string& file, std::string& error);

 private:
  bool Initialise(std::string& error);
  bool SetAside(const std::string& error, std::string& message);
  bool RecordOnce(const HistorySnapshot& snapshot, const HistoryLimits& limits, std::string& error);
  void Close();
  std::optional<std::int64_t> FindDir(const HistoryPlace& dir, std::vector<std::int64_t>* ancestors);
  void DropScan(std::int64_t scanId);
  void DropUnusedPaths();
  // True when the size cap dropped scans.
  bool ApplyLimits(std::int64_t place, std::int64_t newest, const HistoryLimits& limits);

  sqlite3* db_ = nullptr;
  std::string file_;
  bool damaged_ = false;  // the last write met a damaged page
};

}  // namespace sorvane
