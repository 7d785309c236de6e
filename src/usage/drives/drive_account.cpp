#include "usage/drives/drive_account.h"

#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>

#include "usage/tree/dir_node.h"

namespace sorvane {
namespace {

std::uint64_t Times(std::uint64_t count, std::uint64_t size) {
  if (size != 0 && count > UINT64_MAX / size) return UINT64_MAX;
  return count * size;
}

std::uint64_t Minus(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

std::string Count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

AccountPart DeletedPart(const DeletedOpenFiles& deleted) {
  AccountPart part{AccountPartKind::DeletedButOpen, deleted.bytes, Certainty::Exact, ""};
  part.how = Count(deleted.files, "file", "files") + " deleted while processes still hold them open";
  if (deleted.uninspected > 0) {
    part.certainty = Certainty::AtLeast;
    part.how += "; " + Count(deleted.uninspected, "process", "processes") + " could not be inspected";
  }
  return part;
}

AccountPart HiddenPart(const HiddenUnderMounts& hidden) {
  AccountPart part{AccountPartKind::HiddenUnderMounts, hidden.bytes, Certainty::Exact, ""};
  if (!hidden.seen) {
    part.certainty = Certainty::Unknown;
    part.how = "unknown: " + Count(hidden.folders.size(), "mount point covers a folder", "mount points cover folders") +
               " (" + hidden.reason + ")";
  } else if (hidden.folders.empty()) {
    part.how = "no mount point covers a folder of this drive";
  } else {
    part.how = "in the folders that " + Count(hidden.folders.size(), "mount point covers", "mount points cover") +
               ", seen through a detached copy of the drive's root";
  }
  return part;
}

}  // namespace

const char* AccountPartName(AccountPartKind kind) {
  switch (kind) {
    case AccountPartKind::ScannedTree: return "the scanned tree";
    case AccountPartKind::FreeForUsers: return "free for users";
    case AccountPartKind::ReservedForRoot: return "reserved for root";
    case AccountPartKind::DeletedButOpen: return "deleted but still open";
    case AccountPartKind::HiddenUnderMounts: return "hidden under mount points";
    case AccountPartKind::UnreadableFolders: return "unreadable folders";
    case AccountPartKind::OutsideFileSystem: return "outside the file system";
    case AccountPartKind::NotExplained: return "not explained";
  }
  return "";
}

const char* CertaintyName(Certainty certainty) {
  switch (certainty) {
    case Certainty::Exact: return "exact";
    case Certainty::AtLeast: return "at least";
    case Certainty::Estimate: return "estimate";
    case Certainty::Unknown: return "unknown";
  }
  return "";
}

DriveAccount BuildDriveAccount(const AccountFacts& facts) {
  const DriveSpace& s = facts.space;
  const std::uint64_t fsBytes = Times(s.blocks, s.fragmentBytes);
  const std::uint64_t freeBytes = Times(s.freeBlocks, s.fragmentBytes);
  const std::uint64_t availBytes = Times(s.availBlocks, s.fragmentBytes);

  DriveAccount account;
  account.usedBytes = Minus(fsBytes, freeBytes);
  const std::uint64_t outside = facts.deviceBytes ? Minus(*facts.deviceBytes, fsBytes) : 0;
  account.driveBytes = AddBytes(fsBytes, outside);

  // What the scan and the two parts outside it leave of the used bytes. Used plus free plus
  // what lies outside the file system is the drive, so the parts below add up to it.
  const std::uint64_t beside = AddBytes(facts.deleted.bytes, facts.hidden.bytes);
  const std::uint64_t seen = AddBytes(facts.scannedBytes, beside);
  const std::uint64_t residual = Minus(account.usedBytes, seen);

  AccountPart tree{AccountPartKind::ScannedTree, facts.scannedBytes, Certainty::Exact,
                   "the scan of the drive's root"};
  if (facts.unreadableDirs > 0)
    tree.how += ", less " + Count(facts.unreadableDirs, "folder", "folders") + " that could not be read";
  if (facts.excludedEntries > 0)
    tree.how += ", less " + Count(facts.excludedEntries, "excluded entry", "excluded entries");
  if (seen > account.usedBytes) {
    // Reflinks, snapshots and compression let files share or shrink their blocks: the part
    // is then what the file system allocates for them, and the scan's count goes in the text.
    account.overcountBytes = seen - account.usedBytes;
    tree.bytes = Minus(account.usedBytes, beside);
    tree.certainty = Certainty::Estimate;
    tree.how = facts.sharesBlocks
                   ? "what the file system allocates for the scanned files, which add up to more: shared extents or compression"
                   : "what the file system allocates for the scanned files, which add up to more: the drive changed while it was scanned";
  }
  account.parts.push_back(tree);
  account.parts.push_back({AccountPartKind::FreeForUsers, availBytes, Certainty::Exact, "statvfs: blocks available"});
  AccountPart reserved{AccountPartKind::ReservedForRoot, Minus(freeBytes, availBytes), Certainty::Exact,
                       "statvfs: free blocks that only root may use"};
  account.parts.push_back(reserved);
  account.parts.push_back(DeletedPart(facts.deleted));
  account.parts.push_back(HiddenPart(facts.hidden));

  AccountPart unreadable{AccountPartKind::UnreadableFolders, 0, Certainty::Exact, "every folder could be read"};
  AccountPart unexplained{AccountPartKind::NotExplained, residual, Certainty::Exact,
                          "what df counts as used that no other part holds"};
  if (facts.unreadableDirs > 0) {
    unreadable.bytes = residual;
    unreadable.certainty = Certainty::Estimate;
    unreadable.how = "what remains, taken as the contents of " +
                     Count(facts.unreadableDirs, "folder", "folders") + " that could not be read";
    unexplained.bytes = 0;
    unexplained.how = "included in the unreadable folders' estimate";
  }
  account.parts.push_back(unreadable);
  account.parts.push_back({AccountPartKind::OutsideFileSystem, outside, Certainty::Estimate,
                           facts.deviceBytes ? "the block device's size less the file system's (journal, metadata)"
                                             : "no block device"});
  account.parts.push_back(unexplained);
  return account;
}

bool SharesBlocks(const std::string& folder) {
  struct statfs st {};
  if (::statfs(folder.c_str(), &st) != 0) return false;
  switch (static_cast<std::uint32_t>(st.f_type)) {
    case 0x9123683E:  // btrfs
    case 0x58465342:  // XFS
    case 0x2FC12FC1:  // ZFS
    case 0xCA451A4E:  // bcachefs
      return true;
    default:
      return false;
  }
}

std::optional<DriveSpace> ReadDriveSpace(const std::string& folder) {
  struct statvfs st {};
  int rc;
  do rc = ::statvfs(folder.c_str(), &st);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) return std::nullopt;
  return DriveSpace{st.f_frsize != 0 ? st.f_frsize : st.f_bsize, st.f_blocks, st.f_bfree, st.f_bavail};
}

std::optional<std::uint64_t> BlockDeviceBytes(dev_t device) {
  char path[64];
  std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u/size", ::major(device), ::minor(device));
  std::FILE* f = std::fopen(path, "re");
  if (f == nullptr) return std::nullopt;
  unsigned long long sectors = 0;
  const bool read = std::fscanf(f, "%llu", &sectors) == 1;
  std::fclose(f);
  if (!read || sectors == 0) return std::nullopt;
  return Times(sectors, 512);  // sysfs counts 512-byte sectors whatever the device's own
}

}  // namespace sorvane
