/*
 * Shows the file types below the directory on display as a pie and a legend list that share one
 * LegendModel. Refill reads the type totals from the controller's files, fills a TypesView and
 * asks the pie to refill the legend on its next paint. When there are no totals yet, it shows a
 * counting message and queues CheckCounting. That check asks the controller for a refresh, at most
 * twice per place. A click on a slice, or a choice in the legend, maps the position to its type
 * row and passes the row's extension to chosen.
 */
#include "shell/file_types_window.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <cstdlib>
#include <new>

#include "chart/display_text.h"
#include "chart/legend_sink.h"
#include "chart/pie_hit_test.h"
#include "chart/qpainter_canvas_qt.h"
#include "chart/status_lines.h"
#include "chart/type_text.h"
#include "settings/settings_records.h"
#include "shell/legend_list.h"
#include "usage/control/main_controller.h"

namespace sorvane {
namespace {

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The legend of the types: a type's tool tip and accessible text tell its files and share.
class TypesLegendModel : public LegendModel {
 public:
  TypesLegendModel(const TypesView& types, const Settings& settings) : types_(types), settings_(settings) {}

  // Rows map to codes, codes to order positions, and positions to type rows. The accessible text
  // joins the tool tip's lines with commas: "a\nb\nc" becomes "a, b, c". A code without a row
  // gives an empty value, and other roles fall through to the base model.
  QVariant data(const QModelIndex& index, int role) const override {
    if (index.isValid() && index.row() < rowCount() &&
        (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole || role == Qt::AccessibleTextRole)) {
      const TypeRow* row = types_.RowAt(CodePosition(CodeAt(index.row())));
      if (row == nullptr) return {};
      const QString tip = Utf8(TypeToolTip(*row, types_.Total().bytes, settings_.labels.spaceLabel));
      if (role != Qt::AccessibleTextRole) return tip;
      return tip.section(QLatin1Char('\n'), 0, 0) + QStringLiteral(", ") +
             tip.section(QLatin1Char('\n'), 1).replace(QLatin1Char('\n'), QStringLiteral(", "));
    }
    return LegendModel::data(index, role);
  }

 private:
  const TypesView& types_;
  const Settings& settings_;
};

}  // namespace

TypesPieArea::TypesPieArea(const TypesView& types, const Settings& settings, LegendModel& legend, QWidget* parent)
    : QWidget(parent), types_(types), settings_(settings), legend_(legend) {
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setMinimumSize(200, 200);
  setAccessibleName(QStringLiteral("Pie of the file types"));
}

// An empty view clears the geometry, so hit tests find nothing. A pending legend fill clears the
// legend instead of leaving stale items. DrawPie writes the geometry and, only when a fill was
// requested, the legend items.
void TypesPieArea::paintEvent(QPaintEvent*) {
  const UsageView& view = types_.View();
  if (view.shown == nullptr || view.shown->entryCount == 0) {
    geometry_ = {};
    if (fillLegend_) legend_.Clear();
    fillLegend_ = false;
    return;
  }
  QPainter painter(this);
  painter.setFont(chartFont_);
  QPainterCanvas canvas(painter);
  DrawPie(canvas, fillLegend_ ? &legend_ : nullptr, PieArea{0, 0, width(), height()}, false, view, settings_.labels,
          geometry_);
  fillLegend_ = false;
}

// A quick test against the pie's bounding square runs before the angle hit test. Positions at or
// past entryCount are reported as -1 too.
int TypesPieArea::PositionAt(QPoint p) const {
  const PieGeometry& g = geometry_;
  const UsageView& view = types_.View();
  if (view.shown == nullptr || g.radius <= 0 || std::abs(p.x() - g.centreX) >= g.radius ||
      std::abs(p.y() - g.centreY) >= g.radius)
    return -1;
  const int position = HitTestPie(p.x(), p.y(), g.centreX, g.centreY, g.radius, view);
  return position >= 0 && static_cast<std::uint32_t>(position) < view.shown->entryCount ? position : -1;
}

void TypesPieArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Only the left button chooses, and only when a handler is set.
  if (const int position = PositionAt(event->position().toPoint()); position >= 0 && clicked) clicked(position);
}

// Tool tips are handled here and the event counts as used. Outside any slice, a visible tip is
// hidden.
bool TypesPieArea::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const TypeRow* row = types_.RowAt(PositionAt(help->pos())))
      QToolTip::showText(help->globalPos(), Utf8(TypeToolTip(*row, types_.Total().bytes, settings_.labels.spaceLabel)),
                         this);
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(event);
}

// legend_ is built with a reference to types_, which is declared before it and so already
// constructed.
FileTypesWindow::FileTypesWindow(MainController& controller, const Settings& settings, const QFont& chartFont,
                                 const LayoutMetrics& metrics, QWidget* owner)
    : QDialog(owner),
      controller_(controller),
      settings_(settings),
      legend_(std::make_unique<TypesLegendModel>(types_, settings)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QStringLiteral("Sorvane: File Types"));
  setSizeGripEnabled(true);

  summary_ = new QLabel(this);
  summary_->setTextFormat(Qt::PlainText);
  summary_->setWordWrap(true);
  pie_ = new TypesPieArea(types_, settings_, *legend_, this);
  pie_->clicked = [this](int position) { Choose(position); };
  list_ = new LegendView(this, [this](std::int32_t code) { Choose(CodePosition(code)); });
  // The types window never scans, so the context's scanning check always answers false.
  const LegendContext context{&types_.View(), &settings_.labels, [] { return false; }, true};
  legend_->SetContext(context);
  list_->setItemDelegate(new LegendDelegate(context, list_));
  list_->setModel(legend_.get());
  list_->setFocusPolicy(Qt::StrongFocus);
  list_->SetItemsFillWidth(true);  // each type's size sits at the list's right edge
  list_->setAccessibleName(QStringLiteral("File types"));
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto* body = new QHBoxLayout;
  body->addWidget(pie_, 3);
  body->addWidget(list_, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addLayout(body, 1);
  layout->addLayout(bottom);
  resize(680, 420);

  // Fonts and item sizes are set before the first Refill, which measures item widths with the
  // list's font.
  SetChartFont(chartFont, metrics);
  list_->setFocus();
  Refill();
}

FileTypesWindow::~FileTypesWindow() = default;

void FileTypesWindow::SetChartFont(const QFont& font, const LayoutMetrics& metrics) {
  // The font is set first because the minimum width below is measured with the list's new font
  // metrics.
  list_->setFont(font);
  list_->SetItemSize(metrics.lineHeight, LegendExtent(metrics));
  list_->SetMinimumItemWidth(FilesItemWidth(types_.View(), settings_.labels, list_->fontMetrics()));
  pie_->SetChartFont(font);
  pie_->update();
}

void FileTypesWindow::Refill() {
  const MainState& state = controller_.State();
  const LabelSettings& labels = settings_.labels;
  const UsageView& view = state.view;
  const QString path = Utf8(DisplayText(ShownText(DisplayPath(state.shownDrive, state.shownPath), labels)));
  const TypeTotals* totals = view.shown != nullptr ? controller_.Files().TypesOf(*view.shown) : nullptr;
  // With no totals there are two cases. Nothing on display gives a plain message. A shown
  // directory without totals means counting, and one check is queued.
  if (totals == nullptr) {
    types_.Clear();
    legend_->Clear();
    pie_->RequestLegendFill();
    pie_->update();
    counting_ = view.shown != nullptr;
    summary_->setText(counting_ ? QStringLiteral("Counting the types of the files below %1...").arg(path)
                                : QStringLiteral("Nothing is on display yet."));
    pie_->setAccessibleDescription(summary_->text());
    // checkQueued_ keeps repeated Refills to a single pending check. The timer of zero runs it
    // once the current event is done.
    if (counting_ && !checkQueued_) {
      checkQueued_ = true;
      QTimer::singleShot(0, this, [this] { CheckCounting(); });
    }
    return;
  }
  counting_ = false;
  // Totals arrived, so the ask count starts over for any later place.
  asks_ = 0;
  try {
    // Filling may run out of memory. Then the legend is emptied, the summary shows the allocation
    // error and the pie is repainted.
    types_.Fill(*totals);
  } catch (const std::bad_alloc&) {
    legend_->Clear();
    summary_->setText(QString::fromUtf8(kAllocErrorText));
    pie_->update();
    return;
  }
  summary_->setText(types_.Rows().empty()
                        ? QStringLiteral("No files below %1.").arg(path)
                        : QStringLiteral("Below %1: ").arg(path) +
                              Utf8(TypesSummary(types_.Rows().size(), types_.Total(), labels.spaceLabel)));
  pie_->setAccessibleDescription(summary_->text());
  list_->SetMinimumItemWidth(FilesItemWidth(types_.View(), labels, list_->fontMetrics()));
  // The pie's next paint refills the legend from the slices it draws, so the legend order matches
  // the pie.
  pie_->RequestLegendFill();
  pie_->update();
}

// Does nothing unless still counting and something is shown. Totals found since then lead to a
// Refill.
void FileTypesWindow::CheckCounting() {
  checkQueued_ = false;
  if (!counting_) return;
  const MainState& state = controller_.State();
  if (state.view.shown == nullptr) return;
  if (controller_.Files().TypesOf(*state.view.shown) != nullptr) {
    Refill();
    return;
  }
  // A refresh or a rebuild lands on the display and refills this window.
  if (controller_.Refreshing() || controller_.Rebuilding() || controller_.DisplayReplaced()) return;
  // The NUL separates drive from place in the key. A new key resets the count.
  const std::string place = state.shownDrive + '\0' + state.shownPath;
  if (place != askedPlace_) {
    askedPlace_ = place;
    asks_ = 0;
  }
  // If each refresh lands without totals, the third check finds two asks and gives up with a
  // message instead of asking again.
  if (asks_ >= 2) {
    summary_->setText(QStringLiteral("The types of the files below %1 could not be counted.")
                          .arg(Utf8(DisplayText(ShownText(DisplayPath(state.shownDrive, state.shownPath),
                                                          settings_.labels)))));
    return;
  }
  ++asks_;
  controller_.RequestRefresh();
}

void FileTypesWindow::Choose(int position) {
  // An unknown position, or no handler, makes the choice do nothing.
  if (const TypeRow* row = types_.RowAt(position); row != nullptr && chosen) chosen(row->extension);
}

}  // namespace sorvane
