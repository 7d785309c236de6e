#include "io/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <vector>

#include "io/dir_fd.h"

namespace sorvane {

FileIdentity IdentifyBelow(const std::string& mountPoint, const std::string& place, const std::string& name) {
  // The mount point comes from the mount table, which names it without links.
  const UniqueFd mount(OpenDirectoryPath(mountPoint));
  if (!mount.Valid()) return {};
  std::vector<std::string> parts;
  for (std::size_t pos = 0; pos < place.size();) {
    const std::size_t slash = std::min(place.find('/', pos), place.size());
    if (slash > pos) parts.push_back(place.substr(pos, slash - pos));
    pos = slash + 1;
  }
  std::vector<const std::string*> names;
  for (const std::string& part : parts) names.push_back(&part);
  const UniqueFd dir(OpenDirBelow(mount.Get(), names));
  if (!dir.Valid()) return {};
  struct statx st;
  const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name.empty() ? AT_EMPTY_PATH : 0);
  if (::statx(dir.Get(), name.c_str(), flags, STATX_INO | STATX_NLINK, &st) != 0) return {};
  FileIdentity identity;
  identity.valid = true;
  identity.dev = makedev(st.stx_dev_major, st.stx_dev_minor);
  identity.ino = st.stx_ino;
  identity.links = st.stx_nlink;
  return identity;
}

}  // namespace sorvane
