/*
 * Builds a modeless dialog that lists the kept largest files below the directory the controller
 * shows, with the entry actions on each row. Refill reads the controller's state and kept files,
 * turns them into rows filtered by the chosen extension, hands them to the model and rebuilds the
 * heading and summary; the constructor, ShowType and outside callers all go through it. FileAt
 * turns a row back into an EntryTarget by joining the shown path with the row's folder, and the
 * menu, shortcuts, Enter and double click all act through it. The nested Listing answers the entry
 * actions from the controller and, after a trash, reports the file to the controller, whose
 * refreshed display refills this window.
 */
#include "shell/largest_files_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "chart/display_text.h"
#include "chart/largest_files_text.h"
#include "chart/status_lines.h"
#include "shell/largest_files_model.h"
#include "shell/path_elision.h"
#include "usage/control/current_path.h"
#include "usage/control/main_controller.h"

namespace sorvane {
namespace {

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The kept file that target names, or null.
const KeptFile* KeptFileOf(const MainController& controller, const EntryTarget& target) {
  const MainState& state = controller.State();
  const UsageView& view = state.view;
  // A target counts only if it lies on the shown drive and its place begins with the shown path;
  // any other target fails here before any folder lookup.
  if (view.shown == nullptr || target.drive != state.shownDrive ||
      target.place.compare(0, state.shownPath.size(), state.shownPath) != 0)
    return nullptr;
  const DirNode* folder = controller.RetainedFolder(target.drive, target.place);
  // The folder must also lie within the shown directory, so a kept file elsewhere on the drive is
  // not matched.
  if (folder == nullptr || !IsWithin(folder, *view.shown)) return nullptr;
  // A linear pass over every kept file, matching the folder by pointer and the name exactly; the
  // first match is returned.
  for (const KeptFile& file : controller.Files().Largest().Files())
    if (file.parent == folder && file.name == target.name) return &file;
  return nullptr;
}

}  // namespace

LargestFilesWindow::LargestFilesWindow(MainController& controller, const Settings& settings, QWidget* owner)
    : QDialog(owner), controller_(controller), settings_(settings) {
  // Closing deletes the dialog, and with it the model and every widget parented to it.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QStringLiteral("Sorvane: Largest Files"));
  setSizeGripEnabled(true);

  heading_ = new QLabel(this);
  heading_->setTextFormat(Qt::PlainText);
  heading_->setMinimumWidth(100);
  model_ = new LargestFilesModel(this);
  list_ = new QTreeView(this);
  list_->setModel(model_);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSortingEnabled(true);
  // The indicator starts on Size, largest first, matching the model's own default order.
  list_->header()->setSortIndicator(LargestFilesModel::kSizeColumn, Qt::DescendingOrder);
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionResizeMode(LargestFilesModel::kNameColumn, QHeaderView::Stretch);
  list_->header()->setSectionResizeMode(LargestFilesModel::kFolderColumn, QHeaderView::Stretch);
  list_->setAccessibleName(QStringLiteral("Largest files"));
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
    const QModelIndex index = list_->indexAt(at);
    // A right click on empty space falls back to the current row, and the menu opens at that row's
    // centre; with no current row the row is -1, FileAt finds nothing and no menu is shown.
    const int row = index.isValid() ? index.row() : ChosenRow();
    const QRect rect = list_->visualRect(model_->index(row, 0));
    ShowFileMenu(row, list_->viewport()->mapToGlobal(index.isValid() ? at : rect.center()));
  });
  // Enter or a double click opens the file, as a file manager does; not "activated", which
  // some desktops send on a single click.
  connect(list_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { OpenRow(index.row()); });
  // The filter sees Enter and Shift+F10 before the tree view does.
  list_->installEventFilter(this);

  summary_ = new QLabel(this);
  summary_->setTextFormat(Qt::PlainText);
  summary_->setWordWrap(true);
  allTypes_ = new QPushButton(QStringLiteral("&All Types"), this);
  // Neither button becomes the dialog's default, so Enter is left to the list's filter.
  allTypes_->setAutoDefault(false);
  allTypes_->hide();
  connect(allTypes_, &QPushButton::clicked, this, [this] { ShowType(std::nullopt); });
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(summary_, 1);
  bottom->addWidget(allTypes_);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_);
  layout->addWidget(list_, 1);
  layout->addLayout(bottom);

  // Message boxes parented here by default; SetEntryDialogs can replace them.
  dialogs_ = MessageBoxDialogs(this);
  AddShortcuts();
  resize(720, 440);
  // Size and Modified get fixed starting widths while Name and Folder stretch over the rest;
  // FitSizeColumn may widen Size later.
  list_->header()->resizeSection(LargestFilesModel::kSizeColumn, 110);
  list_->header()->resizeSection(LargestFilesModel::kModifiedColumn, 140);
  list_->setFocus();
  // Called last, once every widget it touches exists.
  Refill();
}

LargestFilesWindow::~LargestFilesWindow() = default;

void LargestFilesWindow::ShowType(std::optional<std::string> extension) {
  type_ = std::move(extension);
  allTypes_->setVisible(type_.has_value());
  Refill();
}

void LargestFilesWindow::Refill() {
  // Read before SetRows, whose model reset clears the current index.
  const int chosen = ChosenRow();
  const MainState& state = controller_.State();
  const UsageView& view = state.view;
  const LabelSettings& labels = settings_.labels;
  // With nothing on display the table is emptied, but the chosen type is kept for the next refill.
  if (view.shown == nullptr) {
    model_->SetRows({}, labels.spaceLabel);
    headingText_ = QStringLiteral("Nothing is on display yet.");
    summary_->clear();
    ShowHeading();
    return;
  }
  const KeptFiles& kept = controller_.Files().Largest();
  std::vector<LargestFileRow> rows = LargestFileRows(kept, *view.shown, labels, type_);
  LargestSummaryFacts facts;
  facts.files = rows.size();
  // The summary's facts are the listed count, their total bytes, the kept floor, the type filter
  // and the unit.
  for (const LargestFileRow& row : rows) facts.bytes = AddBytes(facts.bytes, row.bytes);
  facts.floor = kept.Floor();
  facts.extension = type_;
  facts.spaceLabel = labels.spaceLabel;
  model_->SetRows(std::move(rows), labels.spaceLabel);
  // Measured after SetRows, since it reads the new rows.
  FitSizeColumn();
  summary_->setText(Utf8(LargestSummary(facts)));
  headingText_ = QStringLiteral("Largest files below ") +
                 Utf8(DisplayText(ShownText(DisplayPath(state.shownDrive, state.shownPath), labels)));
  ShowHeading();
  // After a file went, the row that took its place is the next one chosen.
  if (chosen >= 0 && model_->rowCount() > 0)
    list_->setCurrentIndex(model_->index(std::min(chosen, model_->rowCount() - 1), 0));
}

void LargestFilesWindow::ShowHeading() {
  // The whole text is kept in headingText_, so each resize elides again from all of it rather than
  // from an already shortened label.
  heading_->setText(ElideMiddle(headingText_, heading_->fontMetrics(), heading_->width()));
  heading_->setToolTip(headingText_);
}

// Every size is in one unit, so the largest has the widest text; the column grows to show it
// whole, whatever the font, and never shrinks below what the user gave it.
void LargestFilesWindow::FitSizeColumn() {
  int largest = -1;
  for (int r = 0; r < model_->rowCount(); ++r)
    if (largest < 0 || model_->Row(r)->bytes > model_->Row(largest)->bytes) largest = r;
  if (largest < 0) return;
  QHeaderView* header = list_->header();
  // The wider of that cell's hint and the header's own, so the "Size" title fits as well.
  const int wanted = std::max(list_->sizeHintForIndex(model_->index(largest, LargestFilesModel::kSizeColumn)).width(),
                              header->sectionSizeHint(LargestFilesModel::kSizeColumn));
  if (header->sectionSize(LargestFilesModel::kSizeColumn) < wanted)
    header->resizeSection(LargestFilesModel::kSizeColumn, wanted);
}

void LargestFilesWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The label's width changed, so its text is elided again.
  ShowHeading();
}

std::optional<EntryTarget> LargestFilesWindow::FileAt(int row) const {
  const LargestFileRow* file = model_->Row(row);
  const MainState& state = controller_.State();
  if (file == nullptr || controller_.State().view.shown == nullptr) return std::nullopt;
  EntryTarget target;
  target.drive = state.shownDrive;
  // The row's folder is appended straight to the shown path, with no separator added here.
  target.place = state.shownPath + file->folder;
  target.name = file->name;
  target.path = JoinDrivePath(target.drive, target.place) + target.name;
  target.shownName = file->shownName;
  target.bytes = file->bytes;
  // For a display loaded from a dump, the disk is not consulted and identity keeps its default.
  if (!controller_.Dump()) target.identity = IdentifyBelow(target.drive, target.place, target.name);
  return target;
}

void LargestFilesWindow::OpenRow(int row) {
  // Nothing opens for a row with no file, -1 included, or for a display loaded from a dump.
  if (const std::optional<EntryTarget> target = FileAt(row); target && !controller_.Dump()) OpenEntry(*target, dialogs_);
}

bool LargestFilesWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only a bare Enter opens; with any modifier the key passes on to the tree view.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
      OpenRow(ChosenRow());
      // Consumed, so the tree view does not also act on the key.
      return true;
    }
    // As in the legend and the Files window: Shift+F10 opens the menu on the chosen file.
    if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
      const int row = ChosenRow();
      ShowFileMenu(row, list_->viewport()->mapToGlobal(list_->visualRect(model_->index(row, 0)).center()));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

int LargestFilesWindow::ChosenRow() const {
  const QModelIndex current = list_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void LargestFilesWindow::ShowFileMenu(int row, QPoint at) {
  const std::optional<EntryTarget> target = FileAt(row);
  if (!target) return;
  // exec runs its own event loop until the menu closes, so the local menu and target outlive any
  // action chosen from it.
  QMenu menu(this);
  AddFileActions(menu, *target, listing_, dialogs_);
  menu.exec(at);
}

void LargestFilesWindow::AddShortcuts() {
  // As in the main window's legend: the chosen file, its full path for Ctrl+C.
  AddFileShortcuts(*this, [this] { return FileAt(ChosenRow()); }, listing_, dialogs_);
}

bool LargestFilesWindow::Listing::FromDump() const { return window_.controller_.Dump() != nullptr; }

bool LargestFilesWindow::Listing::Replacing() const {
  // Actions hold back while the display has been replaced or a rebuild is running.
  return window_.controller_.DisplayReplaced() || window_.controller_.Rebuilding();
}

bool LargestFilesWindow::Listing::Shows(const EntryTarget& target) const {
  return KeptFileOf(window_.controller_, target) != nullptr;
}

void LargestFilesWindow::Listing::Trashed(const EntryTarget& target) {
  MainController& controller = window_.controller_;
  const KeptFile* file = KeptFileOf(controller, target);
  // A target no longer among the kept files reports nothing.
  if (file == nullptr) return;
  TrashedFile trashed;
  trashed.drive = target.drive;
  trashed.place = target.place;
  trashed.name = file->name;
  trashed.shownName = ShownText(file->name, window_.settings_.labels);
  trashed.bytes = file->bytes;
  // A link count of 0 or 1 counts as the last link.
  trashed.lastLink = target.identity.links <= 1;
  // The folder's largest file once this one has gone, as far as the kept files tell; the
  // refresh that follows the trash counts it again.
  const KeptFile* next = nullptr;
  // Picks the folder's next-largest kept file: more bytes wins, and on equal bytes the lower order
  // wins; siblings of 5 bytes with order 2 and 7 give the one with order 2.
  for (const KeptFile& other : controller.Files().Largest().Files())
    if (other.parent == file->parent && &other != file &&
        (next == nullptr || other.bytes > next->bytes || (other.bytes == next->bytes && other.order < next->order)))
      next = &other;
  // With no other kept file in the folder, largestName and largestBytes keep their defaults.
  if (next != nullptr) {
    trashed.largestName = ShownText(next->name, window_.settings_.labels);
    trashed.largestBytes = next->bytes;
  }
  // The main display shrinks and shows itself again, which refills this window.
  controller.FileTrashed(trashed);
}

}  // namespace sorvane
