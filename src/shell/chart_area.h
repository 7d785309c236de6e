#pragma once
// The main window's client area: the drive box and the legend stand on it, and it paints
// the pie and the three status lines and takes the clicks on the pie.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "chart/pie_chart.h"
#include "shell/main_layout.h"
#include "shell/second_click.h"

namespace sorvane {

class DriveBoxWidget;
class LegendModel;
class MainController;
struct DirChanges;
struct Settings;

struct ChartAreaContext {
  MainController* controller = nullptr;
  const Settings* settings = nullptr;
  LegendModel* legend = nullptr;
  const DriveBoxWidget* driveBox = nullptr;
  // The changes of the shown directory's entries since an earlier scan, or null.
  std::function<const DirChanges*()> changes;
};

// The tree-size line's tool tip: the directories the scan could not read and the entries
// it left out; empty when there were none.
QString TreeSizeToolTip(std::uint64_t unreadable, std::uint64_t excluded);

class ChartArea : public QWidget {
  // A class name of its own: the accessibility factory recognises the area by it.
  Q_OBJECT

 public:
  ChartArea(ChartAreaContext context, QWidget* parent);

  const ChartAreaContext& Context() const { return context_; }
  const MainLayout& Layout() const { return layout_; }
  const QFont& ChartFont() const { return chartFont_; }
  // The tree-size line's tool tip: the unreadable directories below the shown one (the
  // first ten by path), the excluded entries and the exclusions in force.
  QString TreeSizeLineToolTip() const;

  void SetChartFont(const QFont& font) { chartFont_ = font; }
  void SetDriveBox(const DriveBoxWidget* box) { context_.driveBox = box; }
  void SetLayout(const MainLayout& layout) { layout_ = layout; }
  // The next paint refills the legend from the pie it draws; the mark goes with the old one.
  void RequestLegendFill() {
    fillLegend_ = true;
    markedPosition_ = -1;
  }
  // Outlines the slice of this order-index position (none when negative).
  void MarkPosition(int position);
  int MarkedPosition() const { return markedPosition_; }
  // What the pie's place says when there is no tree to draw and the user should know why
  // (a stopped first scan), else empty.
  QString Notice() const;
  // Radius and centre of the last pie drawn (all 0 before the first).
  const PieGeometry& Geometry() const { return geometry_; }

  std::function<void(QSize)> resized;
  // A context menu asked for on a slice: its order-index position, at a global position.
  std::function<void(int, QPoint)> contextMenu;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  const DirChanges* Changes() const { return context_.changes ? context_.changes() : nullptr; }

  ChartAreaContext context_;
  QFont chartFont_;
  MainLayout layout_;
  PieGeometry geometry_;
  bool fillLegend_ = false;
  int markedPosition_ = -1;
  SecondClickFilter clicks_;
  bool painting_ = false;
};

}  // namespace sorvane
