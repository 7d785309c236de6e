#pragma once
// Real directory trees in temporary folders, for tests that scan them.

#include <cstdint>
#include <string>

namespace sorvane::test {

class TempTree {
 public:
  TempTree();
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

  // Allocated bytes of an entry as du counts them (st_blocks * 512), not following links.
  std::uint64_t AllocatedBytes(const std::string& rel) const;

 private:
  std::string path_;
};

// Runs a shell command and returns its standard output; fails the test on a non-zero exit.
std::string RunCommand(const std::string& command, int* exitStatus = nullptr);

// Quotes text for a POSIX shell.
std::string ShellQuote(const std::string& text);

}  // namespace sorvane::test
