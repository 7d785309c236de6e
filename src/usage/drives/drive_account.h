#pragma once
// A drive's accounting: where every byte of a drive is, from the scan of its root and what
// the system says beside it. Each part says how sure it is, and the parts add up to the
// drive's size. Nothing here changes anything: no file is opened for writing, nothing is
// mounted.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

enum class AccountPartKind {
  ScannedTree,
  FreeForUsers,
  ReservedForRoot,
  DeletedButOpen,
  HiddenUnderMounts,
  UnreadableFolders,
  OutsideFileSystem,
  NotExplained,
};

enum class Certainty { Exact, AtLeast, Estimate, Unknown };

// "the scanned tree", "free for users", ...
const char* AccountPartName(AccountPartKind kind);
// "exact", "at least", "estimate", "unknown"
const char* CertaintyName(Certainty certainty);

struct AccountPart {
  AccountPartKind kind = AccountPartKind::ScannedTree;
  std::uint64_t bytes = 0;
  Certainty certainty = Certainty::Exact;
  std::string how;  // one line: how the part was found, or why it cannot be seen
};

// statvfs's counts, in fragments of fragmentBytes.
struct DriveSpace {
  std::uint64_t fragmentBytes = 0;
  std::uint64_t blocks = 0;     // the file system's size
  std::uint64_t freeBlocks = 0; // free, root's reserve included
  std::uint64_t availBlocks = 0;// free for users
};

// One file deleted but still open, and the process that holds it (the first found).
struct DeletedOpenFile {
  std::uint64_t bytes = 0;
  int pid = 0;
  std::string command;  // the process's name (/proc/PID/comm)
  std::string path;     // as the link names it, without " (deleted)"
};

struct DeletedOpenFiles {
  std::uint64_t bytes = 0;                // each file once, however many hold it
  std::vector<DeletedOpenFile> largest;   // the largest of them, largest first; none empty
  std::size_t files = 0;
  std::size_t uninspected = 0;            // processes whose descriptors could not be read
};

// A mount point that covers a folder of the drive, and what lies in that folder.
struct CoveredFolder {
  std::string mountPoint;
  std::uint64_t bytes = 0;
};

struct HiddenUnderMounts {
  bool seen = true;                     // false: the folders could not be looked under
  std::uint64_t bytes = 0;
  std::vector<CoveredFolder> folders;   // every mount point on the drive, largest first
  std::string reason;                   // why they could not be seen
};

// What the accounting is made from.
struct AccountFacts {
  std::uint64_t scannedBytes = 0;       // the tree of the drive's root, blocks on disk
  std::uint64_t unreadableDirs = 0;
  std::uint64_t excludedEntries = 0;
  DriveSpace space;
  DeletedOpenFiles deleted;
  HiddenUnderMounts hidden;
  std::optional<std::uint64_t> deviceBytes;  // the block device's size, when there is one
  bool sharesBlocks = false;  // a file system whose files can share or compress their blocks
};

struct DriveAccount {
  std::uint64_t driveBytes = 0;  // what the parts add up to
  std::uint64_t usedBytes = 0;   // as df counts it
  std::vector<AccountPart> parts;
  // Shared extents and compression: the scan counted more than the file system uses.
  std::optional<std::uint64_t> overcountBytes;
};

// The parts from the facts, in a fixed order; the sum of their bytes is driveBytes.
DriveAccount BuildDriveAccount(const AccountFacts& facts);

// Whether the file system holding folder can let files share blocks (reflinks, snapshots) or
// compress them: btrfs, XFS, ZFS, bcachefs.
bool SharesBlocks(const std::string& folder);

// statvfs of the folder; nothing when it cannot be read.
std::optional<DriveSpace> ReadDriveSpace(const std::string& folder);

// Files on device deleted but still open, from procRoot's process folders ("/proc"):
// descriptors and mapped files; each inode counted once, its blocks on disk.
DeletedOpenFiles FindDeletedOpenFiles(dev_t device, const std::string& procRoot = "/proc");

// The size of the block device numbered device, from sysfs; nothing for a device that is
// no block device (tmpfs, network file systems).
std::optional<std::uint64_t> BlockDeviceBytes(dev_t device);

}  // namespace sorvane
