// The window's pictures at a device pixel ratio of 2: twice the pixels over the same
// logical size, looking as they do at 1.
#include "shell/crisp_picture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "shell/about_box.h"
#include "shell/drive_box.h"
#include "shell/drive_pictures.h"

namespace sorvane {
namespace {

QImage Argb(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); }

// Device pixels of sharp (at 2) that show what the pixel under them in plain (at 1) shows:
// the same colour, or both transparent.
int SamePixels(const QImage& sharp, const QImage& plain) {
  int same = 0;
  for (int y = 0; y < sharp.height(); ++y)
    for (int x = 0; x < sharp.width(); ++x) {
      const QRgb a = sharp.pixel(x, y), b = plain.pixel(x / 2, y / 2);
      same += (qAlpha(a) == 0 && qAlpha(b) == 0) || a == b;
    }
  return same;
}

TEST(CrispPictures, DrivePicturesHaveTwiceThePixelsAndTheSameLook) {
  const DrivePictures plain(1.0), sharp(2.0);
  for (int kind : {kDriveRemovable, kDriveFixed, kDriveRemote, kDriveCdRom, kDriveRamDisk}) {
    const QPixmap& one = plain.For(kind);
    const QPixmap& two = sharp.For(kind);
    ASSERT_FALSE(two.isNull()) << kind;
    EXPECT_EQ(one.size(), QSize(16, 16)) << kind;
    EXPECT_EQ(two.size(), QSize(32, 32)) << kind;
    EXPECT_EQ(two.devicePixelRatio(), 2.0) << kind;
    EXPECT_EQ(LogicalSize(two), QSize(16, 16)) << kind;
    // Rectangles on whole pixels: every device pixel matches, the blue ground is
    // transparent in both, and no edge is blended.
    EXPECT_EQ(SamePixels(Argb(two), Argb(one)), 32 * 32) << kind;
  }
  EXPECT_EQ(DriveItemHeight(sharp, 12), 16);
}

// Drawn at a ratio of 2, the picture takes its 16 logical pixels and the text starts after
// it, as at 1.
TEST(CrispPictures, TheDriveItemDrawsThePictureAtItsLogicalSize) {
  const DrivePictures sharp(2.0);
  DriveBoxWidget box(sharp, 20, nullptr);
  DriveBox drives;
  drives.items.push_back(DriveInfo{"/", kDriveFixed, "/dev/x", "", "/: "});
  drives.selected = 0;
  box.Fill(drives);
  DriveItemDelegate delegate(sharp, 20, nullptr);
  QImage image(400, 40, QImage::Format_RGB32);
  image.setDevicePixelRatio(2.0);
  image.fill(Qt::white);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 200, 20);
  option.palette.setColor(QPalette::Base, Qt::white);
  delegate.paint(&painter, option, box.model()->index(0, 0));
  painter.end();
  const QImage picture = Argb(sharp.For(kDriveFixed));
  int same = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const QRgb p = picture.pixel(x, y);
      same += qAlpha(p) == 0 ? image.pixel(x, y) == qRgb(255, 255, 255) : image.pixel(x, y) == (p | 0xff000000u);
    }
  EXPECT_EQ(same, 32 * 32);  // device pixel for device pixel: not scaled
}

// The About picture's computer is the bitmap's pixels doubled; its pie is drawn anew, with
// smooth edges where the bitmap has steps, and covers the same place.
TEST(CrispPictures, TheAboutPictureHasTwiceThePixelsAndTheSameLook) {
  const QPixmap one = LoadCrispPicture(QStringLiteral(":/about"), 1.0);
  const QPixmap two = LoadCrispPicture(QStringLiteral(":/about"), 2.0);
  EXPECT_EQ(one.size(), QSize(130, 170));
  EXPECT_EQ(two.size(), QSize(260, 340));
  EXPECT_EQ(LogicalSize(two), QSize(130, 170));
  const QImage sharp = Argb(two), plain = Argb(one);
  const QImage computer = sharp.copy(0, 240, 260, 100);
  const QImage computerPlain = plain.copy(0, 120, 130, 50);
  EXPECT_EQ(SamePixels(computer, computerPlain), 260 * 100);
  const int same = SamePixels(sharp, plain);
  EXPECT_GT(same, 260 * 340 * 90 / 100);  // the same picture: only edge pixels differ
  EXPECT_LT(same, 260 * 340);             // with finer edges than doubled steps
}

}  // namespace
}  // namespace sorvane
