#pragma once
// The legend beside the pie: a list over legend codes (a model, so a directory of a million
// entries costs a vector of codes, not a million widgets), drawn from the shown directory
// when an item is painted.

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chart/legend_sink.h"
#include "chart/legend_text.h"
#include "usage/control/history_change.h"
#include "settings/settings_records.h"
#include "shell/second_click.h"
#include "usage/tree/dir_node.h"

namespace sorvane {

// What an item needs to find its text: the view it describes, the labels, whether a
// rebuild is replacing that view's entries right now, and whether the list is the Files
// window's (bare file names, and "No Files" for a directory without any).
struct LegendContext {
  const UsageView* view = nullptr;
  const LabelSettings* labels = nullptr;
  std::function<bool()> rebuilding;
  bool files = false;
};

// The changes of the shown directory's entries since an earlier scan, or null.
using ChangesSource = std::function<const DirChanges*()>;

// The items answer the display, tool-tip and accessible-text roles from the context's view,
// so a screen reader reads the legend and a hover tells an entry's size.
class LegendModel : public QAbstractListModel, public LegendSink {
 public:
  using QAbstractListModel::QAbstractListModel;
  void SetContext(LegendContext context) { context_ = std::move(context); }
  void SetChanges(ChangesSource changes) { changes_ = std::move(changes); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  std::int32_t CodeAt(int row) const { return codes_[static_cast<std::size_t>(row)]; }

  void Clear() override;
  void SuspendRedraw() override;
  void ResumeRedraw() override;
  void Append(std::int32_t code) override;

 private:
  // The entry's tool tip with its change since the earlier scan.
  std::optional<std::string> TipWithChange(std::int32_t code) const;

  std::vector<std::int32_t> codes_;
  LegendContext context_;
  ChangesSource changes_;
  bool suspended_ = false;
  bool resetting_ = false;
};



class LegendDelegate : public QStyledItemDelegate {
 public:
  LegendDelegate(LegendContext context, QObject* parent) : QStyledItemDelegate(parent), context_(std::move(context)) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void SetItemSize(int lineHeight, int extent) {
    lineHeight_ = lineHeight;
    extent_ = extent;
  }
  QSize ItemSize() const { return QSize(extent_, lineHeight_); }
  void SetChanges(ChangesSource changes) { changes_ = std::move(changes); }

 private:
  // Draws a file's size right-aligned in nameRect; returns the room left for the name.
  QRect DrawFileSize(QPainter& painter, std::int32_t code, const QRect& nameRect) const;
  // The change since an earlier scan, right-aligned in the item: "▲ 1.2 GB", "new".
  void PaintChangeMark(QPainter* painter, const QRect& item, std::int32_t code, const QStyleOptionViewItem& option) const;

  LegendContext context_;
  ChangesSource changes_;
  int lineHeight_ = 16;
  int extent_ = 100;
};

// The list widget. Arrow keys, Page Up/Down, Home and End only move the selection, which
// marked reports; a click, Enter or Space chooses the item, which chosen reports. A
// double-click chooses once: its second click lands on whatever the first one showed.
class LegendView : public QListView {
 public:
  LegendView(QWidget* parent, std::function<void(std::int32_t)> chosen = {});
  void SetItemSize(int lineHeight, int extent);
  // Items at least as wide as the list, so that what is drawn at their right edge (the
  // Files window's sizes) stays in sight; wider ones keep the horizontal scroll bar.
  void SetItemsFillWidth(bool fill);
  // Items at least this wide (the widest file name with its size); on a list whose items
  // fill its width, this replaces the extent.
  void SetMinimumItemWidth(int width);

  // The code of the selected item, or none (kNoMark) after the list was refilled.
  std::function<void(std::int32_t)> marked;
  // A context menu asked for on an item (right click, the Menu key, Shift+F10), at a
  // global position.
  std::function<void(std::int32_t, QPoint)> contextMenu;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Choose(const QModelIndex& index);
  void ApplyItemSize();

  std::function<void(std::int32_t)> chosen_;
  SecondClickFilter clicks_;
  int lineHeight_ = 16;
  int extent_ = 100;
  int minimumWidth_ = 0;
  bool fillWidth_ = false;
  bool fitQueued_ = false;
};

// The width a Files window item needs to show the longest names of the view whole, with
// their sizes beside them, in metrics' font.
int FilesItemWidth(const UsageView& view, const LabelSettings& labels, const QFontMetrics& metrics);

// No item is selected (navigation codes are negative, so this must lie outside them).
inline constexpr std::int32_t kNoMark = INT32_MIN;

}  // namespace sorvane
