/*
 * Writes a directory tree in ncdu's JSON export format while a walk goes over it. ExportTree stats
 * the top directory and builds the header, the metadata and the top directory's unfinished info
 * object. It then walks with ExportSink, alone or alongside options.tree through a TeeSink. The
 * sink finishes the top's info object at the first EnterDir, opens a nested array for each later
 * directory and closes each one in LeaveDir. It writes one object per other entry. ExportTree
 * writes the final "]\n" that closes the outer array. AppendDumpString escapes every name written.
 */
#include "usage/dump/dump_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

#include "io/dir_fd.h"
#include "usage/scan/scan_threads.h"
#include "usage/scan/walker.h"
#include "usage/tree/alloc_node.h"
#include "version.h"


namespace sorvane {
namespace {


// Always begins with a comma, so it follows a field already written, such as the name. With asize
// 4096, this appends ,"asize":4096. The 24 chars hold the 20 digits of the largest uint64.
void AppendNumber(std::string& out, const char* key, std::uint64_t value) {
  out += ",\"";
  out += key;
  out += "\":";
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// Writes each entry as the walk hands it over, in listing order, depth first.
class ExportSink : public WalkSink {
 public:
  ExportSink(OutputFile& out, ScanControl& control, std::string topInfo)
      : out_(out), control_(control), topInfo_(std::move(topInfo)) {}

  void EnterDir(const WalkEntry& dir, bool unreadable) override {
    // The first EnterDir is the top directory, whose name, sizes and dev are already in topInfo_;
    // only read_error and the closing brace remain.
    if (top_) {
      top_ = false;
      WriteInfo(std::move(topInfo_), unreadable);
      return;
    }
    // The "[" opens the subdirectory's array, which its LeaveDir closes. Sizes of zero are left
    // out.
    text_ = ",\n[{\"name\":";
    AppendDumpString(text_, dir.name);
    if (dir.facts.asize > 0) AppendNumber(text_, "asize", dir.facts.asize);
    if (dir.facts.dsize > 0) AppendNumber(text_, "dsize", dir.facts.dsize);
    WriteInfo(std::move(text_), unreadable);
  }

  void Entry(const WalkEntry& e) override {
    text_ = ",\n{\"name\":";
    AppendDumpString(text_, e.name);
    switch (e.facts.kind) {
      // Other mounts, exclusions and cache directories are written with their name and an
      // exclusion mark only, with no sizes.
      case EntryKind::OtherMount:
        text_ += ",\"excluded\":\"otherfs\"}";
        out_.Write(text_);
        return;
      case EntryKind::Excluded:
      case EntryKind::CacheDir:
        text_ += ",\"excluded\":\"pattern\"}";
        out_.Write(text_);
        return;
      default:
        break;
    }
    if (e.facts.asize > 0) AppendNumber(text_, "asize", e.facts.asize);
    if (e.facts.dsize > 0) AppendNumber(text_, "dsize", e.facts.dsize);
    // Only multiply linked entries carry ino, hlnkc and nlink. No dev is written below the top, so
    // a reader takes the containing directory's.
    if (e.facts.nlink > 1) {
      AppendNumber(text_, "ino", e.facts.ino);
      text_ += ",\"hlnkc\":true";
      AppendNumber(text_, "nlink", e.facts.nlink);
    }
    if (!e.facts.regular) text_ += ",\"notreg\":true";
    text_ += '}';
    out_.Write(text_);
  }

  // This also closes the top directory's array, leaving only the outer one for ExportTree.
  void LeaveDir(bool) override { out_.Write("]"); }

  bool Failed() const override { return out_.Failed(); }

 private:
  // A folder's line is written before its entries: a listing that fails later is not
  // marked, as in the peers' dumps.
  void WriteInfo(std::string info, bool unreadable) {
    // The line is written before the directory's entries, so this mark reflects only whether it
    // could be opened for listing.
    if (unreadable) {
      info += ",\"read_error\":true";
      control_.CountUnreadable();
    }
    info += '}';
    out_.Write(info);
  }

  OutputFile& out_;
  ScanControl& control_;
  std::string topInfo_;
  bool top_ = true;
  std::string text_;
};

}  // namespace

void AppendDumpString(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // bytes taken as they are, appended in one piece
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7f) continue;
    out.append(bytes.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(bytes.data() + plain, bytes.size() - plain);
  out += '"';
}

ExportOutcome ExportTree(const std::string& path, OutputFile& out, const ExportOptions& options,
                         ScanControl& control, std::string& error) {
  UniqueFd top(OpenDirectoryPath(path));
  struct statx st;
  // AT_EMPTY_PATH stats the opened directory itself, so the facts are those of the directory the
  // walk starts from.
  if (!top.Valid() || ::statx(top.Get(), "", AT_EMPTY_PATH, kEntryStatxMask, &st) != 0) {
    error = std::strerror(errno);
    return {ExportStatus::Unreadable};
  }
  try {
    // When the path cannot be resolved, it is written as given.
    char* real = ::realpath(path.c_str(), nullptr);
    const std::string rootName = real != nullptr ? real : path;
    std::free(real);

    // Major version 1, minor 2, the metadata, then the outer tree array and the top's info object,
    // which is left open for the sink to finish.
    std::string head = "[1,2,{\"progname\":\"sorvane\",\"progver\":\"" SORVANE_VERSION "\",\"timestamp\":";
    head += std::to_string(options.timestamp);
    head += "},\n[{\"name\":";
    AppendDumpString(head, rootName);
    if (st.stx_size > 0) AppendNumber(head, "asize", st.stx_size);
    // stx_blocks counts 512-byte units, so 8 blocks give a dsize of 4096.
    if (st.stx_blocks > 0) AppendNumber(head, "dsize", st.stx_blocks * 512);
    AppendNumber(head, "dev", makedev(st.stx_dev_major, st.stx_dev_minor));

    WalkSetup setup;
    setup.topFd = top.Get();
    setup.topPath = rootName;
    setup.rules = RulesBelow(st, false, options.exclude);
    setup.threads = options.threads != 0 ? options.threads : DefaultScanThreads();
    ExportSink sink(out, control, std::move(head));
    OpStatus status;
    if (options.tree != nullptr) {
      // The tree is given the top's disk size, which the walk does not report through the sink.
      options.tree->SetTopBlocks(st.stx_blocks * 512);
      TeeSink both({&sink, options.tree});
      status = Walk(setup, both, control);
    } else {
      status = Walk(setup, sink, control);
    }
    if (status == OpStatus::OutOfMemory) {
      error = kAllocErrorText;
      return {ExportStatus::OutOfMemory};
    }
  } catch (const std::bad_alloc&) {
    error = kAllocErrorText;
    return {ExportStatus::OutOfMemory};
  }
  // Closes the outer array opened by "[1,2,".
  out.Write("]\n");
  return {ExportStatus::Done};
}

}  // namespace sorvane
