#pragma once
// The five 16 x 16 drive pictures, one per drive kind, with their pure-blue background
// made transparent so the item's background (the highlight on the selected item) shows.

#include <QGuiApplication>
#include <QPixmap>
#include <array>

#include "usage/drives/drive_kind.h"

namespace sorvane {

class DrivePictures {
 public:
  // At the given device pixel ratio (the application's, by default): above 1 the pictures
  // carry that many device pixels per logical pixel, and still cover 16 x 16 logical ones.
  explicit DrivePictures(qreal devicePixelRatio = qApp->devicePixelRatio());
  // An empty pixmap for a kind without a picture.
  const QPixmap& For(int kind) const;

 private:
  std::array<QPixmap, 7> pictures_;  // indexed by DriveKind
  QPixmap none_;
};

// The item height of the drive box: the larger of the picture height and the chart font's
// line height, measured again with every new font so that no item is clipped.
int DriveItemHeight(const DrivePictures& pictures, int lineHeight);

}  // namespace sorvane
