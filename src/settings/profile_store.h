#pragma once
// The settings file as the rest of Sorvane sees it: string and integer reads with defaults,
// and key writes that keep every other line of the file. Nothing is cached: each read
// looks at the file, and each write re-reads it under a lock, changes its own keys and
// replaces it atomically, so two Sorvane processes never lose each other's changes.

#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

struct ProfileEntry {
  std::string key;
  std::string value;
};

class ProfileStore {
 public:
  // path names the settings file; its folder is created by the first write.
  explicit ProfileStore(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }

  // The key's value cut to capacity - 1 characters; the default (cut likewise) when the key
  // is absent. A key present with an empty value gives empty text. A file that cannot be
  // read, or holds no text, reads as an empty file.
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue, std::size_t capacity) const;

  // The signed decimal number at the start of the value (blanks and a sign allowed,
  // trailing text ignored, limited to the int range); the default when the key is absent
  // or its value holds no number.
  int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

  // Sets the keys of section, in their order, in one replacement of the file. On failure
  // the file is left as it was and one line goes to stderr; further failures stay quiet
  // until a write succeeds again.
  bool WriteStrings(std::string_view section, const std::vector<ProfileEntry>& entries);
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Every write is on disk when it returns, so there is nothing left to flush.
  void Flush() {}

 private:
  std::string ReadText() const;
  bool Save(std::string_view section, const std::vector<ProfileEntry>& entries,
            std::string& error);

  std::string path_;
  bool complained_ = false;
};

}  // namespace sorvane
