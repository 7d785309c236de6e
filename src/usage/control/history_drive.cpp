#include "usage/control/history_drive.h"

#include <blkid.h>

#include <memory>

#include "usage/control/current_path.h"
#include "usage/drives/volume_label.h"

namespace sorvane {
namespace {

struct ProbeFree {
  void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};

// Needs read access to the device: mostly root's.
std::string ProbeUuid(const std::string& device) {
  std::unique_ptr<blkid_struct_probe, ProbeFree> probe(blkid_new_probe_from_filename(device.c_str()));
  if (!probe) return {};
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_UUID);
  blkid_probe_enable_partitions(probe.get(), 0);
  if (blkid_do_safeprobe(probe.get()) != 0) return {};
  const char* uuid = nullptr;
  if (blkid_probe_lookup_value(probe.get(), "UUID", &uuid, nullptr) != 0 || uuid == nullptr) return {};
  return uuid;
}

}  // namespace

HistoryPlace PlaceOf(const std::string& mountPoint, const std::string& currentPath,
                     const std::vector<MountEntry>& mounts, const std::string& uuidLinkDir) {
  HistoryPlace place;
  place.shownPath = JoinDrivePath(mountPoint, currentPath);
  if (place.shownPath.size() > 1 && place.shownPath.back() == '/') place.shownPath.pop_back();
  const MountEntry* mount = nullptr;
  for (const MountEntry& entry : mounts)
    if (entry.mountPoint == mountPoint) mount = &entry;
  if (mount == nullptr) {
    place.driveKey = "mount:" + mountPoint;
    place.fsPath = currentPath;
    return place;
  }
  std::string uuid;
  if (!mount->source.empty() && mount->source[0] == '/') {
    const std::string device = CanonicalPath(mount->source);
    for (const auto& [linkTarget, name] : ReadVolumeLabels(uuidLinkDir))
      if (!device.empty() && linkTarget == device) uuid = name;
    if (uuid.empty() && !device.empty()) uuid = ProbeUuid(device);
  }
  place.driveKey = uuid.empty() ? "mount:" + mountPoint + " " + mount->source : "uuid:" + uuid;
  // A bind mount shows a folder of its file system: the history names paths from the top.
  std::string top = mount->root.empty() ? "/" : mount->root;
  if (top.back() != '/') top += '/';
  place.fsPath = top + currentPath.substr(1);
  return place;
}

HistoryPlace PlaceOf(const std::string& mountPoint, const std::string& currentPath) {
  return PlaceOf(mountPoint, currentPath, ReadMountTable());
}

}  // namespace sorvane
