#include "shell/drive_pictures.h"

#include <QBitmap>

// The resources sit in a static library: the linker keeps them only when named.
static void InitResources() { Q_INIT_RESOURCE(sorvane); }

namespace sorvane {

DrivePictures::DrivePictures() {
  InitResources();
  const std::pair<int, const char*> files[] = {
      {kDriveRemovable, ":/drive_removable.xpm"}, {kDriveFixed, ":/drive_fixed.xpm"},
      {kDriveRemote, ":/drive_remote.xpm"},       {kDriveCdRom, ":/drive_cdrom.xpm"},
      {kDriveRamDisk, ":/drive_ramdisk.xpm"}};
  for (const auto& [kind, file] : files) {
    QPixmap picture(file);
    if (!picture.isNull()) picture.setMask(picture.createMaskFromColor(QColor(0, 0, 255), Qt::MaskInColor));
    pictures_[kind] = picture;
  }
}

const QPixmap& DrivePictures::For(int kind) const {
  return kind >= 0 && kind < static_cast<int>(pictures_.size()) ? pictures_[kind] : none_;
}

int DriveItemHeight(const DrivePictures& pictures, int lineHeight) {
  return std::max(pictures.For(kDriveRemovable).height(), lineHeight);
}

}  // namespace sorvane
