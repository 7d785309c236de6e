#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_tree.h"
#include "system_root.h"
#include "usage/drives/drives.h"
#include "usage/drives/mount_table.h"
#include "usage/drives/volume_label.h"

namespace sorvane {
namespace {

struct Listed {
  std::string itemText;
  DriveKind kind;
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& l) { return out << '"' << l.itemText << "\" kind " << l.kind; }

std::vector<Listed> ListOf(DriveSource& source) {
  std::vector<Listed> out;
  for (const DriveInfo& d : source.ListDrives()) out.push_back({d.itemText, d.kind});
  return out;
}

TEST(DriveList, RealMountTablesListOnlyDrives) {
  struct Table {
    const char* file;
    std::vector<Listed> listed;
    std::vector<std::string> hidden;     // drives the box leaves out: a start there still works
    std::vector<std::string> notDrives;  // refused as a start
  } tables[] = {
      {"desktop.mountinfo",
       {{"/: ", kDriveFixed},
        {"/boot/efi: ", kDriveFixed},
        {"/dev/shm: ", kDriveRamDisk},
        {"/home: ", kDriveFixed},
        {"/media/ana/HOLIDAY: ", kDriveRemovable},  // on USB, though its disk says not removable
        {"/run: ", kDriveRamDisk},
        {"/run/lock: ", kDriveRamDisk},
        {"/run/user/1000: ", kDriveRamDisk}},
       {"/snap/firefox/4173", "/snap/core22/1380", "/run/user/1000/gvfs", "/run/snapd/ns",
        "/var/snap/firefox/common/host-hunspell", "/run/credentials/systemd-sysusers.service"},
       {"/proc", "/sys/fs/cgroup", "/proc/sys/fs/binfmt_misc", "/dev", "/dev/hugepages", "/run/user/1000/doc",
        "/run/snapd/ns/snapd-desktop-integration.mnt"}},
      {"container.mountinfo",
       {{"/: ", kDriveFixed},
        {"/dev/shm: ", kDriveRamDisk},
        {"/tmp: ", kDriveRamDisk},
        {"/var/lib/postgresql/data: ", kDriveFixed}},
       {"/etc/hosts", "/etc/hostname", "/etc/resolv.conf", "/run/secrets"},
       {"/dev", "/dev/pts", "/dev/console", "/proc/sys", "/proc/acpi", "/proc/kcore", "/sys/firmware"}},
      {"server.mountinfo",
       {{"/: system", kDriveFixed},  // no udev: the label read off /dev/root's device
        {"/boot: ", kDriveFixed},
        {"/data: ", kDriveFixed},  // btrfs subvolumes of one device are drives of their own
        {"/data/.snapshots: ", kDriveFixed},
        {"/home: files.example.org:/expor", kDriveRemote},
        {"/mnt/backup: backup.example.org:/expo", kDriveRemote},
        {"/run: ", kDriveRamDisk},
        {"/srv: ", kDriveFixed}},
       {"/net/home", "/srv/nfs/projects", "/srv/nfs/scratch", "/srv/chroot/www/var/www", "/srv/chroot/www/usr",
        "/var/lib/docker/overlay2/9a8c1e/merged"},
       {"/srv/chroot/www/proc", "/srv/chroot/www/dev", "/run/docker/netns/3c1d9f0a2b", "/dev/pts"}},
  };
  for (const Table& table : tables) {
    SCOPED_TRACE(table.file);
    test::TempTree t;
    test::MakeSysfs(t);
    test::WriteMountTable(t, test::ReadData(table.file));
    // What the container binds over single files, and the server's root device.
    for (const char* file : {"etc/hosts", "etc/hostname", "etc/resolv.conf"}) t.WriteFile(file, 10);
    test::WriteExtImage(t, "dev/sda2", "SYSTEM");
    SystemDriveSource source(t.Path());

    EXPECT_EQ(ListOf(source), table.listed);
    for (const std::string& mount : table.hidden) {
      const DriveLookup found = source.DriveAt(mount);
      ASSERT_TRUE(found.drive) << mount;
      EXPECT_EQ(found.drive->mountPoint, mount);
    }
    for (const std::string& mount : table.notDrives) {
      const DriveLookup found = source.DriveAt(mount);
      EXPECT_FALSE(found.drive) << mount;
      EXPECT_FALSE(found.fsType.empty()) << mount;
    }
    EXPECT_FALSE(source.DriveAt("/nowhere").drive);
    EXPECT_EQ(source.DriveAt("/nowhere").fsType, "");
  }
}

TEST(DriveList, ThousandsOfBindMountsAndOvermountsAreDeduplicated) {
  constexpr int kCount = 5000;
  std::string table = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n";
  int id = 2;
  auto line = [&](const std::string& device, const std::string& root, const std::string& at, const std::string& type) {
    table += std::to_string(id++) + " 1 " + device + " " + root + " " + at + " rw - " + type + " src rw\n";
  };
  for (int i = 0; i < kCount; ++i) {
    line("8:2", "/srv/b" + std::to_string(i), "/jail/" + std::to_string(i) + "/data", "ext4");  // a folder of /
    line("0:" + std::to_string(1000 + i), "/", "/stack", "tmpfs");                                 // each hides the last
    // One RAM disk at two places: the shorter mount point stays.
    line("0:" + std::to_string(10000 + i), "/", "/vol/" + std::to_string(i), "tmpfs");
    line("0:" + std::to_string(10000 + i), "/", "/volumes/" + std::to_string(i), "tmpfs");
  }
  const std::vector<MountEntry> mounts = ParseMountInfo(table);
  ASSERT_EQ(mounts.size(), 1u + 3u * kCount + 1u);
  const auto stack = std::find_if(mounts.begin(), mounts.end(), [](const MountEntry& m) { return m.mountPoint == "/stack"; });
  ASSERT_NE(stack, mounts.end());
  EXPECT_EQ(stack->minor, 1000u + kCount - 1);

  test::TempTree t;
  const std::vector<DriveInfo> drives = SystemDriveSource(t.Path()).DrivesOf(mounts);
  ASSERT_EQ(drives.size(), 1u + 1u + kCount);
  EXPECT_EQ(drives[0].mountPoint, "/");
  EXPECT_EQ(drives[1].mountPoint, "/stack");
  for (std::size_t i = 2; i < drives.size(); ++i) EXPECT_EQ(drives[i].mountPoint.rfind("/vol/", 0), 0u) << drives[i].mountPoint;
}

TEST(DriveList, VolumeLabelsReadOffTheDevice) {
  test::TempTree t;
  test::WriteExtImage(t, "labelled.img", "SYSTEM");
  test::WriteExtImage(t, "unlabelled.img", "");
  t.WriteFile("zeros.img", 64 * 1024);
  EXPECT_EQ(ProbeVolumeLabel(t.Abs("labelled.img")), "SYSTEM");
  EXPECT_EQ(ProbeVolumeLabel(t.Abs("unlabelled.img")), "");
  EXPECT_EQ(ProbeVolumeLabel(t.Abs("zeros.img")), "");
  EXPECT_EQ(ProbeVolumeLabel(t.Abs("missing.img")), "");
}

// The drive on display is always in the box: a start on a drive the box leaves out lists it
// while it is the drive; a start on a pseudo file system is refused.
TEST(DriveList, StartAndBoxAgree) {
  test::TempTree t;
  t.MakeDir("data/sub/x");
  t.MakeDir("kernel/sys");
  // Mount IDs that no real mount has: the mount points are looked up by path.
  auto tableOf = [&](bool withBind) {
    std::string text = "900001 1 8:2 / " + t.Abs("data") + " rw - ext4 /dev/sda2 rw\n";
    if (withBind) text += "900002 1 8:2 /sub " + t.Abs("bind") + " rw - ext4 /dev/sda2 rw\n";
    text += "900003 1 0:900 / " + t.Abs("kernel") + " rw - proc proc rw\n";
    return text;
  };
  t.MakeDir("bind/x");
  test::WriteMountTable(t, tableOf(true));
  SystemDriveSource source(t.Path());
  ASSERT_EQ(source.ListDrives().size(), 1u);

  StartResult start = StartDrive(t.Abs("kernel/sys"), source);
  EXPECT_FALSE(start.place);
  EXPECT_EQ(start.error, "sorvane: '" + t.Abs("kernel/sys") + "' is on " + t.Abs("kernel") + " (proc), which is not a drive");

  start = StartDrive(t.Abs("bind/x"), source);
  ASSERT_TRUE(start.place) << start.error;
  EXPECT_EQ(start.place->driveString, t.Abs("bind"));
  EXPECT_EQ(start.place->currentPath, "/x/");

  // The window fills the box with the start drive, and again on Rescan Drives.
  for (int fill = 0; fill < 2; ++fill) {
    std::string requested = start.place->driveString;
    const DriveBox box = FillDriveBox(requested, source);
    ASSERT_EQ(box.items.size(), 2u);
    EXPECT_EQ(box.items[0].mountPoint, t.Abs("bind"));  // sorted in
    EXPECT_EQ(box.selected, 0);
    EXPECT_EQ(requested, t.Abs("bind"));
  }

  // Unmounted: the box moves to a drive it lists, and says so.
  test::WriteMountTable(t, tableOf(false));
  std::string requested = t.Abs("bind");
  const DriveBox box = FillDriveBox(requested, source);
  ASSERT_EQ(box.items.size(), 1u);
  EXPECT_EQ(requested, t.Abs("data"));

  // The stand-in drives of window tests follow the same rules.
  FixtureDriveSource fixture;
  fixture.AddDrive(t.Abs("data"), kDriveFixed, "");
  fixture.AddDrive(t.Abs("bind"), kDriveFixed, "", false);
  fixture.AddDrive(t.Abs("kernel"), kDriveUnknown, "");
  EXPECT_FALSE(StartDrive(t.Abs("kernel/sys"), fixture).place);
  requested = StartDrive(t.Abs("bind/x"), fixture).place.value().driveString;
  EXPECT_EQ(FillDriveBox(requested, fixture).items.size(), 2u);
  EXPECT_EQ(fixture.ListDrives().size(), 1u);
}

TEST(DriveList, TheRealProcIsNoDrive) {
  SystemDriveSource system;
  const StartResult start = StartDrive("/proc/sys/kernel", system);
  EXPECT_FALSE(start.place);
  // A container may mount /proc/sys apart: the mount point is /proc or one below it.
  EXPECT_EQ(start.error.rfind("sorvane: '/proc/sys/kernel' is on /proc", 0), 0u) << start.error;
  EXPECT_NE(start.error.find(" (proc), which is not a drive"), std::string::npos) << start.error;

  const test::CommandResult run = test::RunCapturing(std::string(SORVANE_BINARY) + " --list /proc/sys/kernel");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, start.error + "\n");
}

}  // namespace
}  // namespace sorvane
