#pragma once
// The temporary file an output is written to before it is renamed over its target, and the
// sweep of those that writers killed before their rename left behind. Every output uses the
// one name pattern ".NAME.sorvane-PID-XXXXXX" beside its target NAME: hidden, because an
// export may take minutes in a folder the user is looking at, and carrying the writer's
// process id, so that a later writer can tell a leftover from a write under way.

#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace sorvane {

// A temporary counts as a leftover once its writer's process is gone, or after this long
// whatever the process id says (ids are reused, and a folder may be shared with other
// machines whose processes this one cannot see).
inline constexpr std::time_t kStaleTemporaryAge = 24 * 60 * 60;

// The temporary name for target name base, written by process pid with the six-letter
// suffix. A long base is cut so that the name stays within NAME_MAX.
std::string TemporaryName(std::string_view base, pid_t pid, std::string_view suffix);

// The writer's process id when name is a temporary of target name base, else 0.
pid_t TemporaryWriter(std::string_view name, std::string_view base);

// Creates a new temporary for base in the folder folderFd, readable and writable by its
// owner only until the writer gives it its final mode. Returns its descriptor and sets name,
// or -1 with errno set.
int CreateTemporary(int folderFd, std::string_view base, std::string& name);

// Removes the temporaries of base in folderFd that are regular files of this user and
// stale: their writer's process is gone, or they were last written kStaleTemporaryAge before
// now. Others' files, and a write under way, are left alone.
void RemoveStaleTemporaries(int folderFd, std::string_view base, std::time_t now);

}  // namespace sorvane
