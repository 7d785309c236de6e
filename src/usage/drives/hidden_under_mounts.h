#pragma once
// Files that a mount point covers: they lie in a folder of the drive on which another file
// system is mounted, so a scan of the drive meets the other file system there instead.

#include <string>

#include "usage/drives/drive_account.h"
#include "usage/scan/scan_control.h"

namespace sorvane {

// Looks under every mount point that sits on the drive mounted at mountPoint, through a
// clone of the drive's root that is never attached anywhere (open_tree; root only), and
// scans the folders found there with threads workers. Without the right to clone, says so
// and how many folders are covered. control cancels the scans.
HiddenUnderMounts MeasureHiddenUnderMounts(const std::string& mountPoint, unsigned threads, ScanControl& control,
                                           const std::string& mountInfoPath = "/proc/self/mountinfo");

}  // namespace sorvane
