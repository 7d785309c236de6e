/*
 * Checks how BuildDriveAccount splits a drive into parts from AccountFacts, and how
 * FindDeletedOpenFiles handles a file this process still holds after unlinking it. Facts builds
 * the facts from a few numbers. Part, Sureness and Sum read one part's bytes, one part's
 * certainty, and the total of all parts from the account. The account tests check that the parts
 * add up to driveBytes.
 */
#include "usage/drives/drive_account.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/temp_tree.h"

namespace sorvane {
namespace {

// Returns the bytes of the first part of that kind; a missing kind fails the test and reads as 0.
std::uint64_t Part(const DriveAccount& account, AccountPartKind kind) {
  for (const AccountPart& p : account.parts)
    if (p.kind == kind) return p.bytes;
  ADD_FAILURE() << "no part " << AccountPartName(kind);
  return 0;
}

// Unlike Part, a missing kind is not a failure; it reads as Certainty::Unknown.
Certainty Sureness(const DriveAccount& account, AccountPartKind kind) {
  for (const AccountPart& p : account.parts)
    if (p.kind == kind) return p.certainty;
  return Certainty::Unknown;
}

std::uint64_t Sum(const DriveAccount& account) {
  std::uint64_t sum = 0;
  for (const AccountPart& p : account.parts) sum += p.bytes;
  return sum;
}

// A non-zero deleted amount stands for exactly one deleted file; only the hidden bytes are set,
// and deviceBytes stays unset unless given.
AccountFacts Facts(std::uint64_t scanned, std::uint64_t unreadable, const DriveSpace& space, std::uint64_t deleted,
                   std::uint64_t hidden, std::optional<std::uint64_t> deviceBytes = std::nullopt) {
  AccountFacts facts;
  facts.scannedBytes = scanned;
  facts.unreadableDirs = unreadable;
  facts.space = space;
  facts.deleted.bytes = deleted;
  facts.deleted.files = deleted > 0 ? 1 : 0;
  facts.hidden.bytes = hidden;
  facts.deviceBytes = deviceBytes;
  return facts;
}

TEST(BuildDriveAccount, PartsAddUpToTheDrive) {
  // 1,000 blocks of 4 KiB: 600 used, 400 free of which 350 for users.
  const DriveSpace space{4096, 1000, 400, 350};
  struct Case {
    const char* what;
    AccountFacts facts;
    std::uint64_t tree, unreadable, unexplained, outside;
    Certainty treeSureness;
  };
  // 600 used blocks of 4,096 bytes: 2,457,600 bytes.
  const std::uint64_t used = 600 * 4096;
  // With 40,960 bytes less scanned than used, the remainder is NotExplained, or UnreadableFolders
  // when two folders could not be read. Scanning 3 × used caps the tree at used minus the 4,096
  // deleted bytes, and only as an Estimate. A device of 1,100 blocks puts 100 × 4,096 = 409,600
  // bytes OutsideFileSystem.
  const Case cases[] = {
      {"everything seen", Facts(used - 8192, 0, space, 4096, 4096), used - 8192, 0, 0, 0, Certainty::Exact},
      {"a remainder", Facts(used - 40960, 0, space, 0, 0), used - 40960, 0, 40960, 0, Certainty::Exact},
      {"unreadable folders take the remainder", Facts(used - 40960, 2, space, 0, 0), used - 40960, 40960, 0, 0,
       Certainty::Exact},
      {"shared extents: the scan counts more", Facts(3 * used, 0, space, 4096, 0), used - 4096, 0, 0, 0,
       Certainty::Estimate},
      {"a block device larger than the file system", Facts(used, 0, space, 0, 0, 1100 * 4096), used, 0, 0,
       100 * 4096, Certainty::Exact},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DriveAccount account = BuildDriveAccount(c.facts);
    EXPECT_EQ(Part(account, AccountPartKind::ScannedTree), c.tree);
    EXPECT_EQ(Sureness(account, AccountPartKind::ScannedTree), c.treeSureness);
    // Free and reserved come from space alone and are the same in every case: 350 blocks for
    // users, and 400 − 350 = 50 reserved for root.
    EXPECT_EQ(Part(account, AccountPartKind::FreeForUsers), 350u * 4096);
    EXPECT_EQ(Part(account, AccountPartKind::ReservedForRoot), 50u * 4096);
    EXPECT_EQ(Part(account, AccountPartKind::UnreadableFolders), c.unreadable);
    EXPECT_EQ(Part(account, AccountPartKind::NotExplained), c.unexplained);
    EXPECT_EQ(Part(account, AccountPartKind::OutsideFileSystem), c.outside);
    EXPECT_EQ(account.usedBytes, used);
    // driveBytes is the file system's 1,000 blocks plus whatever lies outside it.
    EXPECT_EQ(account.driveBytes, 1000u * 4096 + c.outside);
    EXPECT_EQ(Sum(account), account.driveBytes);
  }
}

TEST(BuildDriveAccount, WhatCannotBeSeenSaysSo) {
  // Ten blocks of 4,096 bytes with 5 free, all of them for users: 5 blocks used, one of them
  // scanned.
  AccountFacts facts = Facts(4096, 0, {4096, 10, 5, 5}, 0, 0);
  facts.deleted.uninspected = 3;
  facts.hidden.seen = false;
  facts.hidden.folders = {{"/mnt/a", 0}, {"/mnt/b", 0}};
  facts.hidden.reason = "only root can look under them";
  const DriveAccount account = BuildDriveAccount(facts);
  // Uninspected processes make the deleted part a lower bound, and mounts that could not be looked
  // under make the hidden part Unknown.
  EXPECT_EQ(Sureness(account, AccountPartKind::DeletedButOpen), Certainty::AtLeast);
  EXPECT_EQ(Sureness(account, AccountPartKind::HiddenUnderMounts), Certainty::Unknown);
  for (const AccountPart& p : account.parts) {
    if (p.kind == AccountPartKind::DeletedButOpen) {
      EXPECT_NE(p.how.find("3 processes could not be inspected"), std::string::npos);
    }
    if (p.kind == AccountPartKind::HiddenUnderMounts) {
      EXPECT_EQ(p.how, "unknown: 2 mount points cover folders (only root can look under them)");
    }
  }
  // Of the 5 used blocks the scan explains one; with deleted and hidden bytes at zero, the other 4
  // stay NotExplained.
  EXPECT_EQ(Part(account, AccountPartKind::NotExplained), 4u * 4096);
  EXPECT_EQ(Sum(account), account.driveBytes);
}

TEST(FindDeletedOpenFiles, FindsAFileThisProcessHoldsOnce) {
  test::TempTree tree;
  const std::string path = tree.Abs("held");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string data(256 * 1024, 'x');
  ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  const int second = ::dup(fd);  // two descriptors, one file
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  // Unlinking while the file is open leaves it deleted but held, with its blocks still allocated;
  // st was taken first, so its device and blocks are known.
  ASSERT_EQ(::unlink(path.c_str()), 0);

  // Both descriptors are closed only after the search, so the search sees them open.
  const DeletedOpenFiles found = FindDeletedOpenFiles(st.st_dev);
  ::close(second);
  ::close(fd);
  // The expected size is the allocated blocks, st_blocks × 512, rather than the 262,144-byte
  // length.
  const std::uint64_t bytes = static_cast<std::uint64_t>(st.st_blocks) * 512;
  bool mine = false;
  // Two descriptors of one process on one file must yield a single entry, matched by pid and the
  // path it was opened at.
  for (const DeletedOpenFile& f : found.largest)
    if (f.pid == ::getpid() && f.path == path) {
      EXPECT_FALSE(mine) << "counted twice";
      EXPECT_EQ(f.bytes, bytes);
      mine = true;
    }
  EXPECT_TRUE(mine);
  // GE rather than EQ, since other processes may hold deleted files on the same file system.
  EXPECT_GE(found.bytes, bytes);
}

}  // namespace
}  // namespace sorvane
