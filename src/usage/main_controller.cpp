#include "usage/main_controller.h"

#include <new>

#include "usage/current_path.h"
#include "usage/size_order.h"

namespace sorvane {

RebuildJob::~RebuildJob() { FreeTree(root); }

DirNode* MakeFreeSpaceEntry(std::uint64_t freeBytes) {
  DirNode* entry = AllocNode();
  entry->name = kFreeSpaceName;
  entry->freeSpace = true;
  entry->ownBytes = entry->treeBytes = freeBytes;
  return entry;
}

std::string MainController::ScanText() const { return JoinDrivePath(state_.driveString, state_.currentPath); }

void MainController::SetStartPlace(const std::string& driveString, const std::string& currentPath) {
  state_.driveString = driveString;
  state_.currentPath = currentPath;
  state_.refresh = true;
}

ScanOptions MainController::CurrentScanOptions() const {
  ScanOptions options;
  options.lowerCase = HasFlag(settings_.labels.flags, kLowerCase);
  options.apparentSize = settings_.apparentSize;
  options.threads = threads_;
  return options;
}

std::unique_ptr<RebuildJob> MainController::StartJob(RebuildJob::Kind kind) {
  auto job = std::make_unique<RebuildJob>();
  job->kind = kind;
  job->scanText = ScanText();
  job->mountPoint = state_.driveString;
  job->currentPath = state_.currentPath;
  job->freeSpaceEntry = HasFlag(settings_.labels.flags, kFreeSpaceSlice) && state_.currentPath == "/";
  job->options = CurrentScanOptions();
  rebuilding_ = true;
  control_.Reset();
  port_.OpenProgress();
  return job;
}

std::unique_ptr<RebuildJob> MainController::BeginScanTree() {
  if (rebuilding_) return nullptr;
  std::unique_ptr<RebuildJob> job = StartJob(RebuildJob::Kind::Full);
  state_.refresh = false;
  // The old tree stays in view until the new one is adopted: the display never mixes two
  // directories, and a click on it during the rebuild is ignored.
  port_.SetProgressPath(job->scanText);
  return job;
}

std::unique_ptr<RebuildJob> MainController::BeginRescanDirectory() {
  // A move not yet rebuilt is rebuilt in full first: the tree in view is not where it leads.
  if (rebuilding_ || state_.refresh || state_.view.shown == nullptr) return nullptr;
  return StartJob(RebuildJob::Kind::InPlace);
}

void MainController::RunRebuild(RebuildJob& job, ScanControl& control) {
  job.freeSpace = GetFreeSpace(job.mountPoint);
  try {
    DirNode* root = AllocNode();
    job.root = root;
    root->name = kRootName;
    UsageView scratch;  // lends the scanner its cursor; the job keeps the tree
    scratch.scanDir = root;
    const ScanOutcome outcome = ScanDirectory(scratch, job.scanText, job.options, control);
    scratch.scanDir = nullptr;
    job.status = outcome.status;
    if (job.status != OpStatus::Done) return;
    root->entryCount = outcome.subdirs + 1;
    if (job.freeSpaceEntry) {
      // The free space stands before every subdirectory.
      DirNode* free = MakeFreeSpaceEntry(job.freeSpace.freeBytes);
      free->parent = root;
      free->next = root->firstChild;
      if (root->firstChild == nullptr) root->lastChild = free;
      root->firstChild = free;
      root->treeBytes = AddBytes(root->treeBytes, free->ownBytes);
      root->entryCount += 1;
    }
    UsageView ordering;
    ordering.shown = ordering.self = root;
    job.status = BuildOrder(ordering, true);
    ordering.shown = ordering.self = nullptr;
  } catch (const std::bad_alloc&) {
    job.status = OpStatus::OutOfMemory;
  }
}

void MainController::FinishRebuild(std::unique_ptr<RebuildJob> job) {
  rebuilding_ = false;
  port_.CloseProgress();
  if (job->status == OpStatus::OutOfMemory) {
    port_.ReportAllocFailure();
    // The display stays where it was, and so does the place the next move starts from.
    if (job->kind == RebuildJob::Kind::Full && state_.view.shown != nullptr) {
      state_.driveString = state_.shownDrive;
      state_.currentPath = state_.shownPath;
    }
  } else if (job->status == OpStatus::Done) {
    state_.freeSpace = job->freeSpace;
    state_.freeSpaceDrive = job->mountPoint;
    UsageView& view = state_.view;
    DirNode* fresh = job->root;
    job->root = nullptr;
    if (job->kind == RebuildJob::Kind::Full) {
      view.Clear();
      view.root = view.self = view.shown = fresh;
      state_.shownDrive = job->mountPoint;
      state_.shownPath = job->currentPath;
    } else {
      DirNode& shown = *view.shown;
      const bool selfGoes = view.self != &shown;
      FreeTree(shown.firstChild);
      shown.firstChild = fresh->firstChild;
      shown.lastChild = fresh->lastChild;
      for (DirNode* c = shown.firstChild; c != nullptr; c = c->next) c->parent = &shown;
      shown.ownBytes = fresh->ownBytes;
      shown.treeBytes = fresh->treeBytes;
      shown.largestName = std::move(fresh->largestName);
      shown.largestBytes = fresh->largestBytes;
      shown.entryCount = fresh->entryCount;
      // The self entry stands for the shown record; a self that was one of the released
      // children (a navigation not yet rebuilt) must not be left dangling.
      if (selfGoes) view.self = &shown;
      shown.order = std::move(fresh->order);
      for (DirNode*& entry : shown.order)
        if (entry == fresh) entry = view.self;
      fresh->firstChild = fresh->lastChild = nullptr;
      FreeTree(fresh);
    }
  }
  // The in-place rescan is followed by a full rebuild, as after every rescan command.
  if (job->kind == RebuildJob::Kind::InPlace) state_.refresh = true;
  port_.Invalidate();
}

void MainController::ScanTree() {
  std::unique_ptr<RebuildJob> job = BeginScanTree();
  if (!job) return;
  RunRebuild(*job, control_);
  FinishRebuild(std::move(job));
}

void MainController::RescanDirectory() {
  std::unique_ptr<RebuildJob> job = BeginRescanDirectory();
  if (!job) return;
  RunRebuild(*job, control_);
  FinishRebuild(std::move(job));
}

bool MainController::DisplayReplaced() const { return rebuilding_ || state_.refresh; }

void MainController::SelectEntry(std::uint32_t position) {
  UsageView& view = state_.view;
  if (DisplayReplaced() || view.shown == nullptr || position >= view.shown->order.size()) return;
  DirNode* entry = view.shown->order[position];
  if (entry == nullptr || IsFreeSpaceEntry(*entry)) return;
  const bool isSelf = entry == view.self;
  if (isSelf || (entry->entryCount == 1 && HasFlag(settings_.labels.flags, kShowExpBranch))) {
    state_.filesPath = state_.currentPath;
    if (!isSelf) state_.filesPath += FsName(*entry) + "/";
    port_.OpenFilesWindow();
    port_.Invalidate();
    return;
  }
  DescendInto(*entry);
}

void MainController::DescendInto(DirNode& record) {
  if (DisplayReplaced()) return;
  state_.currentPath += FsName(record) + "/";
  state_.refresh = true;
  port_.Invalidate();
}

void MainController::GoToParent() {
  if (DisplayReplaced() || !CutToParent(state_.currentPath)) return;
  state_.refresh = true;
  port_.Invalidate();
}

void MainController::GoToRoot() {
  if (DisplayReplaced()) return;
  state_.currentPath = "/";
  state_.refresh = true;
  port_.Invalidate();
}

void MainController::MarkForRebuild() {
  state_.refresh = true;
  if (rebuilding_) control_.Cancel();
  port_.Invalidate();
}

void MainController::ChangeDrive(const std::string& mountPoint) {
  state_.driveString = mountPoint;
  state_.currentPath = "/";
  MarkForRebuild();
}

void MainController::RescanDisk() {
  state_.currentPath = "/";
  MarkForRebuild();
}

void MainController::RequestRefresh() { MarkForRebuild(); }

}  // namespace sorvane
