#include "scan_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <utility>

#include "io/dir_fd.h"
#include "usage/tree/alloc_node.h"

namespace sorvane::test {

void PrepareRoot(UsageView& view) {
  view.Clear();
  view.root = AllocNode();
  view.root->name = kRootName;
  view.scanDir = view.self = view.shown = view.root;
}

std::unique_ptr<ScannedView> ScanPath(const std::string& path, const ScanOptions& options) {
  auto scanned = std::make_unique<ScannedView>();
  PrepareRoot(scanned->view);
  scanned->outcome = ScanDirectory(scanned->view, path, options, scanned->control);
  scanned->view.scanDir = nullptr;
  return scanned;
}

const DirNode* Child(const DirNode& dir, const std::string& fsName) {
  for (const DirNode* c = dir.firstChild; c != nullptr; c = c->next)
    if (FsName(*c) == fsName) return c;
  return nullptr;
}

std::vector<std::string> ChildNames(const DirNode& dir) {
  std::vector<std::string> names;
  for (const DirNode* c = dir.firstChild; c != nullptr; c = c->next) names.push_back(FsName(*c));
  return names;
}

OpStatus WalkFolder(const std::string& top, unsigned threads, WalkSink& sink, ScanControl& control) {
  UniqueFd fd(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct statx st;
  EXPECT_EQ(::statx(fd.Get(), "", AT_EMPTY_PATH, kEntryStatxMask, &st), 0);
  WalkSetup setup;
  setup.topFd = fd.Get();
  setup.topPath = top;
  setup.rules = RulesBelow(st, false, nullptr);
  setup.threads = threads;
  return Walk(setup, sink, control);
}

std::vector<std::string> ListingOrder(const std::string& path, bool dirsOnly) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    ADD_FAILURE() << "opendir " << path;
    return names;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (dirsOnly && (::lstat((path + "/" + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

namespace {

struct Walker {
  bool apparent;
  dev_t device;
  std::set<std::pair<dev_t, ino_t>> seen;

  // Recursion is fine here: reference fixtures are shallow.
  void Walk(const std::string& path, ExpectedDir& out) {
    struct stat self;
    ASSERT_EQ(::lstat(path.c_str(), &self), 0) << path;
    if (!apparent) out.ownBytes += static_cast<std::uint64_t>(self.st_blocks) * 512;
    for (const std::string& name : ListingOrder(path, false)) {
      const std::string full = path + "/" + name;
      struct stat st;
      if (::lstat(full.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        if (st.st_dev != device) continue;
        ExpectedDir child;
        child.name = name;
        Walk(full, child);
        out.children.push_back(std::move(child));
        continue;
      }
      if (st.st_nlink > 1 && !seen.insert({st.st_dev, st.st_ino}).second) continue;
      const std::uint64_t bytes = apparent ? static_cast<std::uint64_t>(st.st_size)
                                           : static_cast<std::uint64_t>(st.st_blocks) * 512;
      out.ownBytes += bytes;
      if (bytes > out.largestBytes) {
        out.largestBytes = bytes;
        out.largestName = name;
      }
    }
    out.treeBytes = out.ownBytes;
    for (const ExpectedDir& c : out.children) out.treeBytes += c.treeBytes;
  }
};

}  // namespace

ExpectedDir ReferenceWalk(const std::string& path, bool apparentSize) {
  struct stat top;
  ExpectedDir root;
  root.name = kRootName;
  if (::lstat(path.c_str(), &top) != 0) {
    ADD_FAILURE() << "lstat " << path;
    return root;
  }
  Walker walker{apparentSize, top.st_dev, {}};
  walker.Walk(path, root);
  return root;
}

namespace {

void ExpectLinks(const DirNode& dir, const std::string& where) {
  const DirNode* last = nullptr;
  std::uint32_t subdirs = 0;
  for (const DirNode* c = dir.firstChild; c != nullptr; last = c, c = c->next, ++subdirs)
    EXPECT_EQ(c->parent, &dir) << where;
  EXPECT_EQ(dir.lastChild, last) << where;
  EXPECT_EQ(dir.entryCount, subdirs + 1) << where;
}

}  // namespace

void ExpectSameTree(const DirNode& actual, const DirNode& expected) {
  // Iterative: trees in these tests may be deep.
  std::vector<std::pair<const DirNode*, const DirNode*>> pending{{&actual, &expected}};
  while (!pending.empty()) {
    const auto [a, e] = pending.back();
    pending.pop_back();
    const std::string where = "at '" + FsName(*e) + "'";
    EXPECT_EQ(a->name, e->name) << where;
    EXPECT_EQ(a->fsName, e->fsName) << where;
    EXPECT_EQ(a->ownBytes, e->ownBytes) << where;
    EXPECT_EQ(a->treeBytes, e->treeBytes) << where;
    EXPECT_EQ(a->largestName, e->largestName) << where;
    EXPECT_EQ(a->largestBytes, e->largestBytes) << where;
    EXPECT_EQ(a->entryCount, e->entryCount) << where;
    ExpectLinks(*a, where);
    const std::vector<std::string> names = ChildNames(*a);
    ASSERT_EQ(names, ChildNames(*e)) << where;
    for (const DirNode *ac = a->firstChild, *ec = e->firstChild; ac != nullptr; ac = ac->next, ec = ec->next)
      pending.push_back({ac, ec});
  }
}

void ExpectSameTreeWithThreads(const std::string& path, ScanOptions options, const ScannedView& single,
                               const std::vector<unsigned>& threadCounts, int runs) {
  for (const unsigned threads : threadCounts) {
    for (int run = 0; run < runs; ++run) {
      SCOPED_TRACE(std::to_string(threads) + " threads, run " + std::to_string(run));
      options.threads = threads;
      auto parallel = ScanPath(path, options);
      ASSERT_EQ(parallel->outcome.status, OpStatus::Done);
      EXPECT_EQ(parallel->outcome.subdirs, single.outcome.subdirs);
      ExpectSameTree(parallel->Root(), single.Root());
      if (::testing::Test::HasFailure()) return;
    }
  }
}

void ExpectMatchesReference(const DirNode& actual, const ExpectedDir& expected) {
  std::vector<std::pair<const DirNode*, const ExpectedDir*>> pending{{&actual, &expected}};
  while (!pending.empty()) {
    const auto [a, e] = pending.back();
    pending.pop_back();
    const std::string where = "at '" + e->name + "'";
    EXPECT_EQ(FsName(*a), e->name) << where;
    EXPECT_EQ(a->ownBytes, e->ownBytes) << where;
    EXPECT_EQ(a->treeBytes, e->treeBytes) << where;
    EXPECT_EQ(a->largestName, e->largestName) << where;
    EXPECT_EQ(a->largestBytes, e->largestBytes) << where;
    ExpectLinks(*a, where);
    std::vector<std::string> expectedNames;
    for (const ExpectedDir& c : e->children) expectedNames.push_back(c.name);
    ASSERT_EQ(ChildNames(*a), expectedNames) << where;
    std::size_t i = 0;
    for (const DirNode* ac = a->firstChild; ac != nullptr; ac = ac->next) pending.push_back({ac, &e->children[i++]});
  }
}

}  // namespace sorvane::test
