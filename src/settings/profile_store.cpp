#include "settings/profile_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "io/atomic_file.h"
#include "io/line_escape.h"
#include "settings/profile_text.h"

namespace sorvane {
namespace {

constexpr const char* kBadSuffix = ".bad";

// The file a save replaces: path itself, or, where path is a symbolic link, the file it
// leads to. A link is followed only to an existing regular file of this user: anything
// else (a dangling link, a program, another user's file) is not Sorvane's to write.
bool WritableTarget(const std::string& path, std::string& target, std::string& error) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    target = path;
    return true;
  }
  if (!FollowLinks(path, target, error)) return false;
  const char* refusal = nullptr;
  if (::stat(target.c_str(), &st) != 0) refusal = "which does not exist";
  else if (!S_ISREG(st.st_mode)) refusal = "which is not a regular file";
  else if (st.st_uid != ::geteuid()) refusal = "which belongs to another user";
  if (refusal == nullptr) return true;
  error = path + " is a link to " + target + ", " + refusal;
  return false;
}

}  // namespace

std::string ProfileStore::ReadText() const {
  FileText file = ReadWholeFile(path_);
  if (file.outcome != ReadOutcome::Read || IsUnparsableProfile(file.text)) return {};
  return std::move(file.text);
}

std::string ProfileStore::GetString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue,
                                    std::size_t capacity) const {
  const std::optional<std::string> value = FindProfileValue(ReadText(), section, key);
  return CutToCapacity(value ? std::string_view(*value) : defaultValue, capacity);
}

int ProfileStore::GetInt(std::string_view section, std::string_view key,
                         int defaultValue) const {
  const std::optional<std::string> value = FindProfileValue(ReadText(), section, key);
  const std::optional<std::int64_t> number = value ? LeadingDecimal(*value) : std::nullopt;
  if (!number) return defaultValue;
  if (*number > INT_MAX) return INT_MAX;
  if (*number < INT_MIN) return INT_MIN;
  return static_cast<int>(*number);
}

bool ProfileStore::Save(std::string_view section, const std::vector<ProfileEntry>& entries,
                        std::string& error) {
  if (path_.empty()) {
    error = "no folder for the settings file (neither XDG_CONFIG_HOME nor HOME is set)";
    return false;
  }
  if (!MakeFolders(FolderOf(path_), error)) return false;
  const FileLock lock(path_ + ".lock");
  if (!lock.Locked()) {
    error = lock.Error();
    return false;
  }
  std::string target;
  if (!WritableTarget(path_, target, error)) return false;
  RemoveLeftoverTemporaries(target);
  RemoveLeftoverTemporaries(path_ + kBadSuffix);
  // A file that cannot be read is left alone: replacing it would lose what it holds.
  FileText current = ReadWholeFile(target);
  if (current.outcome == ReadOutcome::Failed) {
    error = current.error;
    return false;
  }
  if (IsUnparsableProfile(current.text)) {
    const std::string kept = path_ + kBadSuffix;
    if (!ReplaceFile(kept, current.text, error)) return false;
    std::fprintf(stderr, "sorvane: %s is not a settings file; kept as %s\n", Escaped(target).c_str(),
                 Escaped(kept).c_str());
    current.text.clear();
    current.outcome = ReadOutcome::Missing;
  }
  std::string updated = current.text;
  for (const ProfileEntry& entry : entries)
    updated = SetProfileValue(updated, section, entry.key, entry.value);
  if (current.outcome == ReadOutcome::Read && updated == current.text) return true;
  return ReplaceFile(target, updated, error);
}

bool ProfileStore::WriteStrings(std::string_view section,
                                const std::vector<ProfileEntry>& entries) {
  std::string error;
  if (Save(section, entries, error)) {
    complained_ = false;
    return true;
  }
  if (!complained_) std::fprintf(stderr, "sorvane: settings not saved: %s\n", Escaped(error).c_str());
  complained_ = true;
  return false;
}

bool ProfileStore::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  return WriteStrings(section, {{std::string(key), std::string(value)}});
}

}  // namespace sorvane
