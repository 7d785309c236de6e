#include "shell/drive_pictures.h"

#include <QBitmap>

#include "shell/crisp_picture.h"

// The resources sit in a static library: the linker keeps them only when named.
static void InitResources() { Q_INIT_RESOURCE(sorvane); }

namespace sorvane {

DrivePictures::DrivePictures(qreal devicePixelRatio) {
  InitResources();
  const std::pair<int, const char*> files[] = {
      {kDriveRemovable, ":/drive_removable"}, {kDriveFixed, ":/drive_fixed"}, {kDriveRemote, ":/drive_remote"},
      {kDriveCdRom, ":/drive_cdrom"},         {kDriveRamDisk, ":/drive_ramdisk"}};
  for (const auto& [kind, file] : files) {
    QPixmap picture = LoadCrispPicture(QString::fromLatin1(file), devicePixelRatio);
    // The bitmaps paint their background pure blue; the SVGs leave it out.
    if (!picture.isNull() && !picture.hasAlpha())
      picture.setMask(picture.createMaskFromColor(QColor(0, 0, 255), Qt::MaskInColor));
    pictures_[kind] = picture;
  }
}

const QPixmap& DrivePictures::For(int kind) const {
  return kind >= 0 && kind < static_cast<int>(pictures_.size()) ? pictures_[kind] : none_;
}

int DriveItemHeight(const DrivePictures& pictures, int lineHeight) {
  return std::max(LogicalSize(pictures.For(kDriveRemovable)).height(), lineHeight);
}

}  // namespace sorvane
