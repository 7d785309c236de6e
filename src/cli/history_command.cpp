#include "cli/history_command.h"

#include <cstdio>
#include <ctime>
#include <regex>

#include "cli/headless_port.h"
#include "cli/listing_line.h"
#include "io/line_escape.h"
#include "usage/control/current_path.h"
#include "usage/control/history_drive.h"
#include "usage/control/history_location.h"
#include "usage/control/history_writer.h"
#include "usage/drives/drives.h"
#include "usage/dump/dump_source.h"
#include "usage/tree/alloc_node.h"

namespace sorvane {
namespace {

// The dump's whole tree into view, as a fresh root.
DumpRead ReadWholeDump(DumpSource& dump, const ScanOptions& options, UsageView& view) {
  ScanControl control;
  view.root = view.shown = view.self = view.scanDir = AllocNode();
  view.root->name = kRootName;
  const DumpRead read = dump.Read(view, "/", DumpPart::Tree, options, control);
  view.scanDir = nullptr;
  return read;
}

std::string LocalDate(std::int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  ::localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// The first second after the day a YYYY-MM-DD date names, in local time; nothing when the
// text is not such a date.
std::optional<std::int64_t> EndOfDay(const std::string& text) {
  static const std::regex kDate("([0-9]{4})-([0-9]{2})-([0-9]{2})");
  std::smatch m;
  if (!std::regex_match(text, m, kDate)) return std::nullopt;
  std::tm day{};
  day.tm_year = std::stoi(m[1]) - 1900;
  day.tm_mon = std::stoi(m[2]) - 1;
  day.tm_mday = std::stoi(m[3]) + 1;
  day.tm_isdst = -1;
  if (day.tm_mon < 0 || day.tm_mon > 11 || day.tm_mday < 2 || day.tm_mday > 32) return std::nullopt;
  return static_cast<std::int64_t>(std::mktime(&day));
}

HistoryPlace ShownPlace(const MainController& controller) {
  const MainState& state = controller.State();
  return PlaceOf(state.driveString, state.currentPath);
}

// The shown directory as an ncdu dump of it describes it.
std::optional<StoredDir> DirOfDump(const std::string& file, const MainController& controller, const Settings& settings,
                                   std::string& error) {
  DumpSource dump(file, false);
  ScanOptions options;
  options.apparentSize = settings.apparentSize;
  options.exclude = MakeExclusionRules(settings.excludePatterns, settings.excludeCaches);
  UsageView view;
  const DumpRead read = ReadWholeDump(dump, options, view);
  if (read.status != OpStatus::Done) {
    error = dump.FileLabel() + ": " + (read.error.empty() ? "cannot be read" : read.error);
    return std::nullopt;
  }
  std::string top = read.rootName;
  if (top.size() > 1 && top.back() == '/') top.pop_back();
  const MainState& state = controller.State();
  std::string shown = JoinDrivePath(state.driveString, state.currentPath);
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  const std::string prefix = top == "/" ? "/" : top + "/";
  if (shown != top && shown.compare(0, prefix.size(), prefix) != 0) {
    error = dump.FileLabel() + " describes '" + Escaped(read.rootName) + "', not '" + Escaped(shown) + "'";
    return std::nullopt;
  }
  const DirNode* node = view.root;
  for (std::size_t pos = shown == top ? shown.size() : prefix.size(); node != nullptr && pos < shown.size();) {
    std::size_t slash = shown.find('/', pos);
    if (slash == std::string::npos) slash = shown.size();
    const std::string_view name(shown.data() + pos, slash - pos);
    const DirNode* child = node->firstChild;
    while (child != nullptr && FsName(*child) != name) child = child->next;
    node = child;
    pos = slash + 1;
  }
  if (node == nullptr) {
    error = dump.FileLabel() + " does not hold '" + Escaped(shown) + "'";
    return std::nullopt;
  }
  StoredDir dir{node->treeBytes, node->entryCount, {}};
  for (const DirNode* child = node->firstChild; child != nullptr; child = child->next)
    dir.children.push_back({FsName(*child), child->treeBytes, child->entryCount});
  return dir;
}

}  // namespace

HistoryLimits LimitsOf(const Settings& settings) {
  return {settings.historyKeep, settings.historyMaxMegabytes};
}

HistorySnapshot SnapshotOfView(const MainController& controller, const Settings& settings) {
  HistorySnapshot snapshot;
  snapshot.place = ShownPlace(controller);
  snapshot.time = static_cast<std::int64_t>(std::time(nullptr));
  snapshot.apparentSize = settings.apparentSize;
  snapshot.exclusions = ExclusionText(settings.excludePatterns, settings.excludeCaches);
  SnapshotTree(*controller.State().view.root, snapshot);
  return snapshot;
}

void RecordIfAsked(const CommandLine& cl, const MainController& controller, const Settings& settings) {
  if (!cl.record || controller.Dump() != nullptr || controller.State().view.root == nullptr) return;
  if (settings.historyKeep <= 0) {
    std::fprintf(stderr, "sorvane: the history is off ([History] Keep=0): the scan is not recorded\n");
    return;
  }
  RecordScan(DefaultHistoryPath(), SnapshotOfView(controller, settings), LimitsOf(settings));
}

bool WantsExportTree(const CommandLine& cl, const Settings& settings) {
  return cl.record && settings.historyKeep > 0;
}

void RecordExport(const CommandLine& cl, const StartPlace& place, const Settings& settings, const DirNode* tree) {
  if (!cl.record) return;
  if (settings.historyKeep <= 0) {
    std::fprintf(stderr, "sorvane: the history is off ([History] Keep=0): the scan is not recorded\n");
    return;
  }
  if (tree == nullptr) return;
  HistorySnapshot snapshot;
  snapshot.place = PlaceOf(place.driveString, place.currentPath);
  snapshot.time = static_cast<std::int64_t>(std::time(nullptr));
  snapshot.apparentSize = settings.apparentSize;
  snapshot.exclusions = ExclusionText(settings.excludePatterns, settings.excludeCaches);
  SnapshotTree(*tree, snapshot);
  RecordScan(DefaultHistoryPath(), snapshot, LimitsOf(settings));
}

std::optional<DirChanges> ChangesSince(const CommandLine& cl, const MainController& controller, const Settings& settings,
                                       std::string& error) {
  const std::string& since = cl.since;
  const DirNode& shown = *controller.State().view.shown;
  if (since != "last" && !EndOfDay(since)) {
    std::optional<StoredDir> dumped = DirOfDump(since, controller, settings, error);
    if (!dumped) return std::nullopt;
    return CompareDir(shown, *dumped);
  }
  HistoryStore store;
  std::string message;
  const bool opened = store.Open(DefaultHistoryPath(), message);
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  if (!opened) {
    error = "no history to compare with";
    return std::nullopt;
  }
  const HistoryPlace place = ShownPlace(controller);
  const std::vector<HistoryScan> scans = store.ScansOf(place);
  const std::optional<std::int64_t> before = EndOfDay(since);
  const HistoryScan* chosen = nullptr;
  for (const HistoryScan& scan : scans)
    if (!before || scan.time < *before) chosen = &scan;
  if (chosen == nullptr) {
    error = "no stored scan of '" + Escaped(place.shownPath) + "'" + (before ? " made by " + since : std::string());
    return std::nullopt;
  }
  const std::string why = WhyNotComparable(settings.apparentSize,
                                           ExclusionText(settings.excludePatterns, settings.excludeCaches), *chosen);
  if (!why.empty()) {
    error = "nothing compared with the scan of " + LocalDate(chosen->time) + ": " + why;
    return std::nullopt;
  }
  const std::optional<StoredDir> then = store.DirAt(chosen->id, place);
  if (!then) {
    error = "the scan of " + LocalDate(chosen->time) + " is gone";
    return std::nullopt;
  }
  DirChanges changes = CompareDir(shown, *then);
  changes.earlierTime = chosen->time;
  return changes;
}

int RunHistoryCommand(const CommandLine& cl) {
  SystemDriveSource drives;
  const StartResult start = StartDrive(cl.directory, drives);
  if (!start.place) {
    std::fprintf(stderr, "%s\n", start.error.c_str());
    return 2;
  }
  const HistoryPlace place = PlaceOf(start.place->driveString, start.place->currentPath);
  HistoryStore store;
  std::string message;
  const bool opened = store.Open(DefaultHistoryPath(), message);
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  if (!opened) return 1;
  std::string out;
  const HistoryScan* previous = nullptr;
  for (const HistoryScan& scan : store.ScansOf(place)) {
    out += LocalDate(scan.time) + "\t";
    AppendSize(out, scan.bytes);
    out += '\t';
    if (previous == nullptr || previous->apparentSize != scan.apparentSize || previous->exclusions != scan.exclusions) {
      out += '-';
    } else {
      out += scan.bytes >= previous->bytes ? "+" + std::to_string(scan.bytes - previous->bytes)
                                           : "-" + std::to_string(previous->bytes - scan.bytes);
    }
    out += '\n';
    previous = &scan;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int RunForgetHistoryCommand() {
  std::string error;
  if (HistoryStore::Forget(DefaultHistoryPath(), error)) return 0;
  std::fprintf(stderr, "sorvane: %s\n", error.c_str());
  return 1;
}

}  // namespace sorvane
