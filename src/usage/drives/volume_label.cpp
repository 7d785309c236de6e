/*
 * Finds volume labels of block devices in two ways. ReadVolumeLabels maps each link in a label
 * folder to the canonical path it resolves to, using the link's decoded name as the label.
 * ProbeVolumeLabel reads the label from the file system's superblock through libblkid, and
 * CanonicalPath does the resolving for ReadVolumeLabels.
 */
#include "usage/drives/volume_label.h"

#include <blkid.h>
#include <dirent.h>

#include <cctype>
#include <cstdlib>
#include <memory>

namespace sorvane {
namespace {

// Decodes the \xHH escapes that udev writes into label link names.
std::string DecodeUdevName(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // An escape needs four bytes, so i + 3 must be in range; an incomplete or non-hex escape is
    // copied as it stands. Example: "My\x20Disk" becomes "My Disk".
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(name[i + 2])) && std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
      out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
      // Passes the 'x' and the first digit; the loop's ++i passes the second.
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

struct ProbeFree {
  void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};

}  // namespace

std::string CanonicalPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

std::map<std::string, std::string> ReadVolumeLabels(const std::string& labelDir) {
  std::map<std::string, std::string> labels;
  DIR* dir = ::opendir(labelDir.c_str());
  if (dir == nullptr) return labels;
  while (const dirent* entry = ::readdir(dir)) {
    // Skips ".", ".." and any other name that starts with a dot.
    if (entry->d_name[0] == '.') continue;
    const std::string device = CanonicalPath(labelDir + "/" + entry->d_name);
    // A link that cannot be resolved is dropped. When two links reach one device, emplace keeps
    // the first one read.
    if (!device.empty()) labels.emplace(device, DecodeUdevName(entry->d_name));
  }
  ::closedir(dir);
  return labels;
}

std::string ProbeVolumeLabel(const std::string& path) {
  std::unique_ptr<blkid_struct_probe, ProbeFree> probe(blkid_new_probe_from_filename(path.c_str()));
  if (!probe) return {};
  // File systems only: RAID and volume-manager signatures would read the end of the disk.
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL);
  blkid_probe_filter_superblocks_usage(probe.get(), BLKID_FLTR_ONLYIN, BLKID_USAGE_FILESYSTEM);
  blkid_probe_enable_partitions(probe.get(), 0);
  // Any nonzero result (no signature, more than one, or an error) gives an empty label.
  if (blkid_do_safeprobe(probe.get()) != 0) return {};
  const char* label = nullptr;
  if (blkid_probe_lookup_value(probe.get(), "LABEL", &label, nullptr) != 0 || label == nullptr) return {};
  return label;
}

}  // namespace sorvane
