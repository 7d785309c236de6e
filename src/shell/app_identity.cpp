#include "shell/app_identity.h"

#include <QGuiApplication>
#include <QIcon>

#include "version.h"

namespace sorvane {

void SetApplicationIdentity() {
  QCoreApplication::setApplicationName(QStringLiteral("Sorvane"));
  QCoreApplication::setApplicationVersion(QStringLiteral(SORVANE_VERSION));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));
  // The sizes rendered from the scalable icon at build time; the desktop's own copy when
  // installed is the same picture.
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/hicolor/%1x%1/apps/%2.png").arg(size).arg(QString::fromLatin1(kAppId)));
  QGuiApplication::setWindowIcon(icon);
}

}  // namespace sorvane
