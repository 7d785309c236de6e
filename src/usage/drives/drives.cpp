/*
 * Turns the system's mount table, read from mountinfo under root_, into the drive box's list, and
 * picks the drive to show. Judge gives each mount a kind and a verdict. DrivesOf then makes a
 * DriveInfo with a label for each listed mount and sorts the list by mount point. FillDriveBox and
 * StartDrive depend on that sorted order and on DriveAt also finding drives the box leaves out.
 * FixtureDriveSource answers the same three questions from a map of folders, for tests.
 */
#include "usage/drives/drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <unordered_map>

#include "io/line_escape.h"
#include "settings/profile_text.h"
#include "io/dir_fd.h"
#include "usage/tree/lower_case.h"

namespace sorvane {
namespace {

bool IsDeviceOrImage(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (S_ISBLK(st.st_mode) || S_ISREG(st.st_mode));
}

// Kernel file systems read their block device themselves; FUSE ones (but fuseblk) may name
// anything as their source, and a question to their daemon can hang.
bool IsKernelLocal(const MountEntry& m, DriveKind kind) {
  // "fuseblk" is excluded from the FUSE test because it mounts a real block device. Every other
  // type beginning with "fuse" counts as not kernel-local, so it is never stat'ed or probed here.
  return (kind == kDriveFixed || kind == kDriveRamDisk) && (m.fsType.rfind("fuse", 0) != 0 || m.fsType == "fuseblk");
}

// Sandboxes bind single files (/etc/hosts, /etc/resolv.conf) over their own: such a mount
// point is no folder to show.
bool IsFileMountPoint(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Labels for one filling of the box: udev's links read once, each device probed once.
class LabelFinder {
 public:
  // root_ is a reference to the string given, so a LabelFinder must not outlive that string. The
  // udev label links are read once, in this constructor.
  explicit LabelFinder(const std::string& root)
      : root_(root), byLabel_(ReadVolumeLabels(root + "/dev/disk/by-label")) {}

  std::string LabelOf(const MountEntry& m, DriveKind kind) {
    if (kind == kDriveRemote) return m.source;
    if (kind == kDriveCdRom) return {};
    const std::string device = DevicePath(m);
    if (device.empty()) return {};
    // The device's canonical path is the lookup key, so a symlinked name such as a by-uuid link
    // finds the same entry as the node it points to.
    if (auto it = byLabel_.find(CanonicalPath(device)); it != byLabel_.end()) return it->second;
    // No udev (containers, minimal systems): the label from the device itself. Removable
    // drives are not touched while the box fills.
    if (kind != kDriveFixed || !IsKernelLocal(m, kind)) return {};
    // An empty label is cached too, so a device without a label is probed only once per filling.
    auto [it, added] = probed_.try_emplace(device);
    if (added) it->second = ProbeVolumeLabel(device);
    return it->second;
  }

 private:
  // The source when it names a device, else the device of the mount's number ("/dev/root"
  // stands for the root file system's device and exists nowhere).
  std::string DevicePath(const MountEntry& m) const {
    if (!m.source.empty() && m.source[0] == '/' && IsDeviceOrImage(root_ + m.source)) return root_ + m.source;
    if (m.major == 0) return {};
    // Only a mount with a nonzero major can be a block device, so only such a mount reaches this
    // sysfs uevent file. The first DEVNAME= line gives its node name under /dev.
    std::ifstream uevent(root_ + "/sys/dev/block/" + std::to_string(m.major) + ":" + std::to_string(m.minor) + "/uevent");
    for (std::string line; std::getline(uevent, line);) {
      if (line.rfind("DEVNAME=", 0) != 0) continue;
      // substr(8) drops the eight characters of "DEVNAME=".
      const std::string path = root_ + "/dev/" + line.substr(8);
      return IsDeviceOrImage(path) ? path : std::string();
    }
    return {};
  }

  const std::string& root_;
  std::map<std::string, std::string> byLabel_;
  std::map<std::string, std::string> probed_;
};

DriveInfo MakeDrive(const MountEntry& m, DriveKind kind, LabelFinder& labels) {
  DriveInfo d;
  d.mountPoint = m.mountPoint;
  d.kind = kind;
  d.fsType = m.fsType;
  d.device = m.source;
  d.label = labels.LabelOf(m, kind);
  d.itemText = DriveItemText(d.mountPoint, d.label);
  return d;
}

}  // namespace

std::string DriveItemText(const std::string& mountPoint, const std::string& label) {
  // For mount point "/home" and label "DATA", this gives "/home: data".
  return mountPoint + ": " + CutToCapacity(LowerName(label), 24 + 1);  // 24 characters and the terminator
}

std::vector<MountEntry> SystemDriveSource::ReadMounts() const { return ReadMountTable(root_ + "/proc/self/mountinfo"); }

void SystemDriveSource::Judge(const std::vector<MountEntry>& mounts, std::vector<DriveKind>& kinds,
                              std::vector<MountVerdict>& verdicts) const {
  kinds.resize(mounts.size());
  verdicts.resize(mounts.size());
  // Thousands of bind mounts share a few devices: sysfs is asked once a device.
  std::unordered_map<std::uint64_t, DriveKind> deviceKinds;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const MountEntry& m = mounts[i];
    // Mounts with major 0 are many unrelated file systems whose kind depends on their type, so
    // each is classified by itself rather than cached.
    if (m.major == 0) {
      kinds[i] = ClassifyDrive(m, root_ + "/sys");
    } else {
      const std::uint64_t device = (static_cast<std::uint64_t>(m.major) << 32) | m.minor;
      auto [it, added] = deviceKinds.try_emplace(device);
      if (added) it->second = ClassifyDrive(m, root_ + "/sys");
      kinds[i] = it->second;
    }
    verdicts[i] = JudgeMount(m, kinds[i]);
    // The stat runs only for kernel-local mounts, because a stat on a FUSE mount point can hang on
    // its daemon.
    if (verdicts[i] == MountVerdict::kListed && IsKernelLocal(m, kinds[i]) && IsFileMountPoint(root_ + m.mountPoint))
      verdicts[i] = MountVerdict::kHidden;
  }
  // HideDuplicates must run last: it only looks at mounts still kListed after the checks above.
  HideDuplicates(mounts, verdicts);
}

std::vector<DriveInfo> SystemDriveSource::DrivesOf(const std::vector<MountEntry>& mounts) const {
  std::vector<DriveKind> kinds;
  std::vector<MountVerdict> verdicts;
  Judge(mounts, kinds, verdicts);
  // Labels are looked up only for listed mounts, after judging, so hidden and non-drive mounts are
  // never probed.
  LabelFinder labels(root_);
  std::vector<DriveInfo> drives;
  for (std::size_t i = 0; i < mounts.size(); ++i)
    if (verdicts[i] == MountVerdict::kListed) drives.push_back(MakeDrive(mounts[i], kinds[i], labels));
  // The box keeps this order, and FillDriveBox's lower_bound needs it.
  std::sort(drives.begin(), drives.end(),
            [](const DriveInfo& a, const DriveInfo& b) { return a.mountPoint < b.mountPoint; });
  return drives;
}

std::vector<DriveInfo> SystemDriveSource::ListDrives() { return DrivesOf(ReadMounts()); }

std::optional<std::string> SystemDriveSource::MountPointOf(const std::string& directory) {
  const std::vector<MountEntry> mounts = ReadMounts();
  struct statx st;
  int asked = ::statx(AT_FDCWD, directory.c_str(), 0, STATX_MNT_ID, &st);
  // A path longer than PATH_MAX fails by name. It is opened through descriptors instead and asked
  // about with AT_EMPTY_PATH on the descriptor.
  if (asked != 0 && errno == ENAMETOOLONG) {
    const ResolvedPath deep = ResolvePath(directory);
    asked = deep.fd.Valid() ? ::statx(deep.fd.Get(), "", AT_EMPTY_PATH, STATX_MNT_ID, &st) : -1;
  }
  // When the mount ID is missing from the mask, or matches no entry in the table, the prefix
  // search below answers instead.
  if (asked == 0 && (st.stx_mask & STATX_MNT_ID)) {
    for (const MountEntry& m : mounts)
      if (m.mountId == st.stx_mnt_id) return m.mountPoint;
  }
  // No mount ID: the longest mount point above the directory.
  std::optional<std::string> best;
  for (const MountEntry& m : mounts)
    if (IsAtOrUnder(directory, m.mountPoint) && (!best || m.mountPoint.size() > best->size())) best = m.mountPoint;
  return best;
}

DriveLookup SystemDriveSource::DriveAt(const std::string& mountPoint) {
  const std::vector<MountEntry> mounts = ReadMounts();
  std::vector<DriveKind> kinds;
  std::vector<MountVerdict> verdicts;
  Judge(mounts, kinds, verdicts);
  // This returns the first entry in table order at that mount point, hidden or listed. Only a
  // kNotADrive verdict turns it away, and then with its type.
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    if (mounts[i].mountPoint != mountPoint) continue;
    if (verdicts[i] == MountVerdict::kNotADrive) return {std::nullopt, mounts[i].fsType};
    LabelFinder labels(root_);
    return {MakeDrive(mounts[i], kinds[i], labels), {}};
  }
  return {};
}

void FixtureDriveSource::AddDrive(const std::string& folder, DriveKind kind, const std::string& label, bool listed) {
  DriveInfo d;
  d.mountPoint = folder;
  d.kind = kind;
  d.fsType = "fixture";
  d.device = "fixture";
  d.label = label;
  d.itemText = DriveItemText(folder, label);
  // Adding a folder that is already there replaces it. A kind of kDriveUnknown is never listed,
  // whatever listed says.
  drives_[folder] = Served{d, listed && kind != kDriveUnknown};
}

void FixtureDriveSource::RemoveDrive(const std::string& folder) { drives_.erase(folder); }

std::vector<DriveInfo> FixtureDriveSource::ListDrives() {
  std::vector<DriveInfo> drives;
  // The std::map keeps its keys, the mount points, in order, so this list is already sorted as
  // ListDrives promises.
  for (const auto& [mount, served] : drives_)
    if (served.listed) drives.push_back(served.drive);
  return drives;
}

std::optional<std::string> FixtureDriveSource::MountPointOf(const std::string& directory) {
  std::optional<std::string> best;
  for (const auto& [mount, served] : drives_)
    if (IsAtOrUnder(directory, mount) && (!best || mount.size() > best->size())) best = mount;
  return best;
}

DriveLookup FixtureDriveSource::DriveAt(const std::string& mountPoint) {
  auto it = drives_.find(mountPoint);
  if (it == drives_.end()) return {};
  if (it->second.drive.kind == kDriveUnknown) return {std::nullopt, it->second.drive.fsType};
  return {it->second.drive, {}};
}

FreeSpace GetFreeSpace(const std::string& mountPoint) {
  struct statvfs vfs;
  if (::statvfs(mountPoint.c_str(), &vfs) != 0) return {};
  FreeSpace fs;
  // f_bavail is counted in fragments of f_frsize bytes, so this product is in bytes.
  fs.freeBytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  // With zero blocks the percent stays 0 rather than dividing by zero. Otherwise it is truncated:
  // 250 of 1000 blocks gives 25.
  if (vfs.f_blocks > 0)
    fs.percent = static_cast<unsigned>(static_cast<double>(vfs.f_bavail) / static_cast<double>(vfs.f_blocks) * 100.0);
  return fs;
}

DriveBox FillDriveBox(std::string& requested, DriveSource& source) {
  DriveBox box;
  box.items = source.ListDrives();
  auto indexOf = [&](const std::string& mount) {
    for (std::size_t i = 0; i < box.items.size(); ++i)
      if (box.items[i].mountPoint == mount) return static_cast<int>(i);
    return -1;
  };
  box.selected = requested.empty() ? -1 : indexOf(requested);
  if (box.selected < 0 && !requested.empty()) {
    // A requested drive that is mounted but not listed is inserted at its sorted place. selected
    // is that insertion index.
    if (std::optional<DriveInfo> unlisted = source.DriveAt(requested).drive) {
      auto at = std::lower_bound(box.items.begin(), box.items.end(), unlisted->mountPoint,
                                 [](const DriveInfo& d, const std::string& mount) { return d.mountPoint < mount; });
      box.selected = static_cast<int>(at - box.items.begin());
      box.items.insert(at, std::move(*unlisted));
    }
  }
  if (box.selected < 0) {
    const std::string cwd = CanonicalPath(".");
    // CanonicalPath gives an empty string when the working directory cannot be resolved. A mount
    // found here that is not listed leaves selected at -1, so the first drive is chosen below.
    if (std::optional<std::string> mount = cwd.empty() ? std::nullopt : source.MountPointOf(cwd))
      box.selected = indexOf(*mount);
  }
  if (box.selected < 0 && !box.items.empty()) box.selected = 0;
  // With an empty box, requested is left as it was.
  if (box.selected >= 0) requested = box.items[box.selected].mountPoint;
  return box;
}

bool CanOpenDirectory(const std::string& path, std::chrono::milliseconds patience) {
  // A mount whose server is gone blocks open() for minutes: ask on a thread of its own and
  // give up waiting; the thread ends whenever the kernel answers.
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> opened = answer->get_future();
  try {
    std::thread([path, answer] { answer->set_value(UniqueFd(OpenDirectoryPath(path)).Valid()); }).detach();
  } catch (const std::system_error&) {
    // When no thread can be started, the directory is opened on this thread, without a time limit.
    return UniqueFd(OpenDirectoryPath(path)).Valid();
  }
  // On a timeout the answer is false. A later set_value from the thread goes to a future nobody
  // reads.
  return opened.wait_for(patience) == std::future_status::ready && opened.get();
}

std::optional<std::string> SelectDrive(DriveBox& box, int index, const std::string& previousMountPoint) {
  if (index >= 0 && index < static_cast<int>(box.items.size())) {
    const std::string& mount = box.items[index].mountPoint;
    if (CanOpenDirectory(mount, std::chrono::seconds(3))) {
      box.selected = index;
      return mount;
    }
  }
  // When previousMountPoint is not in the box, selected stays as it was.
  for (std::size_t i = 0; i < box.items.size(); ++i)
    if (box.items[i].mountPoint == previousMountPoint) box.selected = static_cast<int>(i);
  return std::nullopt;
}

StartResult StartDrive(const std::string& directory, DriveSource& source) {
  const std::string given = directory.empty() ? "." : directory;
  // Resolved through descriptors: a start directory deeper than PATH_MAX is as good as any.
  const ResolvedPath resolved = ResolvePath(given);
  const std::string shown = Escaped(given);  // an error stays one line, whatever the name
  // The error comes from resolved.error, the errno of the step that failed.
  if (!resolved.fd.Valid()) return {std::nullopt, "sorvane: cannot open '" + shown + "': " + std::strerror(resolved.error)};
  struct stat st;
  if (::fstat(resolved.fd.Get(), &st) != 0 || !S_ISDIR(st.st_mode))
    return {std::nullopt, "sorvane: '" + shown + "' is not a directory"};
  const std::string& canonical = resolved.path;
  const std::optional<std::string> mount = source.MountPointOf(canonical);
  // With no mount point, the default lookup has an empty fsType, which leads to the "no known
  // drive" message.
  const DriveLookup drive = mount ? source.DriveAt(*mount) : DriveLookup{};
  if (!drive.drive) {
    if (drive.fsType.empty()) return {std::nullopt, "sorvane: '" + shown + "' is on no known drive"};
    return {std::nullopt, "sorvane: '" + shown + "' is on " + Escaped(*mount) + " (" + drive.fsType + "), which is not a drive"};
  }

  StartPlace place;
  place.driveString = *mount;
  // A directory that is its drive's mount point, or an empty directory (the working directory's
  // drive), keeps the current path "/".
  if (!directory.empty() && canonical != *mount) {
    // Under "/" the whole path is kept: "/home/a" gives "/home/a/". Under "/home", "/home/a/b"
    // gives "/a/b/".
    const std::size_t skip = *mount == "/" ? 0 : mount->size();
    place.currentPath = canonical.substr(skip) + "/";
  }
  return {place, {}};
}

}  // namespace sorvane
