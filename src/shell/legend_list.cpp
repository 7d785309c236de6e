#include "shell/legend_list.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "chart/change_text.h"
#include "chart/palette.h"

#include <ctime>

namespace sorvane {

namespace {

// The name of a file item starts right of its swatch; its size ends this far from the
// item's right edge, at least this far from the name.
constexpr int kTextLeft = 22;
constexpr int kSizeRightPad = 3;
constexpr int kSizeGap = 8;
// Names measured for the width of the Files window's items: the longest in bytes, since
// measuring every name of a folder of 100,000 files would hold up the window.
constexpr std::size_t kNamesMeasured = 64;

QPalette::ColorGroup GroupOf(const QStyleOptionViewItem& option) {
  if (!(option.state & QStyle::State_Enabled)) return QPalette::Disabled;
  return option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
}

// Fills a selected item's rectangle with the highlight; returns the colour for its text.
QColor PaintSelection(QPainter& painter, const QStyleOptionViewItem& option) {
  const QPalette::ColorGroup group = GroupOf(option);
  if (!(option.state & QStyle::State_Selected)) return option.palette.color(group, QPalette::Text);
  painter.fillRect(option.rect, option.palette.color(group, QPalette::Highlight));
  return option.palette.color(group, QPalette::HighlightedText);
}

// A dotted frame just inside the item: drawn by hand, since some styles draw their focus
// rectangle only after a keyboard focus change, and a click gives the legend focus too.
void PaintFocusFrame(QPainter& painter, const QStyleOptionViewItem& option, const QColor& colour) {
  QPen pen(colour, 1, Qt::DotLine);
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(option.rect.adjusted(0, 0, -1, -1));
}

}  // namespace

int FilesItemWidth(const UsageView& view, const LabelSettings& labels, const QFontMetrics& metrics) {
  if (view.shown == nullptr || view.shown->order.empty()) return 0;
  std::vector<const DirNode*> longest(std::min(kNamesMeasured, view.shown->order.size()));
  std::partial_sort_copy(view.shown->order.begin(), view.shown->order.end(), longest.begin(), longest.end(),
                         [](const DirNode* a, const DirNode* b) { return a->name.size() > b->name.size(); });
  int widestName = 0;
  for (const DirNode* entry : longest) {
    const std::string& name = entry->name;
    widestName = std::max(widestName, metrics.horizontalAdvance(
                                          QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
  }
  // Largest first: the first file's size has the most digits.
  const std::optional<std::string> size = FilesLegendItemSize(0, view, labels);
  const int sizeWidth = size ? metrics.horizontalAdvance(QString::fromStdString(*size)) : 0;
  return kTextLeft + widestName + kSizeGap + sizeWidth + kSizeRightPad;
}

int LegendModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(codes_.size());
}

QVariant LegendModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const std::int32_t code = CodeAt(index.row());
  if (role == Qt::UserRole) return code;
  if (context_.view == nullptr || context_.labels == nullptr) return {};
  if (context_.rebuilding && context_.rebuilding()) return {};
  const UsageView& view = *context_.view;
  const auto toQString = [](const std::optional<std::string>& text) {
    return text ? QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())) : QString();
  };
  switch (role) {
    case Qt::DisplayRole:
      return toQString(context_.files ? FilesLegendItemText(code, view) : LegendItemText(code, view, *context_.labels));
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
      return toQString(TipWithChange(code));
    case Qt::AccessibleTextRole: {
      const QString text =
          toQString(context_.files ? FilesLegendItemText(code, view) : LegendItemText(code, view, *context_.labels));
      const QString tip = toQString(TipWithChange(code));
      return tip.isEmpty() ? text : text + QStringLiteral(", ") + tip.section(QLatin1Char('\n'), 1).replace(QLatin1Char('\n'), QStringLiteral(", "));
    }
    default:
      return {};
  }
}

std::optional<std::string> LegendModel::TipWithChange(std::int32_t code) const {
  std::optional<std::string> tip = EntryToolTip(CodePosition(code), *context_.view, *context_.labels, context_.files);
  const DirChanges* changes = changes_ && !context_.files ? changes_() : nullptr;
  if (tip)
    if (const std::optional<std::string> line = EntryChangeLine(CodePosition(code), *context_.view, changes, std::time(nullptr)))
      *tip += "\n" + *line;
  return tip;
}

void LegendModel::Clear() {
  if (suspended_) {
    codes_.clear();
    return;
  }
  beginResetModel();
  codes_.clear();
  endResetModel();
}

void LegendModel::SuspendRedraw() {
  if (suspended_) return;
  suspended_ = true;
  beginResetModel();
}

void LegendModel::ResumeRedraw() {
  if (!suspended_) return;
  suspended_ = false;
  endResetModel();
}

void LegendModel::Append(std::int32_t code) {
  if (suspended_) {
    codes_.push_back(code);
    return;
  }
  const int row = static_cast<int>(codes_.size());
  beginInsertRows(QModelIndex(), row, row);
  codes_.push_back(code);
  endInsertRows();
}

void LegendDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!index.isValid() || context_.view == nullptr || (context_.rebuilding && context_.rebuilding())) return;
  const std::int32_t code = index.data(Qt::UserRole).toInt();
  const std::optional<std::string> text = context_.files ? FilesLegendItemText(code, *context_.view)
                                                         : LegendItemText(code, *context_.view, *context_.labels);
  if (!text) return;
  const bool swatch = context_.files ? context_.view->shown->entryCount != 0
                                     : code != kRootItemCode && code != kParentItemCode;
  const QRect r = option.rect;
  painter->save();
  painter->setClipRect(r);
  // What Enter, Delete and the menu keys act on shows, navigation items and entries
  // without a slice included: the platform's highlight behind the item, its text in the
  // highlighted-text colour.
  const QColor textColour = PaintSelection(*painter, option);
  painter->setPen(textColour);
  int textLeft = r.left();
  if (swatch) {
    const Rgb c = code >= 0 ? PaletteColour(static_cast<std::size_t>(code)) : kWhite;
    painter->setPen(Qt::black);
    painter->setBrush(QColor(c.red, c.green, c.blue));
    // Outline and fill cover columns left to left + 19 and rows top + 1 to the item's
    // last row; a pen outline adds one pixel to the rectangle's width and height.
    painter->drawRect(QRect(r.left(), r.top() + 1, 19, r.bottom() - r.top() - 1));
    // A directory that could not be read keeps its colour and text, hatched over.
    if (!context_.files && LegendItemUnreadable(code, *context_.view)) {
      painter->setBrush(QBrush(Qt::black, Qt::BDiagPattern));
      painter->drawRect(QRect(r.left(), r.top() + 1, 19, r.bottom() - r.top() - 1));
    }
    painter->setPen(textColour);
    textLeft = r.left() + kTextLeft;
  }
  QRect nameRect(textLeft, r.top(), r.right() - textLeft + 1, r.height());
  if (context_.files) nameRect = DrawFileSize(*painter, code, nameRect);
  painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
  if (option.state & QStyle::State_HasFocus) PaintFocusFrame(*painter, option, textColour);
  painter->restore();
  PaintChangeMark(painter, r, code, option);
}

void LegendDelegate::PaintChangeMark(QPainter* painter, const QRect& item, std::int32_t code,
                                     const QStyleOptionViewItem& option) const {
  const DirChanges* changes = changes_ && !context_.files ? changes_() : nullptr;
  const std::string mark = ChangeMarkText(CodePosition(code), *context_.view, changes);
  if (mark.empty()) return;
  const QString text = QString::fromUtf8(mark.data(), static_cast<qsizetype>(mark.size()));
  const QRect box = option.fontMetrics.boundingRect(text).adjusted(-3, 0, 3, 0);
  // Right-aligned in what the list shows of the item, over the end of a long name.
  const int right = std::min(item.right(), option.widget != nullptr ? option.widget->width() - 1 : item.right());
  const QRect at(right - box.width(), item.top(), box.width(), item.height());
  painter->save();
  painter->fillRect(at, option.palette.color(QPalette::Base));
  painter->setPen(option.palette.color(QPalette::PlaceholderText));
  painter->drawText(at, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
  painter->restore();
}

QRect LegendDelegate::DrawFileSize(QPainter& painter, std::int32_t code, const QRect& nameRect) const {
  const std::optional<std::string> size = FilesLegendItemSize(code, *context_.view, *context_.labels);
  if (!size) return nameRect;
  const QString text = QString::fromStdString(*size);
  const QRect sizeRect = nameRect.adjusted(0, 0, -kSizeRightPad, 0);
  painter.drawText(sizeRect, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
  // The name is cut before the size rather than run under it.
  const int sizeLeft = sizeRect.right() + 1 - painter.fontMetrics().horizontalAdvance(text);
  return nameRect.adjusted(0, 0, -(nameRect.right() + 1 - sizeLeft + kSizeGap), 0);
}

QSize LegendDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return ItemSize(); }

LegendView::LegendView(QWidget* parent, std::function<void(std::int32_t)> chosen)
    : QListView(parent), chosen_(std::move(chosen)) {
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void LegendView::SetItemSize(int lineHeight, int extent) {
  lineHeight_ = lineHeight;
  extent_ = extent;
  ApplyItemSize();
}

void LegendView::SetItemsFillWidth(bool fill) {
  fillWidth_ = fill;
  ApplyItemSize();
}

void LegendView::SetMinimumItemWidth(int width) {
  minimumWidth_ = width;
  ApplyItemSize();
}

void LegendView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Laid out again after the resize, not inside it: the new item width can show or hide a
  // scroll bar, which resizes the viewport once more.
  if (!fillWidth_ || fitQueued_) return;
  fitQueued_ = true;
  QMetaObject::invokeMethod(this, [this] {
    fitQueued_ = false;
    ApplyItemSize();
  }, Qt::QueuedConnection);
}

void LegendView::ApplyItemSize() {
  // Once the widest content is known, a filling list scrolls to it and no further: a list of
  // short names keeps their sizes in sight instead of at the far end of the fixed extent.
  const int content = fillWidth_ && minimumWidth_ > 0 ? minimumWidth_ : std::max(extent_, minimumWidth_);
  const int width = std::max(content, fillWidth_ ? viewport()->width() : 0);
  auto* delegate = dynamic_cast<LegendDelegate*>(itemDelegate());
  if (delegate == nullptr) return;
  if (delegate->ItemSize() == QSize(width, lineHeight_)) return;
  delegate->SetItemSize(lineHeight_, width);
  // Uniform item sizes are cached by the view: make it measure again.
  setUniformItemSizes(false);
  setUniformItemSizes(true);
  doItemsLayout();
}

void LegendView::Choose(const QModelIndex& index) {
  if (!chosen_ || !index.isValid()) return;
  const std::int32_t code = index.data(Qt::UserRole).toInt();
  // Navigation refills the model: leave the view's own event handling first.
  QMetaObject::invokeMethod(this, [this, code] { chosen_(code); }, Qt::QueuedConnection);
}

void LegendView::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::LeftButton && clicks_.IsSecondClick(pos)) {
    event->accept();
    return;
  }
  QListView::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) Choose(indexAt(pos));
}

void LegendView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void LegendView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index =
      event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
  if (!contextMenu || !index.isValid()) return;
  const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                 : viewport()->mapToGlobal(visualRect(index).center());
  contextMenu(index.data(Qt::UserRole).toInt(), at);
  event->accept();
}

void LegendView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint());
    contextMenuEvent(&menu);
    event->accept();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (chosen_ && currentIndex().isValid()) {
        Choose(currentIndex());
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  QListView::keyPressEvent(event);
}

void LegendView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QListView::currentChanged(current, previous);
  if (marked) marked(current.isValid() ? current.data(Qt::UserRole).toInt() : kNoMark);
}

}  // namespace sorvane
