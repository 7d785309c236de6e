#pragma once
// "Sorvane: File Types": the files below the directory on display by type, as a pie and a
// legend drawn by the main window's routines. Choosing a type lists its largest files.
// Modeless; the main window keeps at most one and tells it when its display changes.
//
// The totals come from the scan that counted the directory on display. After a move into
// a folder that no scan started from, there are none until a refresh of it lands: the
// window says it is counting and asks for that refresh unless one runs already.

#include <QDialog>
#include <QFont>
#include <functional>
#include <memory>
#include <string>

#include "chart/pie_chart.h"
#include "chart/types_view.h"
#include "shell/main_layout.h"

class QLabel;

namespace sorvane {

class LegendModel;
class LegendView;
class MainController;
class TypesPieArea;
struct Settings;

class FileTypesWindow : public QDialog {
 public:
  FileTypesWindow(MainController& controller, const Settings& settings, const QFont& chartFont,
                  const LayoutMetrics& metrics, QWidget* owner);
  ~FileTypesWindow() override;

  // Shows the types below the directory on display again, or that they are being counted.
  void Refill();
  // No totals for the directory on display yet.
  bool Counting() const { return counting_; }
  void SetChartFont(const QFont& font, const LayoutMetrics& metrics);

  const TypesView& Types() const { return types_; }
  LegendModel* LegendCodes() const { return legend_.get(); }
  LegendView* List() const { return list_; }
  TypesPieArea* Pie() const { return pie_; }
  QLabel* Summary() const { return summary_; }

  // A type was chosen (a click or Enter on its slice or legend item): its extension,
  // empty for files without one.
  std::function<void(const std::string& extension)> chosen;

 private:
  // Runs from the event loop: asks for the refresh that counts the types, unless a scan
  // that will land on the display is on its way.
  void CheckCounting();
  void Choose(int position);

  MainController& controller_;
  const Settings& settings_;
  TypesView types_;
  std::unique_ptr<LegendModel> legend_;
  LegendView* list_ = nullptr;
  TypesPieArea* pie_ = nullptr;
  QLabel* summary_ = nullptr;
  bool counting_ = false;
  bool checkQueued_ = false;
  // The place the last refreshes were asked for, and how many: a place whose refresh never
  // brings totals (it ran out of memory) is not asked for without end.
  std::string askedPlace_;
  int asks_ = 0;
};

// The types' pie; a click on a slice chooses its type, a hover tells its files and share.
class TypesPieArea : public QWidget {
 public:
  TypesPieArea(const TypesView& types, const Settings& settings, LegendModel& legend, QWidget* parent);
  void SetChartFont(const QFont& font) { chartFont_ = font; }
  // The next paint refills the legend from the pie it draws.
  void RequestLegendFill() { fillLegend_ = true; }
  const PieGeometry& Geometry() const { return geometry_; }
  // The order-index position under a point of the widget, or -1.
  int PositionAt(QPoint p) const;

  std::function<void(int position)> clicked;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  const TypesView& types_;
  const Settings& settings_;
  LegendModel& legend_;
  QFont chartFont_;
  PieGeometry geometry_;
  bool fillLegend_ = false;
};

}  // namespace sorvane
