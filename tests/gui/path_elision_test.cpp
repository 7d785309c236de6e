// The progress window's path line: cut in the middle to the line's width, whatever the
// depth of the path, and never half a character.
#include "shell/path_elision.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "shell/progress_window.h"
#include "usage/scan/scan_control.h"

namespace sorvane {
namespace {

QString DeepPath(int depth, const QString& name) {
  QString path = QStringLiteral("/tmp/chain");
  for (int i = 0; i < depth; ++i) path += QLatin1Char('/') + name;
  return path + QStringLiteral("/end-of-the-chain/");
}

TEST(PathElision, KeepsHeadAndTailWithinTheWidth) {
  const QFontMetrics metrics(QApplication::font());
  const int width = 300;
  EXPECT_EQ(ElideMiddle(QStringLiteral("/home/ann/"), metrics, width), QStringLiteral("/home/ann/"));

  const struct {
    int depth;
    QString name;
  } cases[] = {
      {20, QStringLiteral("folder")},
      {100000, QStringLiteral("d")},
      {50000, QString::fromUtf8("\xF0\x9F\x93\x81\xF0\x9F\x93\x82")},  // names of characters outside the BMP
      {50000, QString::fromUtf8("e\xCC\x81")},                       // e and a combining accent
  };
  for (const auto& c : cases) {
    const QString path = DeepPath(c.depth, c.name);
    const QString shown = ElideMiddle(path, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(shown), width) << c.depth;
    EXPECT_EQ(shown.count(QChar(0x2026)), 1) << shown.toStdString();
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    EXPECT_TRUE(path.startsWith(shown.left(cut))) << shown.toStdString();
    EXPECT_TRUE(path.endsWith(shown.mid(cut + 1))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("chain/"))) << shown.toStdString();
    EXPECT_TRUE(shown.isValidUtf16()) << c.depth;
  }
}

TEST(PathElision, TheProgressWindowShowsADeepPathCutToItsLine) {
  ScanControl control;
  ProgressWindow window(control, nullptr);
  window.show();
  QApplication::processEvents();
  const QString path = DeepPath(100000, QStringLiteral("d"));
  window.SetPath(path);
  const QLabel* line = nullptr;
  for (const QLabel* label : window.findChildren<QLabel*>())
    if (label->text() == window.PathText()) line = label;
  ASSERT_NE(line, nullptr);
  EXPECT_LT(window.PathText().size(), 1000);
  EXPECT_TRUE(window.PathText().startsWith(QStringLiteral("/tmp/chain/d/d")));
  EXPECT_TRUE(window.PathText().endsWith(QStringLiteral("/d/end-of-the-chain/")));
  EXPECT_LE(line->fontMetrics().horizontalAdvance(window.PathText()), line->contentsRect().width());
}

}  // namespace
}  // namespace sorvane
