/*
 * Builds real directory trees under a fresh temporary folder and runs shell commands for tests.
 * Helpers that create an entry call MakeParent first, which uses MakeDir to build each missing
 * folder above it. RunCapturing wraps RunCommand and adds a temporary file for standard error. The
 * chain helpers work through directory descriptors, so depth is not bounded by PATH_MAX. The
 * destructor restores permissions before removing the whole tree with rm.
 */
#include "support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace sorvane::test {

// Wraps text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so the result is one shell word: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

std::string RunCommand(const std::string& command, int* exitStatus) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  // Reads the output in 64 KiB chunks until fread returns zero at end of file or on error.
  std::array<char, 65536> buf;
  std::size_t got;
  while ((got = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), got);
  const int status = ::pclose(pipe);
  // A child ended by a signal has no exit code, so it is reported as -1, matching CommandResult's
  // status convention.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // With an out-parameter the caller judges the status; without one, any non-zero exit fails the
  // test.
  if (exitStatus != nullptr) *exitStatus = code;
  else if (code != 0) ADD_FAILURE() << command << " exited with " << code;
  return out;
}

CommandResult RunCapturing(const std::string& command) {
  CommandResult result;
  // mkstemp replaces the trailing XXXXXX in place, so the template must be a writable array.
  char errPath[] = "/tmp/sorvane-stderr-XXXXXX";
  const int errFd = ::mkstemp(errPath);
  if (errFd < 0) {
    ADD_FAILURE() << "mkstemp failed";
    return result;
  }
  // The subshell makes the redirection cover the whole command, including lists joined by ';'.
  // Standard error lands in the file, which is read back afterwards through mkstemp's own
  // descriptor, still at offset zero.
  result.out = RunCommand("( " + command + " ) 2>" + ShellQuote(errPath), &result.status);
  std::array<char, 65536> buf;
  ssize_t got;
  while ((got = ::read(errFd, buf.data(), buf.size())) > 0) result.err.append(buf.data(), static_cast<std::size_t>(got));
  ::close(errFd);
  ::unlink(errPath);
  return result;
}

// Accepts /dev/shm only when statfs reports it as tmpfs and this process may create entries in it;
// otherwise it returns empty so callers fall back to the default base.
std::string MemoryBackedBase() {
  struct statfs fs;
  if (::statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC && ::access("/dev/shm", W_OK | X_OK) == 0)
    return "/dev/shm";
  return {};
}

static std::string DefaultBase() {
  // An unset or empty TMPDIR falls back to /tmp.
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

TempTree::TempTree() : TempTree(DefaultBase()) {}

TempTree::TempTree(const std::string& base) {
  // An empty base also means the default, so TempTree(MemoryBackedBase()) still works where there
  // is no tmpfs.
  std::string templ = (base.empty() ? DefaultBase() : base) + "/sorvane-test-XXXXXX";
  // mkdtemp rewrites the template in place, so it needs a mutable, NUL-terminated copy.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = buf.data();
  ::chmod(path_.c_str(), 0755);  // readable by the unprivileged user some tests run as
}

TempTree::~TempTree() {
  // chmod first: tests make folders unreadable; rm copes with any depth.
  int status = 0;
  // Passing a status pointer keeps RunCommand from failing the test when chmod or rm exit non-zero
  // during cleanup.
  RunCommand("chmod -R u+rwx " + ShellQuote(path_) + " 2>/dev/null; rm -rf " + ShellQuote(path_), &status);
}

// An empty rel yields the top folder itself, with no trailing slash.
std::string TempTree::Abs(const std::string& rel) const { return rel.empty() ? path_ : path_ + "/" + rel; }

// Creates each prefix of rel in turn, like mkdir -p: for "a/b" it makes path_/a, then path_/a/b.
// Folders that already exist (EEXIST) are accepted.
void TempTree::MakeDir(const std::string& rel) const {
  std::string path = path_;
  std::size_t pos = 0;
  // The <= lets the last component run: the part after the final slash, or all of rel when it has
  // none. pos passes rel.size() only after that.
  while (pos <= rel.size()) {
    std::size_t slash = rel.find('/', pos);
    if (slash == std::string::npos) slash = rel.size();
    path += "/" + rel.substr(pos, slash - pos);
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) ADD_FAILURE() << "mkdir " << path;
    pos = slash + 1;
  }
}

// Creates the folders above rel, if it has any; a bare name needs none, since the tree's top
// already exists.
static void MakeParent(const TempTree& tree, const std::string& rel) {
  const std::size_t slash = rel.rfind('/');
  if (slash != std::string::npos) tree.MakeDir(rel.substr(0, slash));
}

void TempTree::WriteFile(const std::string& rel, std::uint64_t bytes) const {
  MakeParent(*this, rel);
  const int fd = ::open(Abs(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << "create " << rel;
  // Writes in 64 KiB blocks of 'x' so that large files need no buffer of their own size; 150,000
  // bytes go out as 65,536 + 65,536 + 18,928.
  std::vector<char> block(65536, 'x');
  while (bytes > 0) {
    const std::size_t n = bytes < block.size() ? static_cast<std::size_t>(bytes) : block.size();
    ASSERT_EQ(::write(fd, block.data(), n), static_cast<ssize_t>(n));
    bytes -= n;
  }
  ::fsync(fd);  // so that st_blocks is final when the test compares it
  ::close(fd);
}

void TempTree::WriteSparseFile(const std::string& rel, std::uint64_t bytes) const {
  MakeParent(*this, rel);
  const int fd = ::open(Abs(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // ftruncate sets the length without writing data, so no data blocks are allocated for the file.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes)), 0);
  ::close(fd);
}

// target is stored as given, so a relative target resolves from the link's folder, not from the
// tree's top.
void TempTree::Symlink(const std::string& target, const std::string& rel) const {
  MakeParent(*this, rel);
  ASSERT_EQ(::symlink(target.c_str(), Abs(rel).c_str()), 0) << rel;
}

void TempTree::HardLink(const std::string& existingRel, const std::string& rel) const {
  MakeParent(*this, rel);
  ASSERT_EQ(::link(Abs(existingRel).c_str(), Abs(rel).c_str()), 0) << rel;
}

void TempTree::WriteFileUnsynced(const std::string& rel, std::uint64_t bytes) const {
  MakeParent(*this, rel);
  const int fd = ::open(Abs(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << "create " << rel;
  // Unlike WriteFile, all bytes go out in one write from a buffer of the full size.
  const std::vector<char> data(static_cast<std::size_t>(bytes), 'x');
  ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  ::close(fd);
}

void TempTree::SyncFileSystem() const {
  // syncfs flushes the whole file system that holds the tree, which settles st_blocks for files
  // written without fsync.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ::syncfs(fd);
  ::close(fd);
}

void TempTree::MakeEmptyFiles(const std::string& rel, const std::string& prefix, unsigned count) const {
  MakeDir(rel);
  // Each file is created with openat on one folder descriptor, so no create resolves the full path
  // again.
  const int dir = ::open(Abs(rel).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  for (unsigned i = 0; i < count; ++i) {
    const int fd = ::openat(dir, (prefix + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << "create " << prefix << i;
    ::close(fd);
  }
  ::close(dir);
}

void TempTree::MakeChain(const std::string& rel, const std::string& name, unsigned depth,
                         std::uint64_t bottomBytes) const {
  if (!rel.empty()) MakeDir(rel);
  // Each level is made and opened relative to the previous level's descriptor, so no call receives
  // a path longer than name, however deep the chain gets.
  int dir = ::open(Abs(rel).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  for (unsigned i = 0; i < depth; ++i) {
    const bool made = ::mkdirat(dir, name.c_str(), 0755) == 0;
    // O_NOFOLLOW refuses a symlink at name, so each level opened is the folder just made. When
    // mkdirat fails, the open is skipped and next stays -1, which fails the assertion below.
    const int next = made ? ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW) : -1;
    ::close(dir);
    ASSERT_GE(next, 0) << "chain level " << i;
    dir = next;
  }
  const int fd = ::openat(dir, "bottom", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::close(dir);
  ASSERT_GE(fd, 0);
  // The bottom file is written in one call; a bottomBytes of 0 leaves it empty.
  const std::vector<char> data(static_cast<std::size_t>(bottomBytes), 'x');
  const ssize_t written = ::write(fd, data.data(), data.size());
  ::close(fd);
  ASSERT_EQ(written, static_cast<ssize_t>(data.size()));
}

unsigned TempTree::RemoveChain(const std::string& rel, const std::string& name) const {
  // Down to the bottom holding one descriptor, then up through "..", removing on the way.
  int dir = ::open(Abs(rel).c_str(), O_RDONLY | O_DIRECTORY);
  // An unopenable rel counts as a chain of depth 0.
  if (dir < 0) return 0;
  unsigned depth = 0;
  // Descends while a folder called name can be opened, so depth counts the levels found; for a
  // chain of 3, the loop ends with depth 3 and dir on the deepest.
  for (int next; (next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW)) >= 0; ++depth) {
    ::close(dir);
    dir = next;
  }
  ::unlinkat(dir, "bottom", 0);
  for (unsigned up = 0; up < depth; ++up) {
    // Each climb goes through ".." of the current descriptor, never through a path, and then
    // removes by name the child just left.
    const int parent = ::openat(dir, "..", O_RDONLY | O_DIRECTORY);
    ::close(dir);
    if (parent < 0 || ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) {
      // depth - up is the level being removed, counting from 1 at the top; for depth 3, the first
      // pass (up 0) names level 3, the deepest.
      ADD_FAILURE() << "cannot remove chain level " << depth - up;
      if (parent >= 0) ::close(parent);
      return depth;
    }
    dir = parent;
  }
  ::close(dir);
  return depth;
}

std::uint64_t TempTree::AllocatedBytes(const std::string& rel) const {
  struct stat st;
  if (::lstat(Abs(rel).c_str(), &st) != 0) return 0;
  // st_blocks counts 512-byte units whatever the file system's block size, so 8 blocks give 4,096
  // bytes; an entry that lstat cannot reach gives 0.
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

}  // namespace sorvane::test
