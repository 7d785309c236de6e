#include "shell/chart_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "chart/pie_chart.h"
#include "chart/pie_hit_test.h"
#include "shell/chart_area.h"
#include "shell/chart_area_reading.h"
#include "shell/legend_list.h"
#include "usage/control/main_controller.h"

namespace sorvane {
namespace {

QString ToQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }


class ChartAreaAccessible;
ChartAreaAccessible* Owner(ChartArea* chart);

// The chart area's own interface: its widgets (drive box, legend), then the pie node and
// the three status lines. It owns the interfaces of the painted nodes and deletes them with itself.
class ChartAreaAccessible : public QAccessibleWidget {
 public:
  explicit ChartAreaAccessible(ChartArea* chart);
  ~ChartAreaAccessible() override;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

  QAccessibleInterface* Pie() const;
  QAccessibleInterface* Line(int line) const;
  int SliceCount() const;
  QAccessibleInterface* Slice(int index) const;
  int IndexOfSlice(const QAccessibleInterface* slice) const;
  // The slice of the entry at this order-index position; null when it has none.
  QAccessibleInterface* SliceOf(int position) const;

  // The legend was refilled: the slices' interfaces go. While a screen reader listens the
  // new ones are made and announced at once, else when first asked for.
  void ReplaceSlices();
  // Announces the names and descriptions that changed since the last call.
  void AnnounceChanges();

 private:
  ChartArea* Chart() const { return static_cast<ChartArea*>(widget()); }
  void ReadSlices() const;

  mutable QAccessible::Id pie_ = 0;
  mutable std::array<QAccessible::Id, kStatusLineCount> lines_{};
  // The drawn slices' positions as the legend lists them, read when first asked for.
  mutable bool slicesRead_ = false;
  mutable std::vector<int> positions_;
  mutable std::vector<QAccessible::Id> slices_;  // 0 until that slice is asked for
  // Pie name, the lines' names, the tree-size line's description, as last announced.
  std::array<QString, kStatusLineCount + 2> announced_;
  // A child of the area that receives the legend's signals while this interface lives;
  // its presence tells that someone has read the area, and so wants to hear of changes.
  QPointer<QObject> legendWatch_;
};

// A node painted on the area. It keeps no pointer that could dangle: Qt's cache may hand it
// out after the area is gone, and it then reports itself invalid.
class PaintedNode : public QAccessibleInterface {
 public:
  explicit PaintedNode(ChartArea* chart) : chart_(chart) {}

  bool isValid() const override { return !chart_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return chart_ ? chart_->window()->windowHandle() : nullptr; }
  void setText(QAccessible::Text, const QString&) override {}

 protected:
  QPointer<ChartArea> chart_;
};

class SliceAccessible : public PaintedNode, public QAccessibleActionInterface {
 public:
  SliceAccessible(ChartArea* chart, int position) : PaintedNode(chart), position_(position) {}

  QAccessibleInterface* parent() const override {
    ChartAreaAccessible* owner = Owner(chart_);
    return owner != nullptr ? owner->Pie() : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::ListItem; }

  // The legend item's accessible text: name, size, share, subdirectories.
  QString text(QAccessible::Text type) const override {
    if (!chart_ || type != QAccessible::Name) return {};
    const LegendModel& legend = *chart_->Context().legend;
    const int row = LegendRow(legend, position_);
    return row < 0 ? QString() : legend.data(legend.index(row), Qt::AccessibleTextRole).toString();
  }
  QRect rect() const override { return chart_ ? OnScreen(*chart_, SliceRect(*chart_, position_)) : QRect(); }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.selectable = true;
    if (!chart_) return state;
    state.selected = chart_->MarkedPosition() == position_;
    state.invisible = !chart_->isVisible() || SliceRect(*chart_, position_).isEmpty();
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  void doAction(const QString& action) override {
    if (!chart_) return;
    const QPointer<ChartArea> chart = chart_;
    const int position = position_;
    // Pressing replaces the display and with it this interface, and a menu runs a loop of
    // its own: both wait until the caller has its answer.
    if (action == pressAction()) {
      QMetaObject::invokeMethod(chart, [chart, position] { if (chart) PressSlice(*chart, position); },
                                Qt::QueuedConnection);
    } else if (action == showMenuAction()) {
      QMetaObject::invokeMethod(
          chart,
          [chart, position] {
            if (!chart || !chart->contextMenu) return;
            const QRect box = SliceRect(*chart, position);
            if (!box.isEmpty()) chart->contextMenu(position, chart->mapToGlobal(box.center()));
          },
          Qt::QueuedConnection);
    }
  }

 private:
  int position_;
};

class PieAccessible : public PaintedNode {
 public:
  using PaintedNode::PaintedNode;

  QAccessibleInterface* parent() const override { return chart_ ? QAccessible::queryAccessibleInterface(chart_) : nullptr; }
  int childCount() const override {
    ChartAreaAccessible* owner = Owner(chart_);
    return owner != nullptr ? owner->SliceCount() : 0;
  }
  QAccessibleInterface* child(int index) const override {
    ChartAreaAccessible* owner = Owner(chart_);
    return owner != nullptr ? owner->Slice(index) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    ChartAreaAccessible* owner = Owner(chart_);
    return owner != nullptr ? owner->IndexOfSlice(child) : -1;
  }
  // The slice a click at that point would choose.
  QAccessibleInterface* childAt(int x, int y) const override {
    ChartAreaAccessible* owner = Owner(chart_);
    if (owner == nullptr) return nullptr;
    const QPoint p = chart_->mapFromGlobal(QPoint(x, y));
    const PieGeometry& pie = chart_->Geometry();
    return owner->SliceOf(HitTestPie(p.x(), p.y(), pie.centreX, pie.centreY, pie.radius, chart_->Context().controller->View()));
  }
  QAccessible::Role role() const override { return QAccessible::Chart; }
  QString text(QAccessible::Text type) const override {
    return chart_ && type == QAccessible::Name ? PieName(*chart_) : QString();
  }
  QRect rect() const override {
    if (!chart_) return {};
    const PieGeometry& pie = chart_->Geometry();
    if (pie.radius <= 0 || chart_->Context().controller->View().shown == nullptr) return {};
    return OnScreen(*chart_, QRect(pie.centreX - pie.radius, pie.centreY - pie.radius, 2 * pie.radius, 2 * pie.radius));
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = !chart_ || !chart_->isVisible() || rect().isEmpty();
    return state;
  }
};

class StatusLineAccessible : public PaintedNode {
 public:
  StatusLineAccessible(ChartArea* chart, int line) : PaintedNode(chart), line_(line) {}

  QAccessibleInterface* parent() const override { return chart_ ? QAccessible::queryAccessibleInterface(chart_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  // The name is the line; the description its tool tip (only the tree-size line has one).
  QString text(QAccessible::Text type) const override {
    if (!chart_) return {};
    if (type == QAccessible::Name) return ToQString(StatusLineText(*chart_, line_).value_or(std::string()));
    if (type == QAccessible::Description && line_ == kTreeSizeLine && StatusLineText(*chart_, line_))
      return chart_->TreeSizeLineToolTip();
    return {};
  }
  QRect rect() const override {
    if (!chart_) return {};
    const std::optional<std::string> line = StatusLineText(*chart_, line_);
    if (!line) return {};
    // Measured as the paint measures: the chart font on the area.
    const QFontMetrics metrics(chart_->ChartFont(), chart_);
    const int height = metrics.height() + std::max(0, metrics.leading());
    return OnScreen(*chart_, QRect(5, StatusLineY(*chart_, line_), metrics.horizontalAdvance(ToQString(*line)), height));
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.readOnly = true;
    state.invisible = !chart_ || !chart_->isVisible() || !StatusLineText(*chart_, line_);
    return state;
  }

 private:
  int line_;
};

constexpr const char* kLegendWatchName = "sorvane-accessible-legend-watch";

ChartAreaAccessible* Owner(ChartArea* chart) {
  return chart != nullptr ? dynamic_cast<ChartAreaAccessible*>(QAccessible::queryAccessibleInterface(chart)) : nullptr;
}

// The area's interface if anyone has asked for it: nothing is made just to announce a
// change no one has read the area before.
ChartAreaAccessible* ExistingOwner(ChartArea& chart) {
  return chart.findChild<QObject*>(QLatin1String(kLegendWatchName), Qt::FindDirectChildrenOnly) != nullptr
             ? Owner(&chart)
             : nullptr;
}

ChartAreaAccessible::ChartAreaAccessible(ChartArea* chart)
    : QAccessibleWidget(chart, QAccessible::Client), legendWatch_(new QObject(chart)) {
  legendWatch_->setObjectName(QLatin1String(kLegendWatchName));
  if (LegendModel* legend = chart->Context().legend) {
    const auto replace = [this] { ReplaceSlices(); };
    QObject::connect(legend, &QAbstractItemModel::modelReset, legendWatch_, replace);
    QObject::connect(legend, &QAbstractItemModel::rowsInserted, legendWatch_, replace);
    QObject::connect(legend, &QAbstractItemModel::rowsRemoved, legendWatch_, replace);
  }
}

ChartAreaAccessible::~ChartAreaAccessible() {
  delete legendWatch_.data();
  // While the application closes, Qt's cache deletes every interface left in it itself.
  if (QCoreApplication::closingDown()) return;
  for (QAccessible::Id id : slices_)
    if (id != 0) QAccessible::deleteAccessibleInterface(id);
  for (QAccessible::Id id : lines_)
    if (id != 0) QAccessible::deleteAccessibleInterface(id);
  if (pie_ != 0) QAccessible::deleteAccessibleInterface(pie_);
}

int ChartAreaAccessible::childCount() const { return QAccessibleWidget::childCount() + 1 + kStatusLineCount; }

QAccessibleInterface* ChartAreaAccessible::child(int index) const {
  const int widgets = QAccessibleWidget::childCount();
  if (index < 0) return nullptr;
  if (index < widgets) return QAccessibleWidget::child(index);
  if (index == widgets) return Pie();
  if (index <= widgets + kStatusLineCount) return Line(index - widgets - 1);
  return nullptr;
}

int ChartAreaAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr) return -1;
  const int widgets = QAccessibleWidget::childCount();
  if (pie_ != 0 && QAccessible::accessibleInterface(pie_) == child) return widgets;
  for (int line = 0; line < kStatusLineCount; ++line)
    if (lines_[line] != 0 && QAccessible::accessibleInterface(lines_[line]) == child) return widgets + 1 + line;
  return QAccessibleWidget::indexOfChild(child);
}

QAccessibleInterface* ChartAreaAccessible::childAt(int x, int y) const {
  // The widgets come first: the legend lies over the area, not beside it.
  for (int i = 0; i < childCount(); ++i) {
    QAccessibleInterface* node = child(i);
    if (node != nullptr && node->isValid() && !node->state().invisible && node->rect().contains(x, y)) return node;
  }
  return nullptr;
}

QAccessibleInterface* ChartAreaAccessible::Pie() const {
  if (pie_ == 0) pie_ = QAccessible::registerAccessibleInterface(new PieAccessible(Chart()));
  return QAccessible::accessibleInterface(pie_);
}

QAccessibleInterface* ChartAreaAccessible::Line(int line) const {
  QAccessible::Id& id = lines_[static_cast<std::size_t>(line)];
  if (id == 0) id = QAccessible::registerAccessibleInterface(new StatusLineAccessible(Chart(), line));
  return QAccessible::accessibleInterface(id);
}

void ChartAreaAccessible::ReadSlices() const {
  if (slicesRead_) return;
  slicesRead_ = true;
  positions_ = Chart()->Context().legend != nullptr ? DrawnPositions(*Chart()->Context().legend) : std::vector<int>();
  slices_.assign(positions_.size(), 0);
}

int ChartAreaAccessible::SliceCount() const {
  ReadSlices();
  return static_cast<int>(positions_.size());
}

QAccessibleInterface* ChartAreaAccessible::Slice(int index) const {
  ReadSlices();
  if (index < 0 || static_cast<std::size_t>(index) >= positions_.size()) return nullptr;
  QAccessible::Id& id = slices_[static_cast<std::size_t>(index)];
  if (id == 0) id = QAccessible::registerAccessibleInterface(new SliceAccessible(Chart(), positions_[static_cast<std::size_t>(index)]));
  return QAccessible::accessibleInterface(id);
}

int ChartAreaAccessible::IndexOfSlice(const QAccessibleInterface* slice) const {
  ReadSlices();
  for (std::size_t i = 0; i < slices_.size(); ++i)
    if (slices_[i] != 0 && QAccessible::accessibleInterface(slices_[i]) == slice) return static_cast<int>(i);
  return -1;
}

QAccessibleInterface* ChartAreaAccessible::SliceOf(int position) const {
  ReadSlices();
  for (std::size_t i = 0; i < positions_.size(); ++i)
    if (positions_[i] == position) return Slice(static_cast<int>(i));
  return nullptr;
}

void ChartAreaAccessible::ReplaceSlices() {
  const bool active = QAccessible::isActive();
  for (QAccessible::Id id : slices_) {
    if (id == 0) continue;
    // AT-SPI hears these as the pie's children-changed, one child at a time.
    if (active) {
      QAccessibleEvent gone(QAccessible::accessibleInterface(id), QAccessible::ObjectDestroyed);
      QAccessible::updateAccessibility(&gone);
    }
    QAccessible::deleteAccessibleInterface(id);
  }
  slices_.clear();
  positions_.clear();
  slicesRead_ = false;
  if (!active) return;
  QAccessibleInterface* pie = Pie();
  QAccessibleTableModelChangeEvent reset(pie, QAccessibleTableModelChangeEvent::ModelReset);
  QAccessible::updateAccessibility(&reset);
  for (int i = 0; i < SliceCount(); ++i) {
    QAccessibleEvent added(Slice(i), QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&added);
  }
}

void ChartAreaAccessible::AnnounceChanges() {
  const auto announce = [this](std::size_t slot, QAccessibleInterface* node, QAccessible::Text text,
                               QAccessible::Event event) {
    QString now = node->text(text);
    if (now == announced_[slot]) return;
    announced_[slot] = std::move(now);
    QAccessibleEvent changed(node, event);
    QAccessible::updateAccessibility(&changed);
  };
  announce(0, Pie(), QAccessible::Name, QAccessible::NameChanged);
  for (int line = 0; line < kStatusLineCount; ++line)
    announce(1 + static_cast<std::size_t>(line), Line(line), QAccessible::Name, QAccessible::NameChanged);
  announce(1 + kStatusLineCount, Line(kTreeSizeLine), QAccessible::Description, QAccessible::DescriptionChanged);
}

QAccessibleInterface* ChartAccessibleFactory(const QString& className, QObject* object) {
  if (className != QLatin1String(ChartArea::staticMetaObject.className())) return nullptr;
  auto* chart = qobject_cast<ChartArea*>(object);
  return chart != nullptr ? new ChartAreaAccessible(chart) : nullptr;
}

}  // namespace

void InstallChartAccessibility() { QAccessible::installFactory(ChartAccessibleFactory); }

void AnnounceChartSelection(ChartArea& chart, int from, int to) {
  if (!QAccessible::isActive()) return;
  ChartAreaAccessible* owner = ExistingOwner(chart);
  if (owner == nullptr) return;
  if (QAccessibleInterface* before = owner->SliceOf(from)) {
    QAccessibleEvent removed(before, QAccessible::SelectionRemove);
    QAccessible::updateAccessibility(&removed);
  }
  if (QAccessibleInterface* after = owner->SliceOf(to)) {
    QAccessibleEvent selected(after, QAccessible::Selection);
    QAccessible::updateAccessibility(&selected);
  }
}

void AnnounceChartChanges(ChartArea& chart) {
  if (!QAccessible::isActive()) return;
  if (ChartAreaAccessible* owner = ExistingOwner(chart)) owner->AnnounceChanges();
}

}  // namespace sorvane
