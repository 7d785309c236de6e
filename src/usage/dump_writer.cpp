#include "usage/dump_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "usage/dir_fd.h"

#ifndef SORVANE_VERSION
#define SORVANE_VERSION "1.4"
#endif

namespace sorvane {
namespace {

constexpr unsigned kStatxMask =
    STATX_TYPE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MNT_ID;
constexpr std::size_t kBatch = 32 * 1024;

struct linux_dirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

void AppendNumber(std::string& out, const char* key, std::uint64_t value) {
  out += ",\"";
  out += key;
  out += "\":";
  out += std::to_string(value);
}

// A directory on the way down: its listing is read a batch at a time, and the batch's
// rest waits while a subdirectory is written.
struct Level {
  UniqueFd fd;
  std::vector<char> batch;
  std::size_t pos = 0;
  bool ended = false;      // the listing has been read to its end
  std::string path;        // absolute, ending in "/"
  std::string info;        // its info object, written before its first entry or at its end
  bool infoWritten = false;
  bool readError = false;
  bool reopen = false;     // set aside: its descriptor is opened again when it is next read
};

class Walk {
 public:
  Walk(OutputFile& out, const ExportOptions& options, ScanControl& control, std::uint64_t mount, bool useMountId)
      : out_(out), options_(options), control_(control), mount_(mount), useMountId_(useMountId) {
    fdBudget_ = DirectoryFdBudget();
  }

  void Run(Level top) {
    levels_.push_back(std::move(top));
    while (!levels_.empty() && !control_.Cancelled() && !out_.Failed()) {
      Level& level = levels_.back();
      if (level.reopen) {
        level.reopen = false;
        level.fd = UniqueFd(OpenDirectoryPath(level.path));
        if (level.fd.Valid()) ++openFds_;
        else level.readError = true, level.batch.clear();
      }
      const char* name = nullptr;
      if (!NextName(level, name)) {
        Close(level);
        if (level.fd.Valid() && levels_.size() > 1) --openFds_;
        levels_.pop_back();
        continue;
      }
      Entry(level, name);
    }
  }

 private:
  // The next name of the level's listing, or false at its end.
  bool NextName(Level& level, const char*& name) {
    for (;;) {
      if (level.pos < level.batch.size()) {
        const auto* entry = reinterpret_cast<const linux_dirent64*>(level.batch.data() + level.pos);
        level.pos += entry->d_reclen;
        name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        return true;
      }
      if (level.ended || !level.fd.Valid()) return false;
      level.batch.resize(kBatch);
      long got;
      do got = ::syscall(SYS_getdents64, level.fd.Get(), level.batch.data(), level.batch.size());
      while (got < 0 && errno == EINTR);
      if (got <= 0) {
        if (got < 0) level.readError = true;
        level.ended = true;
        level.batch.clear();
        level.batch.shrink_to_fit();
        return false;
      }
      level.batch.resize(static_cast<std::size_t>(got));
      level.pos = 0;
    }
  }

  void WriteInfo(Level& level) {
    if (level.infoWritten) return;
    level.infoWritten = true;
    if (level.readError) {
      level.info += ",\"read_error\":true";
      control_.CountUnreadable();
    }
    level.info += '}';
    out_.Write(level.info);
    level.info.clear();
    level.info.shrink_to_fit();
  }

  void Close(Level& level) {
    WriteInfo(level);
    out_.Write("]");
  }

  void Excluded(Level& level, const char* name, const char* why) {
    WriteInfo(level);
    std::string text = ",\n{\"name\":";
    AppendDumpString(text, name);
    text += ",\"excluded\":\"";
    text += why;
    text += "\"}";
    out_.Write(text);
  }

  void Entry(Level& level, const char* name) {
    const ExclusionRules* rules = options_.exclude;
    if (rules != nullptr && rules->Matches(level.path, name)) {
      control_.CountExcluded();
      Excluded(level, name, "pattern");
      return;
    }
    struct statx st;
    if (::statx(level.fd.Get(), name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &st) != 0) {
      // Gone since the listing is fine; otherwise the folder cannot be searched.
      if (errno != ENOENT) level.readError = true;
      return;
    }
    const std::uint64_t dsize = st.stx_blocks * 512;
    if (S_ISDIR(st.stx_mode)) {
      if (useMountId_ ? st.stx_mnt_id != mount_ : makedev(st.stx_dev_major, st.stx_dev_minor) != mount_) {
        Excluded(level, name, "otherfs");
        return;
      }
      if (rules != nullptr && rules->caches && HoldsCacheTag(level.fd.Get(), name)) {
        control_.CountExcluded();
        Excluded(level, name, "pattern");
        return;
      }
      WriteInfo(level);
      Level child;
      child.path = level.path + name + "/";
      child.info = ",\n[{\"name\":";
      AppendDumpString(child.info, name);
      if (st.stx_size > 0) AppendNumber(child.info, "asize", st.stx_size);
      if (dsize > 0) AppendNumber(child.info, "dsize", dsize);
      control_.CountEntered();
      child.fd = UniqueFd(OpenDirAt(level.fd.Get(), name));
      if (!child.fd.Valid()) {
        child.readError = true;
        child.ended = true;
      } else if (++openFds_ > fdBudget_) {
        // Too deep to keep every level open: the parent's rest is read now and its
        // descriptor closed, to be opened again by path when the walk comes back.
        SetAside(level);
      }
      levels_.push_back(std::move(child));
      return;
    }
    WriteInfo(level);
    std::string text = ",\n{\"name\":";
    AppendDumpString(text, name);
    if (st.stx_size > 0) AppendNumber(text, "asize", st.stx_size);
    if (dsize > 0) AppendNumber(text, "dsize", dsize);
    if (st.stx_nlink > 1) {
      AppendNumber(text, "ino", st.stx_ino);
      text += ",\"hlnkc\":true";
      AppendNumber(text, "nlink", st.stx_nlink);
    }
    if (!S_ISREG(st.stx_mode)) text += ",\"notreg\":true";
    text += '}';
    out_.Write(text);
  }

  void SetAside(Level& level) {
    std::vector<char> rest(level.batch.begin() + static_cast<std::ptrdiff_t>(level.pos), level.batch.end());
    while (!level.ended) {
      long got;
      std::vector<char> more(kBatch);
      do got = ::syscall(SYS_getdents64, level.fd.Get(), more.data(), more.size());
      while (got < 0 && errno == EINTR);
      if (got <= 0) {
        if (got < 0) level.readError = true;
        level.ended = true;
        break;
      }
      rest.insert(rest.end(), more.begin(), more.begin() + got);
    }
    level.batch = std::move(rest);
    level.pos = 0;
    level.fd = UniqueFd();
    --openFds_;
    level.reopen = true;
  }

  OutputFile& out_;
  const ExportOptions& options_;
  ScanControl& control_;
  std::uint64_t mount_;
  bool useMountId_;
  int fdBudget_ = 256;
  int openFds_ = 1;
  std::vector<Level> levels_;
};

}  // namespace

void AppendDumpString(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

bool ExportTree(const std::string& path, OutputFile& out, const ExportOptions& options, ScanControl& control,
                std::string& error) {
  UniqueFd top(OpenDirectoryPath(path));
  struct statx st;
  if (!top.Valid() || ::statx(top.Get(), "", AT_EMPTY_PATH, kStatxMask, &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  char* real = ::realpath(path.c_str(), nullptr);
  const std::string rootName = real != nullptr ? real : path;
  std::free(real);

  std::string head = "[1,2,{\"progname\":\"sorvane\",\"progver\":\"" SORVANE_VERSION "\",\"timestamp\":";
  head += std::to_string(options.timestamp);
  head += "},\n[{\"name\":";
  AppendDumpString(head, rootName);
  if (st.stx_size > 0) AppendNumber(head, "asize", st.stx_size);
  if (st.stx_blocks > 0) AppendNumber(head, "dsize", st.stx_blocks * 512);
  AppendNumber(head, "dev", makedev(st.stx_dev_major, st.stx_dev_minor));

  const bool useMountId = (st.stx_mask & STATX_MNT_ID) != 0;
  const std::uint64_t mount = useMountId ? st.stx_mnt_id : makedev(st.stx_dev_major, st.stx_dev_minor);
  Level level;
  level.fd = std::move(top);
  level.path = rootName == "/" ? "/" : rootName + "/";
  level.info = std::move(head);
  control.CountEntered();
  Walk walk(out, options, control, mount, useMountId);
  walk.Run(std::move(level));
  out.Write("]\n");
  return true;
}

}  // namespace sorvane
