#pragma once
// Real directory trees in temporary folders, for tests that scan them.

#include <cstdint>
#include <string>

namespace sorvane::test {

class TempTree {
 public:
  TempTree();
  // A tree under base instead of $TMPDIR (see MemoryBackedBase).
  explicit TempTree(const std::string& base);
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // Absolute path of the tree's top folder, without a trailing slash.
  const std::string& Path() const { return path_; }
  // Absolute path of rel inside the tree.
  std::string Abs(const std::string& rel) const;

  // Each creates parent folders as needed and fails the test on error.
  void MakeDir(const std::string& rel) const;
  // A file of the given length filled with data, so that its blocks are allocated.
  void WriteFile(const std::string& rel, std::uint64_t bytes) const;
  // A sparse file: the length without allocated blocks.
  void WriteSparseFile(const std::string& rel, std::uint64_t bytes) const;
  void Symlink(const std::string& target, const std::string& rel) const;
  void HardLink(const std::string& existingRel, const std::string& rel) const;
  // WriteFile without its fsync, for fixtures of many files; call SyncFileSystem before
  // comparing allocated sizes.
  void WriteFileUnsynced(const std::string& rel, std::uint64_t bytes) const;
  void SyncFileSystem() const;
  // Makes count empty files named prefix0, prefix1, ... in the folder rel.
  void MakeEmptyFiles(const std::string& rel, const std::string& prefix, unsigned count) const;
  // A chain of depth nested folders, each called name, below rel, with a file "bottom" of
  // bottomBytes in the deepest. Built through directory descriptors: the chain's paths may
  // be far longer than PATH_MAX.
  void MakeChain(const std::string& rel, const std::string& name, unsigned depth,
                 std::uint64_t bottomBytes = 0) const;
  // Removes such a chain bottom-up, much faster than the destructor's rm -rf. Returns its depth.
  unsigned RemoveChain(const std::string& rel, const std::string& name) const;

  // Allocated bytes of an entry as du counts them (st_blocks * 512), not following links.
  std::uint64_t AllocatedBytes(const std::string& rel) const;

 private:
  std::string path_;
};

// Runs a shell command and returns its standard output; fails the test on a non-zero exit.
std::string RunCommand(const std::string& command, int* exitStatus = nullptr);

struct CommandResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, -1 when killed by a signal
};
// Runs a shell command and keeps its standard output and standard error apart.
CommandResult RunCapturing(const std::string& command);

// A writable tmpfs (/dev/shm) for fixtures of very many folders, whose removal on a
// disk-backed file system takes seconds; empty when there is none.
std::string MemoryBackedBase();

// Quotes text for a POSIX shell.
std::string ShellQuote(const std::string& text);

}  // namespace sorvane::test
