/*
 * Checks that a mountinfo fixture parses into entries whose drive kinds match, with removable
 * flags read from a sysfs built under a temp tree. It also checks that a later mount at the same
 * point replaces the earlier one and unparsable lines are dropped. The last part checks that list
 * texts join the mount point to a lowercased label or source, cut by characters.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/temp_tree.h"
#include "usage/drives/drive_kind.h"
#include "usage/drives/drives.h"
#include "usage/drives/mount_table.h"
#include "system_root.h"

namespace sorvane {
namespace {

TEST(DriveKind, ClassifiesRealMountinfoLines) {
  test::TempTree t;
  // ClassifyDrive is given this tree's "sys" directory, so the removable flags come from the
  // fixture and not from the host.
  test::MakeSysfs(t);
  const std::vector<MountEntry> mounts = ParseMountInfo(test::ReadData("mountinfo.txt"));
  ASSERT_EQ(mounts.size(), 10u);

  struct Case {
    const char* mountPoint;
    DriveKind kind;
  } cases[] = {
      {"/", kDriveFixed},                // overlay: the container's root
      {"/proc", kDriveUnknown},
      {"/sys", kDriveUnknown},
      {"/sys/fs/cgroup", kDriveUnknown},
      {"/dev/shm", kDriveRamDisk},
      {"/home", kDriveFixed},            // ext4 on a disk that is not removable
      {"/mnt/nfs", kDriveRemote},
      {"/mnt/share", kDriveRemote},
      {"/media/cdrom", kDriveCdRom},
      {"/media/USB Stick", kDriveRemovable},  // the \040 in the line is a blank
  };
  for (const Case& c : cases) {
    // The match is on the decoded mount point, so the "/media/USB Stick" case is found only if the
    // parser turned \040 into a blank.
    auto it = std::find_if(mounts.begin(), mounts.end(), [&](const MountEntry& m) { return m.mountPoint == c.mountPoint; });
    ASSERT_NE(it, mounts.end()) << c.mountPoint;
    EXPECT_EQ(ClassifyDrive(*it, t.Abs("sys")), c.kind) << c.mountPoint;
  }
}

TEST(DriveKind, LaterMountAtTheSamePlaceHidesTheEarlier) {
  const std::vector<MountEntry> mounts = ParseMountInfo(
      "30 1 8:1 / /data rw - ext4 /dev/sda1 rw\n"
      "garbage line\n"
      "31 1 0:50 / /data rw - tmpfs tmpfs rw\n"
      "32 1 0:51 / /scratch rw shared:7 - tmpfs  rw,size=1024k\n");
  // The garbage line is dropped, and the tmpfs line at /data takes the place of the ext4 one, so
  // /data stays first with two entries in all. The double blank after "tmpfs" on the last line
  // leaves its source field empty.
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[0].fsType, "tmpfs");
  // A mount made with an empty source: the options are not taken for it.
  EXPECT_EQ(mounts[1].mountPoint, "/scratch");
  EXPECT_EQ(mounts[1].source, "");
}

TEST(DriveList, LabelsSortingAndPseudoFileSystemsLeftOut) {
  test::TempTree t;
  test::MakeSysfs(t);
  // udev's by-label links: the USB stick and the home disk carry labels.
  t.WriteFile("dev/sdb1", 0);
  t.WriteFile("dev/vda1", 0);
  // The "\x20" in the link name is udev's escape for a blank; the expected text shows it decoded
  // and lowercased.
  t.Symlink("../../sdb1", "dev/disk/by-label/Holiday\\x20Photos");
  t.Symlink("../../vda1", "dev/disk/by-label/HOME-A-VERY-LONG-VOLUME-LABEL-NAME");
  // With t.Path() as the root, the by-label links are looked up inside the temp tree; /proc, /sys
  // and /sys/fs/cgroup from the same fixture do not appear in the result.
  const std::vector<DriveInfo> drives = SystemDriveSource(t.Path()).DrivesOf(ParseMountInfo(test::ReadData("mountinfo.txt")));

  std::vector<std::string> texts;
  for (const DriveInfo& d : drives) texts.push_back(d.itemText);
  // Sorting is by bytes: "/media/USB Stick" comes before "/media/cdrom" because 'U' sorts before
  // 'c'. Remote drives show their source in place of a label, cut the same way:
  // "server.example.org:/expo" is 18 + 6 = 24 characters.
  const std::vector<std::string> expected = {
      "/: ",
      "/dev/shm: ",
      "/home: home-a-very-long-volume-",       // the label part cut to 24 characters
      "/media/USB Stick: holiday photos",
      "/media/cdrom: ",
      "/mnt/nfs: server.example.org:/expo",
      "/mnt/share: //fileserver/public",
  };
  EXPECT_EQ(texts, expected);
}

TEST(DriveList, ItemTextCutsLabelsByCharactersNeverTheMountPoint) {
  EXPECT_EQ(DriveItemText("/media/a/very/long/mount/point/indeed", ""), "/media/a/very/long/mount/point/indeed: ");
  // 24 umlauts plus "XYZ" are 27 characters but 51 bytes; the result keeps 24 characters,
  // lowercased, so the cut counts UTF-8 characters, not bytes.
  EXPECT_EQ(DriveItemText("/m", "ÄÖÜäöüÄÖÜäöüÄÖÜäöüÄÖÜäöüXYZ"), "/m: äöüäöüäöüäöüäöüäöüäöüäöü");
}

}  // namespace
}  // namespace sorvane
