#include "usage/drives/drive_rules.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace sorvane {
namespace {

// A folder of one file system: the device and the folder's path inside it.
struct FolderKey {
  unsigned major = 0;
  unsigned minor = 0;
  std::string_view root;
  bool operator==(const FolderKey&) const = default;
};

struct FolderKeyHash {
  std::size_t operator()(const FolderKey& k) const {
    const std::size_t device = (static_cast<std::size_t>(k.major) << 20) ^ k.minor;
    return std::hash<std::string_view>()(k.root) ^ (device * 0x9e3779b97f4a7c15ULL);
  }
};

bool IsGvfsMount(const std::string& mountPoint) {
  constexpr std::string_view kRunUser = "/run/user/";
  if (mountPoint.compare(0, kRunUser.size(), kRunUser) != 0) return false;
  const std::size_t slash = mountPoint.find('/', kRunUser.size());
  return slash != std::string::npos && IsAtOrUnder(mountPoint.substr(slash), "/gvfs");
}

bool IsSnapImage(const MountEntry& m) {
  return m.readOnly && (m.fsType == "squashfs" || m.fsType == "fuse.snapfuse") && m.mountPoint != "/snap" &&
         IsAtOrUnder(m.mountPoint, "/snap");
}

}  // namespace

bool IsAtOrUnder(const std::string& path, const std::string& mountPoint) {
  if (mountPoint == "/") return !path.empty() && path[0] == '/';
  return path.size() >= mountPoint.size() && path.compare(0, mountPoint.size(), mountPoint) == 0 &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

MountVerdict JudgeMount(const MountEntry& mount, DriveKind kind) {
  const std::string& at = mount.mountPoint;
  // A container's /dev is a tmpfs of device nodes where a desktop's is devtmpfs.
  if (kind == kDriveUnknown || at == "/dev" || IsAtOrUnder(at, "/proc") || IsAtOrUnder(at, "/sys"))
    return MountVerdict::kNotADrive;
  if (IsGvfsMount(at) || IsSnapImage(mount)) return MountVerdict::kHidden;
  if (kind == kDriveRamDisk && mount.readOnly) return MountVerdict::kHidden;
  // Outside a container's root, an overlay merges folders of other drives (a host's
  // container roots): listing it would count their files twice.
  if (mount.fsType == "overlay" && at != "/") return MountVerdict::kHidden;
  return MountVerdict::kListed;
}

void HideDuplicates(const std::vector<MountEntry>& mounts, std::vector<MountVerdict>& verdicts) {
  auto shorterPoint = [&](std::size_t a, std::size_t b) {
    const std::string& pa = mounts[a].mountPoint;
    const std::string& pb = mounts[b].mountPoint;
    return pa.size() != pb.size() ? pa.size() < pb.size() : pa < pb;
  };
  // The listed mount that stays for each folder shown.
  std::unordered_map<FolderKey, std::size_t, FolderKeyHash> keeper;
  keeper.reserve(mounts.size());
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    if (verdicts[i] != MountVerdict::kListed) continue;
    const MountEntry& m = mounts[i];
    auto [it, added] = keeper.try_emplace(FolderKey{m.major, m.minor, m.root}, i);
    if (!added && shorterPoint(i, it->second)) it->second = i;
  }
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    if (verdicts[i] != MountVerdict::kListed) continue;
    const MountEntry& m = mounts[i];
    if (keeper.at(FolderKey{m.major, m.minor, m.root}) != i) {
      verdicts[i] = MountVerdict::kHidden;
      continue;
    }
    // The folders above the root, up to "/": one lookup each, no copies of the path.
    const std::string_view root = m.root;
    for (std::size_t slash = root.rfind('/'); slash != std::string_view::npos && root.size() > 1;
         slash = slash == 0 ? std::string_view::npos : root.rfind('/', slash - 1)) {
      const std::string_view above = root.substr(0, slash == 0 ? 1 : slash);
      if (keeper.count(FolderKey{m.major, m.minor, above}) != 0) {
        verdicts[i] = MountVerdict::kHidden;
        break;
      }
    }
  }
}

}  // namespace sorvane
