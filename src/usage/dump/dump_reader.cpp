#include "usage/dump/dump_reader.h"

#include <simdjson.h>

#include <new>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "usage/tree/alloc_node.h"
#include "usage/dump/dump_entry.h"
#include "usage/dump/dump_input.h"
#include "usage/dump/json_check.h"
#include "usage/tree/lower_case.h"
#include "usage/dump/raw_name_marks.h"

namespace sorvane {
namespace {

using simdjson::ondemand::parser;

class Reader {
 public:
  Reader(int fd, UsageView& view, const std::string& place, DumpPart part, const ScanOptions& options,
         ScanControl& control, DumpRead& result, DumpCopy* copy)
      : in_(fd, control, copy), view_(view), part_(part), options_(options), control_(control), result_(result) {
    for (std::size_t pos = 1; pos < place.size();) {
      const std::size_t slash = place.find('/', pos);
      if (slash == std::string::npos) break;
      components_.push_back(place.substr(pos, slash - pos));
      pos = slash + 1;
    }
  }

  void Run() {
    try {
      Read();
    } catch (const std::bad_alloc&) {
      // What was built goes first, so that the message can be made.
      stack_ = {};
      seen_ = {};
      EmptyRecord(*view_.scanDir);
      throw DumpFault{in_.Offset(), "the dump nests deeper, or holds more, than memory allows"};
    }
  }

 private:
  void Read() {
    if (in_.Peek() != '[') throw DumpFault{in_.Offset(), "not an ncdu JSON export (it does not begin with '[')"};
    in_.Skip();
    const std::uint64_t major = Version("major");
    if (major != 1)
      throw DumpFault{versionOffset_, "export format version " + std::to_string(major) + " is not read (version 1 is)"};
    Comma();
    Version("minor");
    Comma();
    Metadata();
    Comma();
    if (in_.Peek() != '[') throw DumpFault{in_.Offset(), "the dump holds no directory after its metadata"};
    Tree();
    // Later versions may add elements after the tree; they are skipped.
    for (int c; (c = in_.Peek()) != ']';) {
      if (c != ',') throw Unexpected(c, "',' or ']'");
      in_.Skip();
      SkipValue();
    }
    in_.Skip();
    if (const int c = in_.Peek(); c != -1) throw DumpFault{in_.Offset(), "text after the end of the dump"};
  }

  struct Frame {
    DirNode* node = nullptr;  // the record filled, when the directory is kept
    enum Where { Outside, OnPath, Target, Inside } where = Outside;
    std::size_t matched = 0;  // OnPath: the place's names this directory matches
    std::uint64_t dev = 0;
    std::uint64_t childBytes = 0;
    std::uint64_t total = 0;  // the subtree's size as the directory's line gives it
    bool hasTotal = false;
    std::uint32_t subdirs = 0;
    // The names of the subdirectories so far: two of one name would read as one.
    std::unordered_set<std::string> subdirNames;
  };

  DumpFault Unexpected(int c, const char* wanted) const {
    if (c < 0) return DumpFault{in_.Offset(), "the dump ends early (is it cut short?)"};
    std::string found = c >= 0x20 && c < 0x7f ? std::string("'") + static_cast<char>(c) + "'" : "byte " + std::to_string(c);
    return DumpFault{in_.Offset(), std::string("expected ") + wanted + ", found " + found};
  }

  void Comma() {
    const int c = in_.Peek();
    if (c != ',') throw Unexpected(c, "','");
    in_.Skip();
  }

  std::uint64_t Version(const char* which) {
    const int c = in_.Peek();
    versionOffset_ = in_.Offset();
    if (c < '0' || c > '9') throw Unexpected(c, "a version number");
    const auto [start, len] = in_.Scalar();
    std::uint64_t value = 0;
    if (parser_.iterate(in_.Data(start), len, in_.Capacity(start)).get_uint64().get(value) != simdjson::SUCCESS)
      throw DumpFault{in_.Offset(start), std::string("the ") + which + " version is not a whole number"};
    return value;
  }

  // Throws at the first wrong byte of the value of len bytes at start, when it is no JSON.
  void CheckJson(std::size_t start, std::size_t len, const char* what) const {
    const std::size_t bad = JsonFault(std::string_view(in_.Data(start), len));
    if (bad != kJsonValid) throw DumpFault{in_.Offset(start + bad), std::string(what) + " is not JSON"};
  }

  void Metadata() {
    if (const int c = in_.Peek(); c != '{') throw Unexpected(c, "the metadata object");
    const auto [start, len] = in_.Compound();
    CheckJson(start, len, "the metadata");
    simdjson::ondemand::document doc;
    simdjson::ondemand::object object;
    if (parser_.iterate(in_.Data(start), len, in_.Capacity(start)).get(doc) || doc.get_object().get(object))
      throw DumpFault{in_.Offset(start), "the metadata is not JSON"};
    // gdu marks with "hlnkc" only the links it did not count, and gives the first one no
    // inode; its marked entries are therefore left out, the unmarked one counted. From
    // 5.37 on it also gives each directory's line the totals of its subtree, with "items".
    for (auto field : object) {
      std::string_view key, value;
      if (field.unescaped_key().get(key) || key != "progname") continue;
      if (!field.value().get_string().get(value)) fromGdu_ = value == "gdu";
    }
  }

  // A value the format does not define (after the tree): skipped, once it is JSON.
  void SkipValue() {
    const int c = in_.Peek();
    if (c < 0 || c == ',' || c == ']') throw Unexpected(c, "a value");
    const auto [start, len] = c == '{' || c == '[' ? in_.Compound() : in_.Scalar();
    CheckJson(start, len, "the value");
  }

  // Reads the info object at the input into entry_.
  void ReadEntry() {
    if (const int c = in_.Peek(); c != '{') throw Unexpected(c, "an info object");
    const auto [start, len] = in_.Compound();
    ParseEntry(in_.Data(start), len, in_.Capacity(start), in_.Offset(start));
  }

  // One info object, len bytes at data (readable up to capacity), at offset in the dump.
  void ParseEntry(const char* data, std::size_t len, std::size_t capacity, std::uint64_t offset) {
    entryOffset_ = offset;
    text_.Set(data, offset, {});
    simdjson::ondemand::document doc;
    auto code = parser_.iterate(data, len, capacity).get(doc);
    simdjson::ondemand::object object;
    if (!code) code = doc.get_object().get(object);
    bool marked = false;
    if (code == simdjson::UTF8_ERROR) {
      marked_ = MarkRawBytes(data, len, offset);
      marked_.reserve(marked_.size() + simdjson::SIMDJSON_PADDING);
      marked = true;
      text_.Set(marked_.data(), offset, marked_);
      code = parser_.iterate(marked_.data(), marked_.size(), marked_.capacity()).get(doc);
      if (!code) code = doc.get_object().get(object);
    }
    if (!code) code = FillEntry(object, marked, text_, entryOffset_, entry_);
    if (code) {
      // The parser does not say where: the entry's first wrong byte is found again.
      const std::size_t bad = JsonFault(std::string_view(data, len));
      throw DumpFault{offset + (bad == kJsonValid ? 0 : bad), std::string("an entry with ") + JsonErrorText(code)};
    }
  }

  // The files that follow one another in a directory, read as one array: one pass of
  // simdjson over many small entries. From an entry the run cannot give on, the entries
  // are cut out exactly and read one by one, which finds a fault and its byte.
  void FileRun() {
    std::size_t start = 0;
    const bool byLines = in_.LineRun(runStarts_, start);
    if (!byLines) start = in_.Run(runStarts_);
    const std::uint64_t base = in_.Offset(start);
    const std::size_t end = in_.Position();
    runText_.clear();
    runText_.reserve(end - start + 2 + simdjson::SIMDJSON_PADDING);
    runText_ += '[';
    runText_.append(in_.Data(start), end - start);
    runText_ += ']';
    std::size_t done = 0;
    std::size_t afterLast = 1;  // in runText_: the token after the last entry read
    simdjson::ondemand::document doc;
    simdjson::ondemand::array array;
    text_.Set(runText_.data() + 1, base, {});
    auto code = parser_.iterate(runText_.data(), runText_.size(), runText_.capacity()).get(doc);
    if (!code) code = doc.get_array().get(array);
    if (!code) {
      for (auto element : array) {
        const char* at = nullptr;
        // Each entry must begin where its line does, or the lines told the run wrong.
        if ((code = doc.current_location().get(at))) break;
        if (byLines && (done >= runStarts_.size() || at != runText_.data() + 1 + runStarts_[done])) {
          code = simdjson::TAPE_ERROR;
          break;
        }
        simdjson::ondemand::object object;
        if ((code = element.get_object().get(object))) break;
        entryOffset_ = base + static_cast<std::size_t>(at - runText_.data()) - 1;
        if ((code = FillEntry(object, false, text_, entryOffset_, entry_))) break;
        File();
        ++done;
        if ((code = doc.current_location().get(at))) break;
        afterLast = static_cast<std::size_t>(at - runText_.data());
      }
    }
    if (!code && afterLast == runText_.size() - 1) return;
    if (done == 0) {
      // Nothing of the run was read: all of it again, exactly.
      in_.Rewind(start);
      ExactRun();
      return;
    }
    // On from the comma or bracket after the last entry read, as the tree's loop reads it.
    in_.Rewind(start + afterLast - 1);
  }

  void ExactRun() {
    const std::size_t start = in_.Run(runStarts_);
    const std::uint64_t base = in_.Offset(start);
    for (std::size_t k = 0; k < runStarts_.size(); ++k) {
      const std::size_t at = start + runStarts_[k];
      const std::size_t end = k + 1 < runStarts_.size() ? start + runStarts_[k + 1] : in_.Position();
      std::size_t len = end - at;
      while (len > 0 && *in_.Data(at + len - 1) != '}') --len;
      ParseEntry(in_.Data(at), len, in_.Capacity(at), base + runStarts_[k]);
      File();
    }
  }

  void CheckName(bool top) const {
    const std::string_view name = entry_.name;
    const std::uint64_t at = entry_.nameOffset;
    if (name.empty()) throw DumpFault{at, "an empty name"};
    if (name.find('\0') != std::string_view::npos) throw DumpFault{at, "a name holds a NUL byte"};
    if (top) return;
    if (name.find('/') != std::string_view::npos) throw DumpFault{at, "a name holds '/'"};
    if (name == "." || name == "..") throw DumpFault{at, "a name that is '.' or '..'"};
  }

  std::string Shown(std::string_view name) const {
    return options_.lowerCase ? LowerName(std::string(name)) : std::string(name);
  }

  std::uint64_t Bytes() const { return options_.apparentSize ? entry_.asize : entry_.dsize; }

  // Opens the directory whose info object is next, below parent (none for the top one).
  void OpenDirectory(Frame* parent) {
    ReadEntry();
    CheckName(parent == nullptr);
    if (parent != nullptr && !parent->subdirNames.emplace(entry_.name).second)
      throw DumpFault{entry_.nameOffset, "a second directory of the same name in one directory"};
    Frame frame;
    frame.dev = entry_.hasDev ? entry_.dev : parent != nullptr ? parent->dev : 0;
    if (parent == nullptr) {
      result_.rootName = std::string(entry_.name);
      frame.where = components_.empty() ? Frame::Target : Frame::OnPath;
    } else if (parent->where == Frame::OnPath) {
      if (entry_.name == components_[parent->matched]) {
        frame.matched = parent->matched + 1;
        frame.where = frame.matched == components_.size() ? Frame::Target : Frame::OnPath;
      }
    } else if (parent->where == Frame::Target || parent->where == Frame::Inside) {
      frame.where = Frame::Inside;
    }
    if (entry_.excluded != Excluded::No) {
      if (frame.where == Frame::Inside && entry_.excluded == Excluded::ByRule) ++result_.excluded;
      frame.where = Frame::Outside;
    }
    const bool counted = frame.where == Frame::Target || (frame.where == Frame::Inside && part_ == DumpPart::Tree);
    if (counted && entry_.readError) control_.CountUnreadable();
    // A directory line with subtree totals counts them at its end, for the whole subtree.
    frame.hasTotal = fromGdu_ && entry_.hasItems;
    frame.total = Bytes();
    const std::uint64_t own = options_.apparentSize || frame.hasTotal ? 0 : entry_.dsize;
    if (frame.where == Frame::Target) {
      result_.found = true;
      frame.node = view_.scanDir;
      frame.node->ownBytes = AddBytes(frame.node->ownBytes, own);
    } else if (frame.where == Frame::Inside && part_ == DumpPart::Tree) {
      DirNode* child = AllocNode();
      child->name = Shown(entry_.name);
      if (child->name != entry_.name) child->fsName = entry_.name;
      child->ownBytes = own;
      AppendChild(*parent->node, *child);
      frame.node = child;
    } else if (frame.where == Frame::Inside) {
      frame.where = Frame::Outside;  // below the listed directory: only its files are wanted
    }
    if (counted && entry_.readError && frame.node != nullptr) MarkUnreadable(*frame.node, 0);
    stack_.push_back(std::move(frame));
  }

  void CloseDirectory() {
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    if (frame.node == nullptr) return;
    DirNode& dir = *frame.node;
    if (part_ == DumpPart::Files) return;
    dir.treeBytes = AddBytes(dir.ownBytes, frame.childBytes);
    if (frame.hasTotal && frame.total > dir.treeBytes) {
      // What the total holds beyond the entries below is the directory's own.
      dir.ownBytes += frame.total - dir.treeBytes;
      dir.treeBytes = frame.total;
    }
    dir.entryCount = frame.subdirs + 1;
    if (frame.where == Frame::Target) {
      result_.count = frame.subdirs;
    } else {
      Frame& parent = stack_.back();
      parent.childBytes = AddBytes(parent.childBytes, dir.treeBytes);
      parent.subdirs += 1;
    }
  }

  // The file whose info object is in entry_.
  void File() {
    CheckName(false);
    Frame& frame = stack_.back();
    if (frame.node == nullptr) return;
    if (entry_.excluded != Excluded::No) {
      if (entry_.excluded == Excluded::ByRule) ++result_.excluded;
      return;
    }
    if (entry_.readError && part_ == DumpPart::Tree) control_.CountUnreadable();
    std::uint64_t bytes = Bytes();
    if (part_ == DumpPart::Files) {
      DirNode* file = AllocNode();
      file->name = Shown(entry_.name);
      if (file->name != entry_.name) file->fsName = entry_.name;
      file->ownBytes = file->treeBytes = bytes;
      AppendChild(*frame.node, *file);
      frame.node->treeBytes = AddBytes(frame.node->treeBytes, bytes);
      ++result_.count;
      return;
    }
    if (entry_.hlnkc && fromGdu_) return;
    if (entry_.hasIno && (entry_.hlnkc || entry_.nlink > 1)) {
      const std::uint64_t dev = entry_.hasDev ? entry_.dev : frame.dev;
      if (!seen_.insert(Key{dev, entry_.ino}).second) return;
    }
    DirNode& dir = *frame.node;
    dir.ownBytes = AddBytes(dir.ownBytes, bytes);
    if (options_.census != nullptr) options_.census->Count(dir, entry_.name, bytes, entry_.mtime, filesCounted_++);
    if (bytes > dir.largestBytes) {
      dir.largestBytes = bytes;
      dir.largestName = Shown(entry_.name);
    }
  }

  // The top directory and everything below it, without recursion.
  void Tree() {
    in_.Skip();
    OpenDirectory(nullptr);
    while (!stack_.empty()) {
      int c = in_.Peek();
      if (c == ']') {
        in_.Skip();
        CloseDirectory();
        continue;
      }
      if (c != ',') throw Unexpected(c, "',' or ']'");
      in_.Skip();
      c = in_.Peek();
      if (c == '{') {
        FileRun();
      } else if (c == '[') {
        in_.Skip();
        OpenDirectory(&stack_.back());
      } else {
        throw Unexpected(c, "an entry");
      }
    }
  }

  struct Key {
    std::uint64_t dev, ino;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return std::hash<std::uint64_t>()(k.ino * 31 + k.dev); }
  };

  DumpInput in_;
  parser parser_;
  UsageView& view_;
  DumpPart part_;
  const ScanOptions& options_;
  ScanControl& control_;
  DumpRead& result_;
  std::vector<std::string> components_;
  std::vector<Frame> stack_;
  std::unordered_set<Key, KeyHash> seen_;
  std::uint64_t filesCounted_ = 0;  // the census's order: the dump lists depth-first
  DumpEntry entry_;
  std::string marked_;
  std::vector<std::size_t> runStarts_;  // where each entry of a run starts, from the run's start
  std::string runText_;
  std::uint64_t entryOffset_ = 0;
  std::uint64_t versionOffset_ = 0;
  EntryText text_;  // the text the parser reads
  bool fromGdu_ = false;
};

}  // namespace

DumpRead ReadDump(int fd, UsageView& view, const std::string& place, DumpPart part, const ScanOptions& options,
                  ScanControl& control, DumpCopy* copy) {
  DumpRead result;
  DirNode& top = *view.scanDir;
  try {
    Reader reader(fd, view, place, part, options, control, result, copy);
    reader.Run();
  } catch (const DumpFault& bad) {
    result.status = OpStatus::BadInput;
    result.error = "byte " + std::to_string(bad.offset) + ": " + bad.what;
  } catch (const DumpCopyFault& failed) {
    result.status = OpStatus::BadInput;
    result.error = failed.what;
  } catch (const DumpCancelled&) {
    result.status = OpStatus::Cancelled;
  } catch (const std::bad_alloc&) {
    result.status = OpStatus::BadInput;
    result.error = "the dump nests deeper, or holds more, than memory allows";
  }
  if (result.status != OpStatus::Done || !result.found) {
    if (options.census != nullptr) options.census->Clear();
  }
  if (result.status != OpStatus::Done) {
    EmptyRecord(top);
    result.count = 0;
    result.excluded = 0;
    return result;
  }
  if (!result.found) {
    EmptyRecord(top);
    MarkUnreadable(top, 0);
    control.CountUnreadable();
    if (part == DumpPart::Tree) top.entryCount = 1;
  }
  return result;
}

}  // namespace sorvane
