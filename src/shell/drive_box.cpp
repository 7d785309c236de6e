#include "shell/drive_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QWheelEvent>

#include "shell/crisp_picture.h"

namespace sorvane {
namespace {

// The picture at the left, the text behind it, the whole item in the highlight colours
// when selected, and a focus frame on the focused item.
void DrawDriveItem(QPainter& painter, const QRect& rect, const QPixmap& picture, const QString& text,
                   bool selected, bool focused, const QPalette& palette, const QWidget* widget) {
  painter.save();
  const QColor background = selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base);
  const QColor foreground = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
  painter.fillRect(rect, background);
  painter.setClipRect(rect);
  painter.setPen(foreground);
  const int textLeft = rect.left() + (picture.isNull() ? 16 : LogicalSize(picture).width()) + 4;
  painter.drawText(QRect(textLeft, rect.top(), rect.right() - textLeft + 1, rect.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  if (!picture.isNull()) painter.drawPixmap(rect.left(), rect.top(), picture);
  if (focused) {
    QStyleOptionFocusRect frame;
    frame.rect = rect;
    frame.backgroundColor = background;
    frame.palette = palette;
    QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, widget);
  }
  painter.restore();
}

}  // namespace

void DriveItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!index.isValid()) return;
  DrawDriveItem(*painter, option.rect, pictures_.For(index.data(kDriveKindRole).toInt()),
                index.data(Qt::DisplayRole).toString(), option.state & QStyle::State_Selected,
                option.state & QStyle::State_HasFocus, option.palette, option.widget);
}

QSize DriveItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  size.setHeight(itemHeight_);
  return size;
}

DriveBoxWidget::DriveBoxWidget(const DrivePictures& pictures, int itemHeight, QWidget* parent)
    : QComboBox(parent), pictures_(pictures), itemHeight_(itemHeight) {
  auto* list = new QListView(this);
  list->setUniformItemSizes(true);
  setView(list);
  setItemDelegate(new DriveItemDelegate(pictures_, itemHeight_, this));
  setMaxVisibleItems(6);
}

void DriveBoxWidget::SetItemHeight(int height) {
  itemHeight_ = height;
  if (auto* delegate = dynamic_cast<DriveItemDelegate*>(itemDelegate())) delegate->SetItemHeight(height);
  // The list caches uniform item sizes: make it measure again.
  if (auto* list = qobject_cast<QListView*>(view())) {
    list->setUniformItemSizes(false);
    list->setUniformItemSizes(true);
  }
  updateGeometry();
  update();
}

void DriveBoxWidget::Fill(const DriveBox& box) {
  const QSignalBlocker quiet(this);
  clear();
  for (const DriveInfo& drive : box.items) {
    addItem(QString::fromUtf8(drive.itemText.data(), static_cast<qsizetype>(drive.itemText.size())));
    const int row = count() - 1;
    setItemData(row, static_cast<int>(drive.kind), kDriveKindRole);
    setItemData(row, QByteArray::fromStdString(drive.mountPoint), kMountPointRole);
  }
  setCurrentIndex(box.selected);
}

void DriveBoxWidget::paintEvent(QPaintEvent*) {
  // The closed box shows its current item the way the list draws it.
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  if (currentIndex() >= 0) {
    DrawDriveItem(painter, field, pictures_.For(itemData(currentIndex(), kDriveKindRole).toInt()), currentText(),
                  hasFocus(), hasFocus(), palette(), this);
  }
}

void DriveBoxWidget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      showPopup();
      event->accept();
      return;
    default:
      QComboBox::keyPressEvent(event);
  }
}

void DriveBoxWidget::wheelEvent(QWheelEvent* event) { event->ignore(); }

FreeSpaceInfo DriveOnDisplay(const MainState& state, const DriveBoxWidget* box) {
  FreeSpaceInfo drive;
  drive.driveString = state.shownDrive;
  drive.freeBytes = state.freeSpace.freeBytes;
  drive.percent = static_cast<int>(state.freeSpace.percent);
  if (box != nullptr && box->currentIndex() >= 0 &&
      box->currentData(kMountPointRole).toByteArray().toStdString() == state.shownDrive)
    drive.volumeName = SelectedVolumeName(box->currentText().toStdString(), state.shownDrive);
  return drive;
}

}  // namespace sorvane
