#pragma once
// The one classification of a listed entry: what statx says of it, and whether the walk
// counts it as a file, enters it as a folder, or leaves it out (another mount, a pattern,
// a cache folder). The scan, the export and the file listing all ask here.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <string_view>

#include "usage/scan/exclusion_rules.h"

namespace sorvane {

// What every walk asks statx for.
inline constexpr unsigned kEntryStatxMask =
    STATX_TYPE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MNT_ID | STATX_MTIME;

// What decides how an entry counts: the mount the walk stays on and the size measured.
struct EntryRules {
  std::uint64_t mount = 0;   // mount ID, or the device number where statx gives no mount ID
  bool useMountId = true;
  bool apparentSize = false;
  const ExclusionRules* exclude = nullptr;  // none: nothing is left out
};

enum class EntryKind : std::uint8_t {
  Gone,        // vanished since the listing: not counted, not an error
  Unstatable,  // could not be stat'ed: its folder counts as partly unreadable
  File,        // anything that is not a folder: files, links, special files
  Dir,         // a folder on the walk's mount
  OtherMount,  // a folder on which another mount sits (or a bind mount of this one)
  CacheDir,    // a folder holding a valid CACHEDIR.TAG, left out on request
  Excluded,    // left out by a pattern, not stat'ed
};

// 48 bytes: a walk keeps thousands of these while they wait to be handed over.
struct EntryFacts {
  std::uint64_t asize = 0;  // st_size
  std::uint64_t dsize = 0;  // blocks x 512
  std::uint64_t dev = 0;    // with ino, the hard-link key
  std::uint64_t ino = 0;
  std::int64_t mtime = 0;  // seconds since the epoch
  std::uint32_t nlink = 0;
  EntryKind kind = EntryKind::Gone;
  bool regular = false;

  std::uint64_t Bytes(bool apparentSize) const { return apparentSize ? asize : dsize; }
};

// An entry a pattern left out, never stat'ed.
inline EntryFacts ExcludedFacts() {
  EntryFacts facts;
  facts.kind = EntryKind::Excluded;
  return facts;
}

// The rules of the walk below the folder that st describes (statx'ed with kEntryStatxMask).
EntryRules RulesBelow(const struct statx& st, bool apparentSize, const ExclusionRules* exclude);

// Whether a pattern leaves out name, listed in the folder dirPath (absolute, ending in "/").
inline bool ExcludedByPattern(const EntryRules& rules, std::string_view dirPath, std::string_view name) {
  return rules.exclude != nullptr && !rules.exclude->patterns.empty() && rules.exclude->Matches(dirPath, name);
}

// Stats name inside dirFd, never following a link or triggering an automount, and
// classifies it.
EntryFacts ClassifyEntry(int dirFd, const char* name, const EntryRules& rules);

}  // namespace sorvane
