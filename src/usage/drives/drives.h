#pragma once
// Drives are mounted file systems. A drive string is a mount point ("/", "/home"); the
// directory on display is that mount point joined with the current path.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "usage/drives/drive_kind.h"
#include "usage/drives/drive_rules.h"
#include "usage/drives/volume_label.h"

namespace sorvane {

struct DriveInfo {
  std::string mountPoint;  // the drive string
  DriveKind kind = kDriveFixed;
  std::string fsType;      // "ext4", "nfs4"
  std::string device;      // block device or network source as mounted
  std::string label;       // volume label (fixed, removable, RAM disk) or network source (remote)
  std::string itemText;    // the drive box's text for it
};

struct DriveLookup {
  std::optional<DriveInfo> drive;  // none: nothing is mounted there, or no drive
  std::string fsType;              // what is mounted there when it is no drive ("proc")
};

// Where the drives come from: the system's mount table, or folders served as drives in tests.
class DriveSource {
 public:
  virtual ~DriveSource() = default;
  // Every drive the drive box lists, sorted by mount point.
  virtual std::vector<DriveInfo> ListDrives() = 0;
  // The mount point of the file system that holds this absolute, canonical directory.
  virtual std::optional<std::string> MountPointOf(const std::string& directory) = 0;
  // The drive mounted at mountPoint, listed or one the box leaves out (a snap image, a bind
  // mount of a folder another drive shows); none for a pseudo file system.
  virtual DriveLookup DriveAt(const std::string& mountPoint) = 0;
};

class SystemDriveSource : public DriveSource {
 public:
  // root is put before the paths of the system's own files (/proc/self/mountinfo, /sys, /dev,
  // the mount points looked at) so that tests can stand in their own; empty outside tests.
  explicit SystemDriveSource(std::string root = {}) : root_(std::move(root)) {}
  std::vector<DriveInfo> ListDrives() override;
  std::optional<std::string> MountPointOf(const std::string& directory) override;
  DriveLookup DriveAt(const std::string& mountPoint) override;

  // The drives of a given mount table that the box lists (ListDrives reads this process's).
  std::vector<DriveInfo> DrivesOf(const std::vector<MountEntry>& mounts) const;

 private:
  std::vector<MountEntry> ReadMounts() const;
  // Each mount's kind and verdict, duplicates among them hidden.
  void Judge(const std::vector<MountEntry>& mounts, std::vector<DriveKind>& kinds,
             std::vector<MountVerdict>& verdicts) const;

  std::string root_;
};

// Serves folders as drives: each added folder is a drive whose mount point is its path. A
// folder of kind kDriveUnknown stands for a pseudo file system; an unlisted one for a drive
// the box leaves out.
class FixtureDriveSource : public DriveSource {
 public:
  void AddDrive(const std::string& folder, DriveKind kind, const std::string& label, bool listed = true);
  void RemoveDrive(const std::string& folder);
  std::vector<DriveInfo> ListDrives() override;
  std::optional<std::string> MountPointOf(const std::string& directory) override;
  DriveLookup DriveAt(const std::string& mountPoint) override;

 private:
  struct Served {
    DriveInfo drive;
    bool listed = true;
  };
  std::map<std::string, Served> drives_;
};

// "mount point: label", the label part lowered and cut to 24 characters, the mount point never.
std::string DriveItemText(const std::string& mountPoint, const std::string& label);

struct FreeSpace {
  std::uint64_t freeBytes = 0;  // available to an unprivileged user
  unsigned percent = 0;         // whole part of available / total blocks, 0 to 100
};

// statvfs of the drive; zeros when it cannot be asked.
FreeSpace GetFreeSpace(const std::string& mountPoint);

struct DriveBox {
  std::vector<DriveInfo> items;
  int selected = -1;  // index into items, or -1 when the list is empty
};

// Refills the drive box and selects the requested drive, or the drive of the working
// directory when the requested one is no longer mounted, or else the first drive. A
// requested drive that the box leaves out is listed all the same, so that the box always
// shows the drive on display. requested takes the mount point of the drive selected
// (unchanged when none is).
DriveBox FillDriveBox(std::string& requested, DriveSource& source);

// Whether the directory can be opened, waiting at most patience for the answer.
bool CanOpenDirectory(const std::string& path, std::chrono::milliseconds patience);

// Makes box.items[index] the drive when its root can be opened and returns its mount point.
// Otherwise reselects previousMountPoint in the box and returns nothing.
std::optional<std::string> SelectDrive(DriveBox& box, int index, const std::string& previousMountPoint);

struct StartPlace {
  std::string driveString;         // mount point
  std::string currentPath = "/";   // "/" or "/a/b/"
};

struct StartResult {
  std::optional<StartPlace> place;
  std::string error;  // one line for stderr when place is empty
};

// The command line's directory (empty: the working directory's file system at its mount
// point) as a drive and a current path below it. A directory on a pseudo file system, or
// under /proc or /sys, is on no drive: refused with a one-line error.
StartResult StartDrive(const std::string& directory, DriveSource& source);

}  // namespace sorvane
