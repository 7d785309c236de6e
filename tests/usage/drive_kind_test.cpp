#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "support/temp_tree.h"
#include "usage/drive_kind.h"
#include "usage/drives.h"
#include "usage/mount_table.h"

namespace sorvane {
namespace {

std::string ReadData(const std::string& name) {
  std::ifstream in(std::string(SORVANE_SOURCE_DIR) + "/tests/usage/data/" + name);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A sysfs as the kernel lays it out for a USB stick (8:16, partition 8:17) and a virtio
// disk (254:0, partition 254:1).
void MakeSysfs(const test::TempTree& t) {
  const std::string usb = "sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
  t.WriteFile(usb + "/removable", 0);
  std::ofstream(t.Abs(usb + "/removable")) << "1\n";
  t.WriteFile(usb + "/sdb1/partition", 0);
  const std::string vda = "sys/devices/pci0000:00/0000:00:04.0/virtio1/block/vda";
  std::ofstream(t.Abs(vda + "/removable")) << "0\n";
  t.WriteFile(vda + "/vda1/partition", 0);
  t.MakeDir("sys/dev/block");
  t.Symlink("../../devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1",
            "sys/dev/block/8:17");
  t.Symlink("../../devices/pci0000:00/0000:00:04.0/virtio1/block/vda/vda1", "sys/dev/block/254:1");
}

TEST(DriveKind, ClassifiesRealMountinfoLines) {
  test::TempTree t;
  t.MakeDir("sys");
  MakeSysfs(t);
  const std::vector<MountEntry> mounts = ParseMountInfo(ReadData("mountinfo.txt"));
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
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[0].fsType, "tmpfs");
  // A mount made with an empty source: the options are not taken for it.
  EXPECT_EQ(mounts[1].mountPoint, "/scratch");
  EXPECT_EQ(mounts[1].source, "");
}

TEST(DriveList, LabelsSortingAndPseudoFileSystemsLeftOut) {
  test::TempTree t;
  t.MakeDir("sys");
  MakeSysfs(t);
  // udev's by-label links: the USB stick and the home disk carry labels.
  t.WriteFile("dev/sdb1", 0);
  t.WriteFile("dev/vda1", 0);
  t.Symlink("../../sdb1", "dev/disk/by-label/Holiday\\x20Photos");
  t.Symlink("../../vda1", "dev/disk/by-label/HOME-A-VERY-LONG-VOLUME-LABEL-NAME");
  std::string info = ReadData("mountinfo.txt");
  for (const char* dev : {"/dev/sdb1", "/dev/vda1"}) {
    const std::size_t at = info.find(std::string(" ") + dev + " ");
    ASSERT_NE(at, std::string::npos);
    info.replace(at + 1, std::strlen(dev), t.Abs(dev + 1));
  }
  SystemDriveSource source(t.Abs("sys"), t.Abs("dev/disk/by-label"));
  const std::vector<DriveInfo> drives = source.DrivesOf(ParseMountInfo(info));

  std::vector<std::string> texts;
  for (const DriveInfo& d : drives) texts.push_back(d.itemText);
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
  EXPECT_EQ(DriveItemText("/m", "ÄÖÜäöüÄÖÜäöüÄÖÜäöüÄÖÜäöüXYZ"), "/m: äöüäöüäöüäöüäöüäöüäöüäöü");
}

}  // namespace
}  // namespace sorvane
