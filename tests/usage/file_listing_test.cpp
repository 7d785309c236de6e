// The files of one directory, listed for the Files window, over real folders.
#include "usage/scan/file_listing.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <thread>

#include "scan_helpers.h"
#include "support/temp_tree.h"
#include "usage/control/files_controller.h"

namespace sorvane {
namespace {

// Runs ScanFiles over real temporary folders and checks the flat view it builds. The root holds
// one directory's non-folder entries as linked children in listing order, root->order holds the
// same entries sorted by size, and shown is the root itself. The tests cover allocated against
// apparent sizes, ties and empty files, empty and missing folders, lower-casing, agreement across
// thread counts and cancellation. The last two tests drive FilesController through SetDirectory,
// BeginScan, RunScan and FinishScan, where each request yields one scan and a directory change
// before FinishScan drops the finished listing.
std::vector<std::string> OrderNames(const UsageView& view) {
  std::vector<std::string> names;
  // Reads the size-sorted order rather than the linked children; FsName gives the name on disk,
  // which can differ from name when lowerCase is set.
  for (const DirNode* entry : view.shown->order) names.push_back(FsName(*entry));
  return names;
}

// Apparent sizes make treeBytes equal to the bytes written, so tests can compare exact numbers
// instead of block counts that depend on the file system.
ScanOptions Apparent() {
  ScanOptions options;
  options.apparentSize = true;
  return options;
}

TEST(FileListing, ListsEveryKindOfFileButNoSubdirectory) {
  test::TempTree tree;
  tree.WriteFile("dir/plain.txt", 5000);
  tree.WriteFile("dir/.hidden", 300);
  tree.WriteFile("dir/big/inside.bin", 1 << 20);  // a subdirectory far larger than the files
  tree.MakeDir("dir/.dotdir");
  tree.Symlink("plain.txt", "dir/link");
  ASSERT_EQ(::mkfifo(tree.Abs("dir/fifo").c_str(), 0644), 0);

  UsageView view;
  ScanControl control;
  ASSERT_EQ(ScanFiles(view, tree.Abs("dir"), Apparent(), control), OpStatus::Done);
  std::vector<std::string> listed = test::ChildNames(*view.root);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{".hidden", "fifo", "link", "plain.txt"}));
  // The link counts as a file of its own size: the length of its target's name.
  EXPECT_EQ(test::Child(*view.root, "link")->treeBytes, std::string("plain.txt").size());
  // 5000 + 300 + 9: the link adds the nine bytes of the name plain.txt, and the FIFO adds nothing
  // because it holds no data.
  EXPECT_EQ(view.root->treeBytes, 5000u + 300u + 9u);
  EXPECT_EQ(view.root->ownBytes, 0u);
  // entryCount stays one above order.size() here; FilesController later takes that extra one off.
  EXPECT_EQ(view.root->entryCount, 5u);  // four files and one
  EXPECT_EQ(view.root->order.size(), 4u);
  EXPECT_EQ(view.root, view.shown);
  EXPECT_EQ(control.UnreadableDirs(), 0u);
}

TEST(FileListing, ChildrenStandInListingOrder) {
  test::TempTree tree;
  for (const char* name : {"q", "b", "zz", "a", "m"}) tree.WriteFile(std::string("dir/") + name, 10);
  UsageView view;
  ScanControl control;
  ASSERT_EQ(ScanFiles(view, tree.Abs("dir"), Apparent(), control), OpStatus::Done);
  // ChildNames walks the linked children, which must follow the directory's own listing order, not
  // the order in which the names were created.
  EXPECT_EQ(test::ChildNames(*view.root), test::ListingOrder(tree.Abs("dir"), false));
}

TEST(FileListing, SizesAreAllocatedBlocksUnlessApparentSizesAreAsked) {
  test::TempTree tree;
  tree.WriteFile("dir/data", 10000);
  tree.WriteSparseFile("dir/sparse", 1 << 30);
  UsageView view;
  ScanControl control;
  ASSERT_EQ(ScanFiles(view, tree.Abs("dir"), {}, control), OpStatus::Done);
  // Without apparent sizes each file counts its allocated blocks, so the 1 GiB sparse file counts
  // only the blocks it holds, not its length.
  EXPECT_EQ(test::Child(*view.root, "data")->treeBytes, tree.AllocatedBytes("dir/data"));
  EXPECT_EQ(test::Child(*view.root, "sparse")->treeBytes, tree.AllocatedBytes("dir/sparse"));
  ASSERT_EQ(ScanFiles(view, tree.Abs("dir"), Apparent(), control), OpStatus::Done);
  EXPECT_EQ(test::Child(*view.root, "sparse")->treeBytes, 1u << 30);
  // With apparent sizes the sparse file's 1 GiB outranks the 10000-byte file, so the sorted order
  // puts it first.
  EXPECT_EQ(OrderNames(view), (std::vector<std::string>{"sparse", "data"}));
}

// Equal sizes keep the selection sort's order: sizes 3, 5, 5, 1 in listing order give the
// second, the third, the first and the fourth file; empty files come last.
TEST(FileListing, OrderFollowsTheSelectionSortAndEmptyFilesComeLast) {
  test::TempTree tree;
  tree.MakeDir("dir");
  // Sizes 3, 0, 5, 5, 1, 0 in creation order; both zero-byte files must end up in the last two
  // places of the sorted order.
  const std::vector<std::uint64_t> sizes{3, 0, 5, 5, 1, 0};
  for (std::size_t i = 0; i < sizes.size(); ++i) tree.WriteFile("dir/f" + std::to_string(i), sizes[i]);
  UsageView view;
  ScanControl control;
  ASSERT_EQ(ScanFiles(view, tree.Abs("dir"), Apparent(), control), OpStatus::Done);

  std::vector<std::uint64_t> keys;
  // The keys follow the linked children, that is the listing order, so each index
  // SelectionSortOrder returns maps straight into the ChildNames list.
  for (const DirNode* c = view.root->firstChild; c != nullptr; c = c->next) keys.push_back(c->treeBytes);
  const std::vector<std::string> listing = test::ChildNames(*view.root);
  std::vector<std::string> expected;
  for (std::uint32_t i : SelectionSortOrder(keys)) expected.push_back(listing[i]);
  EXPECT_EQ(OrderNames(view), expected);
  EXPECT_EQ(view.root->order.back()->treeBytes, 0u);
  EXPECT_EQ(view.root->order[view.root->order.size() - 2]->treeBytes, 0u);
}

TEST(FileListing, EmptyAndUnreadableDirectoriesGiveNoEntries) {
  test::TempTree tree;
  tree.WriteFile("only-dirs/sub/file", 100);
  UsageView view;
  ScanControl control;
  // A folder holding only a subfolder lists nothing, and the file inside the subfolder adds no
  // bytes.
  ASSERT_EQ(ScanFiles(view, tree.Abs("only-dirs"), {}, control), OpStatus::Done);
  EXPECT_EQ(view.root->entryCount, 0u);
  EXPECT_TRUE(view.root->order.empty());
  EXPECT_EQ(view.root->treeBytes, 0u);

  // A missing path still returns Done with no entries; the control is shared with the scan above,
  // which counted no unreadable folder, so the one counted is this path.
  ASSERT_EQ(ScanFiles(view, tree.Abs("missing"), {}, control), OpStatus::Done);
  EXPECT_EQ(view.root->entryCount, 0u);
  EXPECT_EQ(control.UnreadableDirs(), 1u);
}

TEST(FileListing, LowerCaseLowersWhatIsShownAndKeepsTheBytes) {
  test::TempTree tree;
  tree.WriteFile("dir/ReadMe.TXT", 10);
  ScanOptions options;
  options.lowerCase = true;
  UsageView view;
  ScanControl control;
  ASSERT_EQ(ScanFiles(view, tree.Abs("dir"), options, control), OpStatus::Done);
  const DirNode& file = *view.root->order[0];
  EXPECT_EQ(file.name, "readme.txt");
  EXPECT_EQ(FsName(file), "ReadMe.TXT");
}

// A folder large enough to share its statx calls among workers lists exactly what one
// thread lists: same entries, same order, same sizes.
TEST(FileListing, ALargeFolderGivesTheSameListingOnAnyNumberOfThreads) {
  test::TempTree tree(test::MemoryBackedBase());
  tree.MakeEmptyFiles("dir", "e", 9000);
  // Every seventh index from 0 to 8995 gets a sized file, 1286 in all, with sizes cycling through
  // i mod 50, so many entries tie and their order must still agree.
  for (int i = 0; i < 9000; i += 7) tree.WriteFileUnsynced("dir/s" + std::to_string(i), static_cast<unsigned>(i % 50));
  tree.MakeDir("dir/subdir");
  std::vector<std::pair<std::string, std::uint64_t>> first;
  for (unsigned threads : {1u, 2u, 8u}) {
    ScanOptions options = Apparent();
    options.threads = threads;
    UsageView view;
    ScanControl control;
    ASSERT_EQ(ScanFiles(view, tree.Abs("dir"), options, control), OpStatus::Done);
    std::vector<std::pair<std::string, std::uint64_t>> listed;
    for (const DirNode* entry : view.root->order) listed.emplace_back(entry->name, entry->treeBytes);
    // 9000 empty files plus the 1286 sized ones; the subdirectory is never listed.
    EXPECT_EQ(listed.size(), 9000u + 1286u);
    // The one-thread listing is the reference; two and eight threads must match it entry by entry,
    // name and size.
    if (first.empty()) first = listed;
    else EXPECT_EQ(listed, first) << threads << " threads";
  }
}

TEST(FileListing, ACancelledListingLeavesTheViewEmpty) {
  test::TempTree tree(test::MemoryBackedBase());
  tree.MakeEmptyFiles("dir", "e", 5000);
  UsageView view;
  ScanControl control;
  // Cancelling before the call makes ScanFiles return Cancelled and leave both view pointers null
  // rather than a partial listing.
  control.Cancel();
  EXPECT_EQ(ScanFiles(view, tree.Abs("dir"), {}, control), OpStatus::Cancelled);
  EXPECT_EQ(view.root, nullptr);
  EXPECT_EQ(view.shown, nullptr);
}

// The window's controller: one file is entryCount 2 after the scan, 1 after the
// correction, which happens once per scan.
TEST(FilesController, CorrectsTheEntryCountOncePerScan) {
  test::TempTree tree;
  tree.WriteFile("dir/one", 100);
  FilesController files;
  files.SetDirectory(tree.Abs("dir"));
  ASSERT_TRUE(files.ScanPending());
  // BeginScan takes the pending request, so a second call returns null until SetDirectory asks
  // again.
  std::unique_ptr<FilesJob> job = files.BeginScan({});
  ASSERT_NE(job, nullptr);
  EXPECT_FALSE(files.ScanPending());
  EXPECT_EQ(files.BeginScan({}), nullptr);  // one scan per request
  EXPECT_TRUE(files.Scanning());
  ScanControl control;
  FilesController::RunScan(*job, control);
  // Straight after RunScan the job's view still holds the uncorrected count of 2 for one file;
  // FinishScan applies the correction and hands the view to the controller.
  EXPECT_EQ(job->view.shown->entryCount, 2u);
  EXPECT_EQ(files.FinishScan(std::move(job)), OpStatus::Done);
  EXPECT_EQ(files.View().shown->entryCount, 1u);
  EXPECT_EQ(files.View().shown->order.size(), 1u);
  EXPECT_FALSE(files.Scanning());

  // Asking again scans again and corrects again, from the fresh count.
  files.SetDirectory(tree.Abs("dir"));
  job = files.BeginScan({});
  // BeginScan clears the controller's view at once, so the earlier listing is not shown while the
  // new one runs.
  EXPECT_EQ(files.View().root, nullptr);  // the old listing goes when the new one starts
  FilesController::RunScan(*job, control);
  ASSERT_EQ(files.FinishScan(std::move(job)), OpStatus::Done);
  EXPECT_EQ(files.View().shown->entryCount, 1u);
}

TEST(FilesController, AListingOvertakenByANewDirectoryIsDropped) {
  test::TempTree tree;
  tree.WriteFile("a/one", 100);
  tree.WriteFile("b/two", 100);
  tree.WriteFile("b/three", 100);
  FilesController files;
  files.SetDirectory(tree.Abs("a"));
  std::unique_ptr<FilesJob> job = files.BeginScan({});
  ScanControl control;
  FilesController::RunScan(*job, control);
  // Changing directory after RunScan but before FinishScan makes the finished job stale:
  // FinishScan reports Cancelled and keeps no view, and the next BeginScan targets the new
  // directory.
  files.SetDirectory(tree.Abs("b"));
  EXPECT_EQ(files.FinishScan(std::move(job)), OpStatus::Cancelled);
  EXPECT_EQ(files.View().root, nullptr);
  job = files.BeginScan({});
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->path, tree.Abs("b"));
  FilesController::RunScan(*job, control);
  ASSERT_EQ(files.FinishScan(std::move(job)), OpStatus::Done);
  // Two files in b give 2 after the correction, one below the count the scan itself produced.
  EXPECT_EQ(files.View().shown->entryCount, 2u);
}

}  // namespace
}  // namespace sorvane
