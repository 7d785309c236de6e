// Times the scan history on a real tree: the first scan's write, a later scan's write where
// 3 % of the directories changed, the file's growth for it, and reading one directory's
// entries back, as the window does for the directory on display.
//
//   bench_history_bench DIR [HISTORY_FILE]
// Prints "name<TAB>value" lines.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <random>
#include <string>

#include "usage/control/history_change.h"
#include "usage/control/history_store.h"
#include "usage/scan/scanner.h"
#include "usage/tree/alloc_node.h"

using namespace sorvane;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

// The processor time of this process: on a machine shared with other work, wall time alone
// says more about the neighbours than about the store.
double CpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::uint64_t FileBytes(const std::string& file) {
  struct stat st {};
  std::uint64_t total = 0;
  for (const char* suffix : {"", "-wal"})
    if (::stat((file + suffix).c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_history_bench DIR [HISTORY_FILE]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string file = argc > 2 ? argv[2] : "/tmp/sorvane-history-bench.sqlite";
  std::string ignored;
  HistoryStore::Forget(file, ignored);

  auto start = Clock::now();
  UsageView view;
  view.root = view.shown = view.self = view.scanDir = AllocNode();
  ScanControl control;
  ScanDirectory(view, dir, ScanOptions{}, control);
  view.scanDir = nullptr;
  const double scanMs = Ms(start);

  HistorySnapshot snapshot;
  snapshot.place = {"bench:drive", "/bench/", dir};
  snapshot.time = 1000;
  start = Clock::now();
  SnapshotTree(*view.root, snapshot);
  const double snapshotMs = Ms(start);

  HistoryStore store;
  std::string message, error;
  if (!store.Open(file, message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  start = Clock::now();
  double cpu = CpuMs();
  if (!store.Record(snapshot, {}, error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
  const double firstMs = Ms(start);
  const double firstCpuMs = CpuMs() - cpu;
  // Growth is counted in the pages the file holds, free ones left out.
  HistoryStore reopened;
  reopened.Open(file, message);
  const std::uint64_t before = reopened.UsedBytes();

  // 3 % of the directories grow by a block, and with them their ancestors: a later scan
  // that finds them changed.
  std::mt19937 random(7);
  const std::size_t target = snapshot.dirs.size() * 3 / 100;
  std::vector<char> changed(snapshot.dirs.size(), 0);
  std::size_t count = 0;
  while (count < target) {
    std::size_t i = random() % snapshot.dirs.size();
    for (;;) {
      if (!changed[i]) {
        changed[i] = 1;
        ++count;
      }
      snapshot.dirs[i].bytes += 4096;
      if (i == 0) break;
      i = snapshot.dirs[i].parent;
    }
  }
  snapshot.time = 2000;
  start = Clock::now();
  cpu = CpuMs();
  if (!reopened.Record(snapshot, {}, error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
  const double laterMs = Ms(start);
  const double laterCpuMs = CpuMs() - cpu;
  const std::uint64_t after = reopened.UsedBytes();

  // The directory with the most subdirectories, read back as the window reads it.
  std::vector<std::uint32_t> children(snapshot.dirs.size(), 0);
  for (std::size_t i = 1; i < snapshot.dirs.size(); ++i) children[snapshot.dirs[i].parent] += 1;
  const std::size_t widest = std::max_element(children.begin(), children.end()) - children.begin();
  std::string path = "/";
  std::vector<std::size_t> chain;
  for (std::size_t i = widest; i != 0; i = snapshot.dirs[i].parent) chain.push_back(i);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += std::string(snapshot.Name(snapshot.dirs[*it])) + "/";
  const HistoryPlace place{"bench:drive", "/bench" + path, ""};
  start = Clock::now();
  const std::vector<HistoryScan> scans = reopened.ScansOf(place);
  const std::optional<StoredDir> stored = scans.empty() ? std::nullopt : reopened.DirAt(scans.front().id, place);
  const double readMs = Ms(start);

  std::printf("directories\t%zu\n", snapshot.dirs.size());
  std::printf("scan_ms\t%.1f\n", scanMs);
  std::printf("snapshot_ms\t%.1f\n", snapshotMs);
  std::printf("first_write_ms\t%.1f\n", firstMs);
  std::printf("first_write_cpu_ms\t%.1f\n", firstCpuMs);
  std::printf("changed_directories\t%zu\n", count);
  std::printf("later_write_ms\t%.1f\n", laterMs);
  std::printf("later_write_cpu_ms\t%.1f\n", laterCpuMs);
  std::printf("later_growth_bytes\t%llu\n", static_cast<unsigned long long>(after - std::min(after, before)));
  std::printf("read_entries\t%zu\n", stored ? stored->children.size() : 0);
  std::printf("read_ms\t%.2f\n", readMs);
  std::printf("file_bytes\t%llu\n", static_cast<unsigned long long>(FileBytes(file)));
  HistoryStore::Forget(file, ignored);
  return 0;
}
