#include "usage/drives/mount_table.h"

#include <libmount.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <unordered_map>

namespace sorvane {
namespace {

struct TableUnref {
  void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct IterFree {
  void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// A broken line is passed over; the rest of the table still counts.
int SkipBrokenLine(libmnt_table*, const char*, int) { return 1; }

std::string Text(const char* value) { return value ? value : ""; }

bool HasReadOnlyOption(const char* vfsOptions) {
  char* value = nullptr;
  std::size_t size = 0;
  return vfsOptions && mnt_optstr_get_option(vfsOptions, "ro", &value, &size) == 0;
}

// Keeps the last mount at each mount point, in table order; one pass and one hash lookup a
// line, so tables of thousands of bind mounts cost milliseconds.
void KeepVisible(std::vector<MountEntry>& mounts) {
  std::unordered_map<std::string, std::size_t> lastAt;
  lastAt.reserve(mounts.size());
  for (std::size_t i = 0; i < mounts.size(); ++i) lastAt[mounts[i].mountPoint] = i;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    if (lastAt[mounts[i].mountPoint] != i) continue;
    if (kept != i) mounts[kept] = std::move(mounts[i]);
    ++kept;
  }
  mounts.resize(kept);
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
  std::vector<MountEntry> mounts;
  if (text.empty()) return mounts;
  std::unique_ptr<std::FILE, FileClose> stream(::fmemopen(const_cast<char*>(text.data()), text.size(), "r"));
  std::unique_ptr<libmnt_table, TableUnref> table(mnt_new_table());
  std::unique_ptr<libmnt_iter, IterFree> iter(mnt_new_iter(MNT_ITER_FORWARD));
  if (!stream || !table || !iter) return mounts;
  mnt_table_set_parser_errcb(table.get(), SkipBrokenLine);
  // The name tells libmount the format: without "mountinfo" in it, it guesses from the text.
  if (mnt_table_parse_stream(table.get(), stream.get(), "mountinfo") != 0) return mounts;
  mounts.reserve(static_cast<std::size_t>(mnt_table_get_nents(table.get())));
  libmnt_fs* fs = nullptr;
  while (mnt_table_next_fs(table.get(), iter.get(), &fs) == 0) {
    MountEntry m;
    m.mountId = static_cast<std::uint64_t>(mnt_fs_get_id(fs));
    m.parentId = static_cast<std::uint64_t>(mnt_fs_get_parent_id(fs));
    const dev_t device = mnt_fs_get_devno(fs);
    m.major = ::major(device);
    m.minor = ::minor(device);
    m.root = Text(mnt_fs_get_root(fs));
    m.mountPoint = Text(mnt_fs_get_target(fs));
    m.fsType = Text(mnt_fs_get_fstype(fs));
    m.source = Text(mnt_fs_get_source(fs));
    m.readOnly = HasReadOnlyOption(mnt_fs_get_vfs_options(fs));
    if (m.mountPoint.empty()) continue;
    mounts.push_back(std::move(m));
  }
  KeepVisible(mounts);
  return mounts;
}

std::vector<MountEntry> ReadMountTable(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseMountInfo(text);
}

}  // namespace sorvane
