#include "usage/scan/entry_facts.h"

#include <sys/sysmacros.h>

#include <cerrno>

namespace sorvane {

EntryRules RulesBelow(const struct statx& st, bool apparentSize, const ExclusionRules* exclude) {
  EntryRules rules;
  rules.useMountId = (st.stx_mask & STATX_MNT_ID) != 0;
  rules.mount = rules.useMountId ? st.stx_mnt_id : makedev(st.stx_dev_major, st.stx_dev_minor);
  rules.apparentSize = apparentSize;
  rules.exclude = exclude;
  return rules;
}

EntryFacts ClassifyEntry(int dirFd, const char* name, const EntryRules& rules) {
  EntryFacts facts;
  struct statx st;
  if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kEntryStatxMask, &st) != 0) {
    // Gone since the listing is fine; anything else (a folder that may be listed but not
    // searched) leaves part of the folder uncounted.
    facts.kind = errno == ENOENT ? EntryKind::Gone : EntryKind::Unstatable;
    return facts;
  }
  facts.regular = S_ISREG(st.stx_mode);
  facts.asize = st.stx_size;
  facts.dsize = st.stx_blocks * 512;
  facts.dev = makedev(st.stx_dev_major, st.stx_dev_minor);
  facts.ino = st.stx_ino;
  facts.nlink = st.stx_nlink;
  facts.mtime = st.stx_mtime.tv_sec;
  if (!S_ISDIR(st.stx_mode)) {
    facts.kind = EntryKind::File;
  } else if (rules.useMountId ? st.stx_mnt_id != rules.mount : facts.dev != rules.mount) {
    facts.kind = EntryKind::OtherMount;
  } else if (rules.exclude != nullptr && rules.exclude->caches && HoldsCacheTag(dirFd, name)) {
    facts.kind = EntryKind::CacheDir;
  } else {
    facts.kind = EntryKind::Dir;
  }
  return facts;
}

}  // namespace sorvane
