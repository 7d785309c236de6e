#include "usage/control/main_controller.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "usage/control/current_path.h"
#include "usage/tree/lower_case.h"
#include "usage/tree/size_order.h"

namespace sorvane {

RebuildJob::~RebuildJob() { FreeTree(root); }

void NameAfterPath(DirNode& root, const std::string& currentPath, bool lowerCase) {
  if (currentPath.size() < 2) return;  // the drive's root keeps the root's name
  const std::size_t start = currentPath.rfind('/', currentPath.size() - 2) + 1;
  const std::string name = currentPath.substr(start, currentPath.size() - 1 - start);
  root.name = lowerCase ? LowerName(name) : name;
  root.fsName = root.name != name ? std::string_view(name) : std::string_view();
}

DirNode* MakeFreeSpaceEntry(std::uint64_t freeBytes) {
  DirNode* entry = AllocNode();
  entry->name = kFreeSpaceName;
  entry->freeSpace = true;
  entry->ownBytes = entry->treeBytes = freeBytes;
  return entry;
}

std::string MainController::ScanText() const { return JoinDrivePath(state_.driveString, state_.currentPath); }

void MainController::SetStartPlace(const std::string& driveString, const std::string& currentPath,
                                   std::shared_ptr<DumpSource> dump) {
  dump_ = std::move(dump);
  state_.driveString = driveString;
  state_.currentPath = currentPath;
  state_.refresh = true;
}

ScanOptions MainController::CurrentScanOptions() const {
  ScanOptions options;
  options.lowerCase = HasFlag(settings_.labels.flags, kLowerCase);
  options.apparentSize = settings_.apparentSize;
  options.threads = threads_;
  options.exclude = MakeExclusionRules(settings_.excludePatterns, settings_.excludeCaches);
  return options;
}

std::unique_ptr<RebuildJob> MainController::StartJob(RebuildJob::Kind kind, bool background) {
  auto job = std::make_unique<RebuildJob>();
  job->kind = kind;
  job->background = background;
  job->scanText = ScanText();
  job->mountPoint = state_.driveString;
  job->currentPath = state_.currentPath;
  // A dump's free space is that of a disk somewhere else, long ago: it has none.
  job->freeSpaceEntry = !dump_ && HasFlag(settings_.labels.flags, kFreeSpaceSlice) && state_.currentPath == "/";
  job->options = CurrentScanOptions();
  job->census.largest = KeptFiles(keptCap_, keepAtLeast_);
  job->dump = dump_;
  job->control = control_;
  job->generation = generation_;
  (background ? refreshing_ : rebuilding_) = true;
  userStopped_ = false;
  stoppedEmpty_ = false;
  control_->Reset();
  if (!background) port_.OpenProgress();
  return job;
}

std::unique_ptr<RebuildJob> MainController::StartInPlace(DirNode& target, bool background) {
  std::unique_ptr<RebuildJob> job = StartJob(RebuildJob::Kind::InPlace, background);
  job->target = &target;
  job->links.elsewhere = links_.OutsideOf(target);
  return job;
}

DirNode* MainController::RetainedNodeAt(const std::string& drive, const std::string& path) const {
  const MainState& s = state_;
  if (s.view.root == nullptr || drive != s.retainedDrive || path.compare(0, s.retainedPath.size(), s.retainedPath) != 0)
    return nullptr;
  DirNode* node = s.view.root;
  for (std::size_t pos = s.retainedPath.size(); pos < path.size();) {
    const std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) return nullptr;
    const std::string_view name(path.data() + pos, slash - pos);
    DirNode* child = node->firstChild;
    while (child != nullptr && (IsFreeSpaceEntry(*child) || FsName(*child) != name)) child = child->next;
    if (child == nullptr) return nullptr;
    node = child;
    pos = slash + 1;
  }
  return node;
}

void MainController::ShowRetained(DirNode& node) {
  UsageView& view = state_.view;
  // Only the record on display keeps an order index.
  if (view.shown != nullptr && view.shown != &node) view.shown->order.clear();
  view.shown = view.self = &node;
  state_.shownDrive = state_.driveString;
  state_.shownPath = state_.currentPath;
  ++generation_;
  if (BuildOrder(view, true) == OpStatus::OutOfMemory) port_.ReportAllocFailure();
  port_.Adopted();
}

std::unique_ptr<RebuildJob> MainController::BeginScanTree() {
  if (rebuilding_) return nullptr;
  // A refresh of an earlier move is no longer wanted; when it has stopped, the next paint
  // comes back here. A caller that must not wait abandons it first (AbandonRefresh).
  if (refreshing_) {
    control_->Cancel();
    return nullptr;
  }
  if (!fullRescan_) {
    if (DirNode* node = RetainedNode()) {
      state_.refresh = false;
      ShowRetained(*node);
      const bool rescan = settings_.refreshOnMove || forceRefresh_;
      forceRefresh_ = false;
      return rescan ? StartInPlace(*node, true) : nullptr;
    }
  }
  fullRescan_ = false;
  std::unique_ptr<RebuildJob> job = StartJob(RebuildJob::Kind::Full, false);
  state_.refresh = false;
  // The old tree stays in view until the new one is adopted: the display never mixes two
  // directories, and a click on it during the rebuild is ignored.
  port_.SetProgressPath(job->scanText);
  return job;
}

std::unique_ptr<RebuildJob> MainController::BeginRescanDirectory() {
  // A move not yet rebuilt is rebuilt first: the tree in view is not where it leads.
  if (rebuilding_ || refreshing_ || state_.refresh) return nullptr;
  // Nothing on display (a stopped first scan): the place is scanned again in full.
  if (state_.view.shown == nullptr) {
    MarkForRebuild();
    return nullptr;
  }
  return StartInPlace(*state_.view.shown, false);
}

void MainController::RunRebuild(RebuildJob& job, ScanControl& control) {
  if (!job.dump) job.freeSpace = GetFreeSpace(job.mountPoint);
  try {
    DirNode* root = AllocNode();
    job.root = root;
    root->name = kRootName;
    UsageView scratch;  // lends the scanner its cursor; the job keeps the tree
    scratch.scanDir = root;
    ScanOutcome outcome;
    ScanOptions options = job.options;
    options.census = &job.census;
    if (job.dump) {
      const DumpRead read = job.dump->Read(scratch, job.currentPath, DumpPart::Tree, options, control);
      outcome = {read.status, read.count};
      job.error = read.error;
      job.dumpRoot = read.rootName;
      control.CountExcluded(read.excluded);
    } else {
      options.links = &job.links;
      outcome = ScanDirectory(scratch, job.scanText, options, control);
    }
    scratch.scanDir = nullptr;
    job.status = outcome.status;
    if (job.status != OpStatus::Done) return;
    NameAfterPath(*root, job.currentPath, job.options.lowerCase);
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

void MainController::AdoptSubtree(RebuildJob& job) {
  UsageView& view = state_.view;
  DirNode& target = *job.target;
  DirNode* fresh = job.root;
  job.root = nullptr;
  const std::uint64_t before = target.treeBytes;
  links_.DropSubtree(target);
  links_.Graft(job.links.credited, fresh, target);
  files_.Refreshed(std::move(job.census), fresh, target);
  FreeTree(target.firstChild);
  target.firstChild = fresh->firstChild;
  target.lastChild = fresh->lastChild;
  for (DirNode* c = target.firstChild; c != nullptr; c = c->next) c->parent = &target;
  target.ownBytes = fresh->ownBytes;
  target.treeBytes = fresh->treeBytes;
  target.largestName = std::move(fresh->largestName);
  target.largestBytes = fresh->largestBytes;
  target.entryCount = fresh->entryCount;
  // A root is named after its directory by the rebuild, lowered or not as the labels say.
  if (target.parent == nullptr) {
    target.name = std::move(fresh->name);
    target.fsName = std::move(fresh->fsName);
  }
  target.unreadable = fresh->unreadable;
  target.readErrno = fresh->readErrno;
  // The ancestors in the retained tree change by what the subtree gained or lost.
  for (DirNode* a = target.parent; a != nullptr; a = a->parent)
    a->treeBytes = target.treeBytes >= before ? AddBytes(a->treeBytes, target.treeBytes - before)
                                              : a->treeBytes - std::min(a->treeBytes, before - target.treeBytes);
  target.order = std::move(fresh->order);
  for (DirNode*& entry : target.order)
    if (entry == fresh) entry = &target;
  view.shown = view.self = &target;
  fresh->firstChild = fresh->lastChild = nullptr;
  FreeTree(fresh);
}

void MainController::FinishRebuild(std::unique_ptr<RebuildJob> job) {
  // An abandoned refresh: another job, or none, has taken its place.
  if (job->control != nullptr && job->control != control_) return;
  (job->background ? refreshing_ : rebuilding_) = false;
  if (!job->background) port_.CloseProgress();
  const bool full = job->kind == RebuildJob::Kind::Full;
  if (job->status == OpStatus::OutOfMemory) {
    port_.ReportAllocFailure();
  }
  if (job->status == OpStatus::BadInput && job->dump) port_.ReportBadDump(job->dump->FileLabel() + ": " + job->error);
  if (job->status != OpStatus::Done &&
      (job->status == OpStatus::OutOfMemory || job->status == OpStatus::BadInput || userStopped_)) {
    // The display stays where it was, and so does the place the next move starts from.
    if (full && state_.view.shown != nullptr) {
      state_.driveString = state_.shownDrive;
      state_.currentPath = state_.shownPath;
      state_.refresh = false;
    }
    // Stopped with nothing to keep: the window says so and a rescan command starts again.
    if (full && state_.view.shown == nullptr && userStopped_) {
      stoppedEmpty_ = true;
      state_.refresh = false;
      forceRefresh_ = false;
    }
  } else if (job->status == OpStatus::Done && full) {
    state_.freeSpace = job->freeSpace;
    state_.freeSpaceDrive = job->dump ? std::string() : job->mountPoint;
    UsageView& view = state_.view;
    links_.Clear();
    files_.Clear();
    view.Clear();
    view.root = view.self = view.shown = job->root;
    links_.Reset(std::move(job->links.credited));
    files_.Reset(std::move(job->census), *view.root);
    job->root = nullptr;
    // A dump read for the first time tells the path it describes, its drive string.
    if (job->dump && job->mountPoint.empty() && dump_.get() == job->dump.get()) {
      dump_->SetRootName(job->dumpRoot);
      if (state_.driveString.empty()) state_.driveString = job->dumpRoot;
    }
    state_.shownDrive = state_.retainedDrive = job->mountPoint.empty() ? job->dumpRoot : job->mountPoint;
    state_.shownPath = state_.retainedPath = job->currentPath;
    ++generation_;
    port_.Adopted();
    port_.ScanLanded(*job, *state_.view.root);
  } else if (job->status == OpStatus::Done && job->generation == generation_ &&
             job->target == state_.view.shown) {
    // Nothing moved or left the tree since the job began: its subtree is the display's.
    state_.freeSpace = job->freeSpace;
    state_.freeSpaceDrive = job->dump ? std::string() : job->mountPoint;
    AdoptSubtree(*job);
    ++generation_;
    port_.Adopted();
    port_.ScanLanded(*job, *state_.view.shown);
  }
  userStopped_ = false;
  port_.Invalidate();
}

void MainController::ScanTree() {
  std::unique_ptr<RebuildJob> job = BeginScanTree();
  if (!job) return;
  RunRebuild(*job, *control_);
  FinishRebuild(std::move(job));
}

void MainController::RescanDirectory() {
  std::unique_ptr<RebuildJob> job = BeginRescanDirectory();
  if (!job) return;
  RunRebuild(*job, *control_);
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
  fullRescan_ = true;
  if (rebuilding_ || refreshing_) control_->Cancel();
  port_.Invalidate();
}

void MainController::ChangeDrive(const std::string& mountPoint) {
  dump_.reset();
  state_.driveString = mountPoint;
  state_.currentPath = "/";
  MarkForRebuild();
}

void MainController::ShowDump(std::shared_ptr<DumpSource> dump) {
  dump_ = std::move(dump);
  state_.driveString = dump_->RootName();
  state_.currentPath = "/";
  MarkForRebuild();
}

void MainController::RescanDisk() {
  state_.currentPath = "/";
  MarkForRebuild();
}

void MainController::RequestRefresh() {
  // A full rebuild under way ends in a tree that the refresh then rescans behind it.
  if (!rebuilding_ && state_.view.shown == nullptr) {
    MarkForRebuild();
    return;
  }
  state_.refresh = true;
  forceRefresh_ = true;
  if (refreshing_) control_->Cancel();
  port_.Invalidate();
}

void MainController::AbandonRefresh() {
  if (!refreshing_) return;
  refreshing_ = false;
  control_->Cancel();
  control_ = std::make_shared<ScanControl>();
}

void MainController::StopRebuild() {
  if (!rebuilding_) return;
  userStopped_ = true;
  control_->Cancel();
}

DirNode* MainController::ShownEntry(const std::string& drive, const std::string& place, std::string_view name) const {
  const UsageView& view = state_.view;
  if (DisplayReplaced() || view.shown == nullptr || drive != state_.shownDrive || place != state_.shownPath)
    return nullptr;
  if (name.empty()) return view.self;
  for (DirNode* c = view.shown->firstChild; c != nullptr; c = c->next)
    if (!IsFreeSpaceEntry(*c) && FsName(*c) == name) return c;
  return nullptr;
}

void MainController::FileTrashed(const TrashedFile& file) {
  DirNode* dir = RetainedNodeAt(file.drive, file.place);
  if (dir == nullptr) return;
  const std::uint64_t freed = file.lastLink ? std::min(file.bytes, dir->ownBytes) : 0;
  files_.FileRemoved(*dir, file.name.empty() ? file.shownName : file.name, freed);
  dir->ownBytes -= freed;
  for (DirNode* a = dir; a != nullptr; a = a->parent) a->treeBytes -= std::min(a->treeBytes, freed);
  if (dir->largestName == file.shownName && dir->largestBytes == file.bytes) {
    dir->largestName = file.largestName;
    dir->largestBytes = file.largestBytes;
  }
  UsageView& view = state_.view;
  bool withinDisplay = false;
  for (const DirNode* a = dir; a != nullptr && !withinDisplay; a = a->parent) withinDisplay = a == view.shown;
  // As after a removal from the display: a rescan of it under way may have counted the file.
  if (withinDisplay) {
    ++generation_;
    if (refreshing_) control_->Cancel();
  }
  // A display on its way to another place shows the new sizes when it gets there.
  if (!withinDisplay || DisplayReplaced()) {
    port_.Invalidate();
    return;
  }
  view.shown->order.clear();
  ShowRetained(*view.shown);
  state_.refresh = true;
  port_.Invalidate();
}

void MainController::RemoveEntry(DirNode& entry) {
  UsageView& view = state_.view;
  if (DisplayReplaced() || view.shown == nullptr || entry.parent != view.shown || &entry == view.self ||
      IsFreeSpaceEntry(entry))
    return;
  // A refresh under way may have listed the entry already: its result is not taken.
  ++generation_;
  if (refreshing_) control_->Cancel();
  DirNode& parent = *entry.parent;
  DirNode* before = nullptr;
  for (DirNode* c = parent.firstChild; c != &entry; c = c->next) before = c;
  (before != nullptr ? before->next : parent.firstChild) = entry.next;
  if (parent.lastChild == &entry) parent.lastChild = before;
  for (DirNode* a = &parent; a != nullptr; a = a->parent) a->treeBytes -= std::min(a->treeBytes, entry.treeBytes);
  parent.entryCount -= 1;
  entry.next = nullptr;
  links_.DropSubtree(entry);
  files_.FolderRemoved(entry);
  view.shown->order.clear();
  FreeTree(&entry);
  ShowRetained(*view.shown);
  // Shown again from memory, and rescanned behind the display as after any move.
  state_.refresh = true;
  port_.Invalidate();
}

}  // namespace sorvane
