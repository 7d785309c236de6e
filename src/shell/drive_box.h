#pragma once
// The drive box: a drop-down list of the mounted file systems, each item drawn as its
// drive picture and its text.

#include <QComboBox>
#include <QStyledItemDelegate>

#include "chart/status_lines.h"
#include "shell/drive_pictures.h"
#include "usage/drives/drives.h"
#include "usage/control/main_controller.h"

namespace sorvane {

inline constexpr int kDriveKindRole = Qt::UserRole + 1;
inline constexpr int kMountPointRole = Qt::UserRole + 2;

class DriveItemDelegate : public QStyledItemDelegate {
 public:
  DriveItemDelegate(const DrivePictures& pictures, int itemHeight, QObject* parent)
      : QStyledItemDelegate(parent), pictures_(pictures), itemHeight_(itemHeight) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void SetItemHeight(int height) { itemHeight_ = height; }

 private:
  const DrivePictures& pictures_;
  int itemHeight_;
};

class DriveBoxWidget : public QComboBox {
 public:
  DriveBoxWidget(const DrivePictures& pictures, int itemHeight, QWidget* parent);
  // Replaces the items with the box's drives and selects its selected one, without
  // reporting a selection change.
  void Fill(const DriveBox& box);
  void SetItemHeight(int height);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Passing over a drive must not change to it (a change scans the whole drive): keys that
  // would step through the items open the list instead, and the wheel does nothing.
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  const DrivePictures& pictures_;
  int itemHeight_;
};

// What the free-space line tells of the drive on display: the free space its last rebuild
// measured and, when the box shows that drive, the volume name of its item (a start
// directory on an unlisted file system leaves the box on another drive).
FreeSpaceInfo DriveOnDisplay(const MainState& state, const DriveBoxWidget* box);

}  // namespace sorvane
