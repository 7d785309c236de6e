#pragma once
// What a scan leaves out: shell patterns matched against names and paths, as ncdu and du
// match them, and cache directories marked with a CACHEDIR.TAG.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

struct ExclusionRules {
  std::vector<std::string> patterns;  // shell globs
  bool caches = false;                // directories holding a valid CACHEDIR.TAG

  bool Empty() const { return patterns.empty() && !caches; }

  // Whether an entry matches a pattern. dirPath is the absolute path of its directory,
  // ending in "/"; a pattern matches the entry's name, its absolute path, or any part of
  // that path that begins after a "/" ("sub/build" and "build" both leave out
  // /top/sub/build).
  bool Matches(std::string_view dirPath, std::string_view name) const;
};

// The rules for these patterns and choice, or none when they leave nothing out.
std::shared_ptr<const ExclusionRules> MakeExclusionRules(const std::vector<std::string>& patterns, bool caches);

// The patterns of an exclude file: one per line, empty lines skipped. False when the file
// cannot be read.
bool ReadExcludeFile(const std::string& file, std::vector<std::string>& patterns, std::string& error);

// The directory name inside dirFd holds a regular file CACHEDIR.TAG that starts with the
// tag's signature. Nothing but such a file is ever opened.
bool HoldsCacheTag(int dirFd, const char* name);

}  // namespace sorvane
