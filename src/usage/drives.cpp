#include "usage/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "settings/line_escape.h"
#include "settings/profile_text.h"
#include "usage/dir_fd.h"
#include "usage/lower_case.h"

namespace sorvane {
namespace {

std::string Canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

// Whether prefix is a mount point above (or at) directory.
bool IsUnder(const std::string& directory, const std::string& mountPoint) {
  if (mountPoint == "/") return true;
  return directory == mountPoint ||
         (directory.size() > mountPoint.size() && directory.compare(0, mountPoint.size(), mountPoint) == 0 &&
          directory[mountPoint.size()] == '/');
}

// Decodes the \xHH escapes that udev writes into label link names.
std::string DecodeUdevName(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(name[i + 2])) && std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
      out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

}  // namespace

std::string DriveItemText(const std::string& mountPoint, const std::string& label) {
  return mountPoint + ": " + CutToCapacity(LowerName(label), 24 + 1);  // 24 characters and the terminator
}

std::map<std::string, std::string> ReadVolumeLabels(const std::string& labelDir) {
  std::map<std::string, std::string> labels;
  DIR* dir = ::opendir(labelDir.c_str());
  if (dir == nullptr) return labels;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string device = Canonical(labelDir + "/" + entry->d_name);
    if (!device.empty()) labels.emplace(device, DecodeUdevName(entry->d_name));
  }
  ::closedir(dir);
  return labels;
}

std::vector<DriveInfo> SystemDriveSource::DrivesOf(const std::vector<MountEntry>& mounts) const {
  const std::map<std::string, std::string> labels = ReadVolumeLabels(labelDir_);
  std::vector<DriveInfo> drives;
  for (const MountEntry& m : mounts) {
    const DriveKind kind = ClassifyDrive(m, sysfsRoot_);
    if (kind < kDriveRemovable) continue;
    DriveInfo d;
    d.mountPoint = m.mountPoint;
    d.kind = kind;
    d.device = m.source;
    if (kind == kDriveRemote) {
      d.label = m.source;
    } else if (kind != kDriveCdRom && !m.source.empty() && m.source[0] == '/') {
      auto it = labels.find(Canonical(m.source));
      if (it != labels.end()) d.label = it->second;
    }
    d.itemText = DriveItemText(d.mountPoint, d.label);
    drives.push_back(std::move(d));
  }
  std::sort(drives.begin(), drives.end(),
            [](const DriveInfo& a, const DriveInfo& b) { return a.mountPoint < b.mountPoint; });
  return drives;
}

std::vector<DriveInfo> SystemDriveSource::ListDrives() { return DrivesOf(ReadMountTable()); }

std::optional<std::string> SystemDriveSource::MountPointOf(const std::string& directory) {
  const std::vector<MountEntry> mounts = ReadMountTable();
  struct statx st;
  int asked = ::statx(AT_FDCWD, directory.c_str(), 0, STATX_MNT_ID, &st);
  if (asked != 0 && errno == ENAMETOOLONG) {
    const ResolvedPath deep = ResolvePath(directory);
    asked = deep.fd.Valid() ? ::statx(deep.fd.Get(), "", AT_EMPTY_PATH, STATX_MNT_ID, &st) : -1;
  }
  if (asked == 0 && (st.stx_mask & STATX_MNT_ID)) {
    for (const MountEntry& m : mounts)
      if (m.mountId == st.stx_mnt_id) return m.mountPoint;
  }
  // No mount ID: the longest mount point above the directory.
  std::optional<std::string> best;
  for (const MountEntry& m : mounts)
    if (IsUnder(directory, m.mountPoint) && (!best || m.mountPoint.size() > best->size())) best = m.mountPoint;
  return best;
}

void FixtureDriveSource::AddDrive(const std::string& folder, DriveKind kind, const std::string& label) {
  DriveInfo d;
  d.mountPoint = folder;
  d.kind = kind;
  d.device = "fixture";
  d.label = label;
  d.itemText = DriveItemText(folder, label);
  drives_[folder] = d;
}

void FixtureDriveSource::RemoveDrive(const std::string& folder) { drives_.erase(folder); }

std::vector<DriveInfo> FixtureDriveSource::ListDrives() {
  std::vector<DriveInfo> drives;
  for (const auto& [mount, drive] : drives_) drives.push_back(drive);
  return drives;
}

std::optional<std::string> FixtureDriveSource::MountPointOf(const std::string& directory) {
  std::optional<std::string> best;
  for (const auto& [mount, drive] : drives_)
    if (IsUnder(directory, mount) && (!best || mount.size() > best->size())) best = mount;
  return best;
}

FreeSpace GetFreeSpace(const std::string& mountPoint) {
  struct statvfs vfs;
  if (::statvfs(mountPoint.c_str(), &vfs) != 0) return {};
  FreeSpace fs;
  fs.freeBytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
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
  if (box.selected < 0) {
    const std::string cwd = Canonical(".");
    if (std::optional<std::string> mount = cwd.empty() ? std::nullopt : source.MountPointOf(cwd))
      box.selected = indexOf(*mount);
  }
  if (box.selected < 0 && !box.items.empty()) box.selected = 0;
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
    return UniqueFd(OpenDirectoryPath(path)).Valid();
  }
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
  for (std::size_t i = 0; i < box.items.size(); ++i)
    if (box.items[i].mountPoint == previousMountPoint) box.selected = static_cast<int>(i);
  return std::nullopt;
}

StartResult StartDrive(const std::string& directory, DriveSource& source) {
  const std::string given = directory.empty() ? "." : directory;
  // Resolved through descriptors: a start directory deeper than PATH_MAX is as good as any.
  const ResolvedPath resolved = ResolvePath(given);
  const std::string shown = Escaped(given);  // an error stays one line, whatever the name
  if (!resolved.fd.Valid()) return {std::nullopt, "sorvane: cannot open '" + shown + "': " + std::strerror(resolved.error)};
  struct stat st;
  if (::fstat(resolved.fd.Get(), &st) != 0 || !S_ISDIR(st.st_mode))
    return {std::nullopt, "sorvane: '" + shown + "' is not a directory"};
  const std::string& canonical = resolved.path;
  const std::optional<std::string> mount = source.MountPointOf(canonical);
  if (!mount) return {std::nullopt, "sorvane: '" + shown + "' is on no known drive"};

  StartPlace place;
  place.driveString = *mount;
  if (!directory.empty() && canonical != *mount) {
    const std::size_t skip = *mount == "/" ? 0 : mount->size();
    place.currentPath = canonical.substr(skip) + "/";
  }
  return {place, {}};
}

}  // namespace sorvane
