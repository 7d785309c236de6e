#include "support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace sorvane::test {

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
  std::array<char, 65536> buf;
  std::size_t got;
  while ((got = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), got);
  const int status = ::pclose(pipe);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (exitStatus != nullptr) *exitStatus = code;
  else if (code != 0) ADD_FAILURE() << command << " exited with " << code;
  return out;
}

TempTree::TempTree() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/sorvane-test-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = buf.data();
  ::chmod(path_.c_str(), 0755);  // readable by the unprivileged user some tests run as
}

TempTree::~TempTree() {
  // chmod first: tests make folders unreadable; rm copes with any depth.
  int status = 0;
  RunCommand("chmod -R u+rwx " + ShellQuote(path_) + " 2>/dev/null; rm -rf " + ShellQuote(path_), &status);
}

std::string TempTree::Abs(const std::string& rel) const { return rel.empty() ? path_ : path_ + "/" + rel; }

void TempTree::MakeDir(const std::string& rel) const {
  std::string path = path_;
  std::size_t pos = 0;
  while (pos <= rel.size()) {
    std::size_t slash = rel.find('/', pos);
    if (slash == std::string::npos) slash = rel.size();
    path += "/" + rel.substr(pos, slash - pos);
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) ADD_FAILURE() << "mkdir " << path;
    pos = slash + 1;
  }
}

static void MakeParent(const TempTree& tree, const std::string& rel) {
  const std::size_t slash = rel.rfind('/');
  if (slash != std::string::npos) tree.MakeDir(rel.substr(0, slash));
}

void TempTree::WriteFile(const std::string& rel, std::uint64_t bytes) const {
  MakeParent(*this, rel);
  const int fd = ::open(Abs(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << "create " << rel;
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
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes)), 0);
  ::close(fd);
}

void TempTree::Symlink(const std::string& target, const std::string& rel) const {
  MakeParent(*this, rel);
  ASSERT_EQ(::symlink(target.c_str(), Abs(rel).c_str()), 0) << rel;
}

void TempTree::HardLink(const std::string& existingRel, const std::string& rel) const {
  MakeParent(*this, rel);
  ASSERT_EQ(::link(Abs(existingRel).c_str(), Abs(rel).c_str()), 0) << rel;
}

std::uint64_t TempTree::AllocatedBytes(const std::string& rel) const {
  struct stat st;
  if (::lstat(Abs(rel).c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

}  // namespace sorvane::test
