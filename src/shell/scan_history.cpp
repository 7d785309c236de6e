#include "shell/scan_history.h"

#include <cstdio>
#include <ctime>

#include "usage/control/history_drive.h"
#include "usage/control/current_path.h"

namespace sorvane {

ScanHistory::ScanHistory(const Settings& settings, std::string file) : settings_(settings), file_(std::move(file)) {}

// The writer finishes what it was handed: a window closed right after a scan still keeps it.
ScanHistory::~ScanHistory() = default;

HistoryPlace ScanHistory::PlaceOfDir(const std::string& mountPoint, const std::string& currentPath) {
  auto it = drives_.find(mountPoint);
  if (it == drives_.end()) it = drives_.emplace(mountPoint, PlaceOf(mountPoint, "/")).first;
  HistoryPlace place = it->second;
  place.fsPath += currentPath.substr(1);
  place.shownPath = JoinDrivePath(mountPoint, currentPath);
  if (place.shownPath.size() > 1 && place.shownPath.back() == '/') place.shownPath.pop_back();
  return place;
}

void ScanHistory::Record(const RebuildJob& job, const DirNode& top) {
  if (!Enabled() || job.dump) return;
  auto snapshot = std::make_unique<HistorySnapshot>();
  snapshot->place = PlaceOfDir(job.mountPoint, job.currentPath);
  snapshot->time = static_cast<std::int64_t>(std::time(nullptr));
  snapshot->apparentSize = job.options.apparentSize;
  snapshot->exclusions = ExclusionText(settings_.excludePatterns, settings_.excludeCaches);
  try {
    SnapshotTree(top, *snapshot);
  } catch (const std::bad_alloc&) {
    return;  // the history misses this scan; the display goes on
  }
  if (!writer_)
    writer_ = std::make_unique<HistoryWriter>(file_, HistoryLimits{settings_.historyKeep, settings_.historyMaxMegabytes},
                                              [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  writer_->Submit(std::move(snapshot));
}

void ScanHistory::WaitForWrites() {
  if (writer_) writer_->Wait();
}

HistoryStore* ScanHistory::Reader() {
  if (!readerTried_) {
    readerTried_ = true;
    std::string message;
    reader_.Open(file_, message);
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  }
  return reader_.IsOpen() ? &reader_ : nullptr;
}

std::vector<HistoryScan> ScanHistory::ScansOfShown(const MainState& state) {
  HistoryStore* store = Enabled() && state.view.shown != nullptr ? Reader() : nullptr;
  if (store == nullptr || state.shownDrive.empty()) return {};
  return store->ScansOf(PlaceOfDir(state.shownDrive, state.shownPath));
}

void ScanHistory::Compare(const MainState& state, bool dump) {
  changes_.reset();
  const DirNode* shown = state.view.shown;
  // A dump's tree is of another machine, another time: its drive string is no mount point.
  HistoryStore* store = Enabled() && shown != nullptr && !dump ? Reader() : nullptr;
  if (store == nullptr) return;
  const HistoryPlace place = PlaceOfDir(state.shownDrive, state.shownPath);
  const std::vector<HistoryScan> scans = store->ScansOf(place);
  const std::int64_t latest = static_cast<std::int64_t>(std::time(nullptr)) - kEarliestDefaultAge;
  const HistoryScan* earlier = nullptr;
  for (const HistoryScan& scan : scans) {
    if (chosen_ != 0 ? scan.id == chosen_ : scan.time <= latest) earlier = &scan;
  }
  if (earlier == nullptr) return;
  DirChanges changes;
  changes.refusal = WhyNotComparable(settings_.apparentSize,
                                     ExclusionText(settings_.excludePatterns, settings_.excludeCaches), *earlier);
  if (changes.refusal.empty()) {
    const std::optional<StoredDir> then = store->DirAt(earlier->id, place);
    if (!then) return;
    changes = CompareDir(*shown, *then);
  }
  changes.earlierTime = earlier->time;
  changes_ = std::move(changes);
}

}  // namespace sorvane
