// The program's name to the desktop, and the icon rendered into it at build time.

#include "shell/app_identity.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include "cli/command_line.h"

namespace sorvane {
namespace {

TEST(AppIdentity, NamesTheDesktopEntryAndCarriesThePieAtEveryRenderedSize) {
  const QString oldName = QCoreApplication::applicationName();
  SetApplicationIdentity();
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), kAppId);
  EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "Sorvane");
  EXPECT_EQ(QCoreApplication::applicationVersion().toStdString(), kVersion);

  // The files are named after the id the build gave the icon, so a second spelling of the
  // id anywhere would leave them out.
  const QIcon icon = QGuiApplication::windowIcon();
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    const QString file = QStringLiteral(":/hicolor/%1x%1/apps/%2.png").arg(size).arg(QString::fromLatin1(kAppId));
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
  }
  // A pie: opaque at the centre, transparent in the corners.
  const QImage picture = icon.pixmap(QSize(48, 48)).toImage();
  ASSERT_EQ(picture.size(), QSize(48, 48));
  EXPECT_EQ(qAlpha(picture.pixel(24, 24)), 255);
  EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(picture.pixel(47, 47)), 0);

  QCoreApplication::setApplicationName(oldName);
  QGuiApplication::setWindowIcon(QIcon());
}

}  // namespace
}  // namespace sorvane
