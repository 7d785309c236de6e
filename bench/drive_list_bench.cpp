// Times filling the drive list from a mount table of many mounts, as a host with thousands
// of bind mounts has: parsing, judging and removing duplicates, without labels or sysfs
// (the table is served under an empty stand-in root). Then lists this machine's drives.
//
//   bench_drive_list_bench [MOUNTS] [RUNS]
// Prints the median per size (MOUNTS, then ten times as many), then a line
// "median_seconds S" for MOUNTS, for scripts.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "usage/drives/drives.h"
#include "usage/drives/mount_table.h"

namespace {

// A quarter each: binds of folders of the root device, overmounts of one place, and RAM
// disks mounted twice.
std::string MakeTable(int mounts) {
  std::string table = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n";
  for (int i = 0; i < mounts / 4; ++i) {
    const std::string n = std::to_string(i);
    table += std::to_string(4 * i + 2) + " 1 8:2 /srv/b" + n + " /jail/" + n + "/data rw - ext4 /dev/sda2 rw\n";
    table += std::to_string(4 * i + 3) + " 1 0:" + std::to_string(1000 + i) + " / /stack rw - tmpfs tmpfs rw\n";
    table += std::to_string(4 * i + 4) + " 1 0:" + std::to_string(200000 + i) + " / /vol/" + n + " rw - tmpfs tmpfs rw\n";
    table += std::to_string(4 * i + 5) + " 1 0:" + std::to_string(200000 + i) + " / /volumes/" + n + " rw - tmpfs tmpfs rw\n";
  }
  return table;
}

double MedianSeconds(int mounts, int runs, std::size_t& listed) {
  const std::string table = MakeTable(mounts);
  const sorvane::SystemDriveSource source("/nonexistent-stand-in-root");
  std::vector<double> seconds;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    listed = source.DrivesOf(sorvane::ParseMountInfo(table)).size();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int mounts = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  if (mounts < 4 || runs < 1) {
    std::fprintf(stderr, "usage: %s [MOUNTS] [RUNS]\n", argv[0]);
    return 2;
  }
  std::size_t listed = 0;
  const double base = MedianSeconds(mounts, runs, listed);
  std::printf("%d mounts: %.2f ms, %zu drives listed\n", mounts, base * 1e3, listed);
  const double tenfold = MedianSeconds(10 * mounts, runs, listed);
  std::printf("%d mounts: %.2f ms, %zu drives listed\n", 10 * mounts, tenfold * 1e3, listed);

  sorvane::SystemDriveSource system;
  for (const sorvane::DriveInfo& d : system.ListDrives()) std::printf("  %s (%s)\n", d.itemText.c_str(), d.fsType.c_str());
  std::printf("median_seconds %.6f\n", base);
  return 0;
}
