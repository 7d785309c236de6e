// Copy Path and Open hand over the exact bytes of a path, or say why they could not.
#include "shell/path_handoff.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <fstream>
#include <sys/stat.h>

#include "io/path_quote.h"
#include "support/temp_tree.h"
#include "support/window_waits.h"

namespace sorvane {
namespace {

TEST(PathHandoff, TheClipboardLeadsBackToTheBytes) {
  const struct {
    std::string path;
    std::string text;
  } cases[] = {
      {"/home/u/r\xc3\xa9sum\xc3\xa9.pdf", "/home/u/r\xc3\xa9sum\xc3\xa9.pdf"},
      {"/home/u/bad\xff.txt", "$'/home/u/bad\\xff.txt'"},
  };
  for (const auto& c : cases) {
    CopyPathToClipboard(c.path);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().toStdString(), c.text);
    EXPECT_EQ(data->data("text/uri-list").toStdString(), FileUri(c.path) + "\r\n");
    // The bytes come back from the URI, not a replacement character.
    EXPECT_EQ(QByteArray::fromPercentEncoding(data->data("text/uri-list").mid(7).chopped(2)).toStdString(), c.path);
  }
}

class OpenPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPath = qgetenv("PATH");
    tree.MakeDir("bin");
    qputenv("PATH", tree.Abs("bin").c_str());
  }
  void TearDown() override { qputenv("PATH", savedPath); }

  // A launcher in the test's PATH that writes its arguments to NAME.args and ends with status.
  void Fake(const std::string& name, int status, const std::string& says = "") {
    const std::string script = tree.Abs("bin/" + name);
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << tree.Abs(name + ".args")
                          << "\n" << (says.empty() ? "" : "echo '" + says + "' >&2\n") << "exit " << status << "\n";
    ::chmod(script.c_str(), 0755);
  }

  std::string Args(const std::string& name) {
    std::ifstream in(tree.Abs(name + ".args"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Opens path and waits until the launchers are done: a message, or the last one's arguments.
  QString Open(const std::string& path, const std::string& lastLauncher) {
    QString message;
    bool told = false;
    OpenPath(path, [&](const QString& m) {
      message = m;
      told = true;
    });
    test::RunEventsUntil([&] { return told || !Args(lastLauncher).empty(); });
    // A failure would be told after the last launcher ends: give it the time to say so.
    for (int i = 0; i < 20 && !told; ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(10);
    }
    return message;
  }

  test::TempTree tree;
  QByteArray savedPath;
};

TEST_F(OpenPathTest, TheLauncherGetsTheExactBytes) {
  Fake("xdg-open", 0);
  const std::string plain = tree.Abs("r\xc3\xa9sum\xc3\xa9.pdf");
  const std::string bad = tree.Abs("bad\xff.txt");
  tree.WriteFile("r\xc3\xa9sum\xc3\xa9.pdf", 10);
  tree.WriteFile("bad\xff.txt", 10);
  EXPECT_EQ(Open(plain, "xdg-open"), "");
  EXPECT_EQ(Args("xdg-open"), plain + "\n");
  ::unlink(tree.Abs("xdg-open.args").c_str());
  EXPECT_EQ(Open(bad, "xdg-open"), "");
  EXPECT_EQ(Args("xdg-open"), FileUri(bad) + "\n");
}

TEST_F(OpenPathTest, AFailureIsToldWithThePathAndTheReason) {
  tree.WriteFile("doc.txt", 10);
  const std::string doc = tree.Abs("doc.txt");
  const struct {
    int xdgOpen;  // -1: missing
    int gio;      // -1: missing
    std::vector<std::string> told;  // in the message; empty: success
  } cases[] = {
      {-1, -1, {"xdg-open could not be started", "gio could not be started"}},
      {4, -1, {"xdg-open: the action failed (no handler here)", "gio could not be started"}},
      {3, 2, {"xdg-open: a tool it needs is missing", "gio ended with status 2 (gio: no handler here)"}},
      {4, 0, {}},  // gio opens it
  };
  for (const auto& c : cases) {
    ::unlink(tree.Abs("bin/xdg-open").c_str());
    ::unlink(tree.Abs("bin/gio").c_str());
    ::unlink(tree.Abs("gio.args").c_str());
    if (c.xdgOpen >= 0) Fake("xdg-open", c.xdgOpen, "no handler here");
    if (c.gio >= 0) Fake("gio", c.gio, "gio: no handler here");
    const std::string message = Open(doc, "gio").toStdString();
    if (c.told.empty()) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(Args("gio"), "open\n" + doc + "\n");
      continue;
    }
    EXPECT_EQ(message.rfind("\u201c" + doc + "\u201d could not be opened: ", 0), 0u) << message;
    for (const std::string& part : c.told) EXPECT_NE(message.find(part), std::string::npos) << message;
  }
}

TEST_F(OpenPathTest, AMissingFileIsRefusedWithoutALauncher) {
  Fake("xdg-open", 0);
  QString message;
  OpenPath(tree.Abs("gone\xff"), [&](const QString& m) { message = m; });
  EXPECT_EQ(message.toStdString(), "\u201c" + tree.Abs("gone") + "\xEF\xBF\xBD\u201d could not be opened: No such file or directory.");
  EXPECT_EQ(Args("xdg-open"), "");
}

}  // namespace
}  // namespace sorvane
