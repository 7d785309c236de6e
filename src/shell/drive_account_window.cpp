#include "shell/drive_account_window.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <numbers>

#include "chart/pie_chart.h"
#include "chart/qpainter_canvas_qt.h"
#include "chart/size_text.h"
#include "shell/job_runner.h"
#include "usage/tree/alloc_node.h"
#include "usage/tree/size_order.h"

namespace sorvane {
namespace {

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString Bytes(std::uint64_t bytes) { return Utf8(FormatThousands(bytes) + " bytes"); }

// Figures that are not exact are drawn hatched, on the pie and in the list.
bool Hatched(Certainty certainty) { return certainty != Certainty::Exact; }

QPixmap Swatch(const Rgb& colour, bool hatched, int size) {
  QPixmap swatch(size, size);
  swatch.fill(QColor(colour.red, colour.green, colour.blue));
  QPainter painter(&swatch);
  if (hatched) painter.fillRect(swatch.rect(), QBrush(Qt::black, Qt::BDiagPattern));
  painter.setPen(Qt::black);
  painter.drawRect(0, 0, size - 1, size - 1);
  return swatch;
}

}  // namespace

// The parts as the records of a one-level tree, so the main window's pie routines lay it
// out and draw it.
class AccountPie : public QWidget {
 public:
  explicit AccountPie(QWidget* parent) : QWidget(parent) {
    setMinimumSize(200, 200);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
  }

  void SetParts(const std::vector<AccountPart>& parts) {
    view_.Clear();
    hatched_.clear();
    view_.root = AllocNode();
    view_.root->name = kRootName;
    view_.shown = view_.root;
    for (const AccountPart& part : parts) {
      if (part.bytes == 0) continue;
      DirNode* record = AllocNode();
      record->name = AccountPartName(part.kind);
      record->treeBytes = part.bytes;
      AppendChild(*view_.root, *record);
      view_.root->treeBytes = AddBytes(view_.root->treeBytes, part.bytes);
      ++view_.root->entryCount;
      if (Hatched(part.certainty)) hatched_.push_back(record);
    }
    if (view_.root->entryCount > 0) ++view_.root->entryCount;
    BuildOrder(view_, false);
    update();
  }

  // The colour of the part's slice as the pie draws it; white for a part that gets none.
  Rgb ColourOf(AccountPartKind kind) const {
    if (view_.shown == nullptr || view_.shown->entryCount == 0) return kWhite;
    const QFontMetrics metrics(font());
    const PiePlan plan = PlanPie(view_, {0, 0, width(), height()}, metrics.averageCharWidth(), metrics.height(), labels_);
    const std::string name = AccountPartName(kind);
    for (const PieSlice& slice : plan.slices)
      if (view_.shown->order[static_cast<std::size_t>(slice.position)]->name == name) return slice.fill;
    return kWhite;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (view_.shown == nullptr || view_.shown->entryCount == 0) return;
    QPainter painter(this);
    QPainterCanvas canvas(painter);
    const PieArea area{0, 0, width(), height()};
    plan_ = PlanPieOn(canvas, view_, area, labels_);
    PieGeometry geometry;
    DrawPie(canvas, nullptr, area, false, view_, labels_, geometry);
    painter.setPen(Qt::NoPen);  // the slices' outlines stay as drawn
    painter.setBrush(QBrush(Qt::black, Qt::BDiagPattern));
    const QRect box(plan_.box.left, plan_.box.top, plan_.box.right - plan_.box.left, plan_.box.bottom - plan_.box.top);
    for (const PieSlice& slice : plan_.slices) {
      const DirNode* record = view_.shown->order[static_cast<std::size_t>(slice.position)];
      if (std::find(hatched_.begin(), hatched_.end(), record) == hatched_.end()) continue;
      const auto sixteenths = [](double radians) { return static_cast<int>(radians * 180 / std::numbers::pi * 16); };
      painter.drawPie(box, sixteenths(slice.startAngle), sixteenths(slice.endAngle - slice.startAngle));
    }
  }

 private:
  UsageView view_;
  std::vector<const DirNode*> hatched_;
  LabelSettings labels_;
  PiePlan plan_;
};

DriveAccountWindow::DriveAccountWindow(std::string mountPoint, std::optional<ScanTotals> totals,
                                       const QFont& chartFont, QWidget* parent)
    : QDialog(parent), mountPoint_(std::move(mountPoint)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QStringLiteral("Sorvane: Drive Accounting"));
  setSizeGripEnabled(true);

  heading_ = new QLabel(this);
  heading_->setWordWrap(true);
  heading_->setTextFormat(Qt::PlainText);
  pie_ = new AccountPie(this);
  pie_->setFont(chartFont);
  list_ = new QTreeWidget(this);
  list_->setColumnCount(3);
  list_->setHeaderLabels({QStringLiteral("Part"), QStringLiteral("Size"), QStringLiteral("Figure")});
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  list_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  list_->setAccessibleName(QStringLiteral("Parts of the drive"));
  list_->setMinimumWidth(420);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* body = new QHBoxLayout;
  body->addWidget(pie_, 2);
  body->addWidget(list_, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_);
  layout->addLayout(body, 1);
  layout->addWidget(buttons);
  resize(820, 420);

  heading_->setText(totals ? QStringLiteral("Looking at %1 beside its scan...").arg(Utf8(mountPoint_))
                           : QStringLiteral("Scanning %1...").arg(Utf8(mountPoint_)));
  runner_ = std::make_unique<JobRunner<AccountJob>>(control_, &RunAccountJob,
                                                    [this](std::unique_ptr<AccountJob> job) { Show(std::move(job)); });
  auto job = std::make_unique<AccountJob>();
  job->mountPoint = mountPoint_;
  job->totals = totals;
  runner_->Start(std::move(job));
}

DriveAccountWindow::~DriveAccountWindow() { control_.Cancel(); }

void DriveAccountWindow::Show(std::unique_ptr<AccountJob> job) {
  if (!job->account) {
    heading_->setText(QStringLiteral("The drive at %1 could not be measured.").arg(Utf8(mountPoint_)));
    return;
  }
  account_ = std::move(job->account);
  const DriveAccount& account = *account_;
  QString heading = QStringLiteral("%1 holds %2; df counts %3 as used.")
                        .arg(Utf8(mountPoint_), Bytes(account.driveBytes), Bytes(account.usedBytes));
  if (account.overcountBytes)
    heading += QStringLiteral(" The scan counts %1 more than the file system uses.").arg(Bytes(*account.overcountBytes));
  heading_->setText(heading);
  pie_->SetParts(account.parts);

  list_->clear();
  const int swatch = fontMetrics().height() - 2;
  for (const AccountPart& part : account.parts) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, QString::fromLatin1(AccountPartName(part.kind)));
    item->setIcon(0, QIcon(Swatch(pie_->ColourOf(part.kind), Hatched(part.certainty), swatch)));
    item->setText(1, Bytes(part.bytes));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(2, QString::fromLatin1(CertaintyName(part.certainty)));
    item->setToolTip(0, Utf8(part.how));
    item->setData(0, Qt::AccessibleDescriptionRole, Utf8(part.how));
    auto* how = new QTreeWidgetItem(item);
    how->setText(0, Utf8(part.how));
    how->setFirstColumnSpanned(true);
    if (part.kind == AccountPartKind::DeletedButOpen && job->facts) {
      for (const DeletedOpenFile& file : job->facts->deleted.largest) {
        auto* holder = new QTreeWidgetItem(item);
        holder->setText(0, QStringLiteral("%1 (%2, process %3)")
                               .arg(Utf8(file.path), Utf8(file.command), QString::number(file.pid)));
        holder->setText(1, Bytes(file.bytes));
        holder->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
      }
    }
    if (part.kind == AccountPartKind::HiddenUnderMounts && job->facts) {
      for (const CoveredFolder& folder : job->facts->hidden.folders) {
        auto* cover = new QTreeWidgetItem(item);
        cover->setText(0, QStringLiteral("under %1").arg(Utf8(folder.mountPoint)));
        if (job->facts->hidden.seen) {
          cover->setText(1, Bytes(folder.bytes));
          cover->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
      }
    }
    // The parts that are not what they seem open by themselves.
    item->setExpanded(part.certainty != Certainty::Exact && part.bytes > 0);
  }
}

}  // namespace sorvane
