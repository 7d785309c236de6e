// Acting on what was found: the context menu's actions, the keyboard's, and Move to Trash
// into a trash of the test's own.
#include "shell/entry_actions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <filesystem>

#include "settings/profile_store.h"
#include "shell/legend_list.h"
#include "shell/main_window.h"
#include "shell/progress_window.h"
#include "support/temp_tree.h"
#include "usage/drives/drives.h"
#include "window_waits.h"

namespace sorvane {
namespace {

class EntryActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFile("drive/top.bin", 8192);
    tree.WriteFile("drive/big/data.bin", 400000);
    tree.WriteFile("drive/big/deep/more.bin", 100000);
    tree.WriteFile("drive/old/a.bin", 200000);
    tree.WriteFile("drive/old/b.bin", 50000);
    tree.MakeDir("data-home");
    previousDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(tree.Abs("data-home")));
    drives.AddDrive(tree.Abs("drive"), kDriveFixed, "Data");
  }
  void TearDown() override { qputenv("XDG_DATA_HOME", previousDataHome); }

  std::unique_ptr<MainWindow> Open(const std::string& path = "/") {
    MainWindowSetup setup{{tree.Abs("drive"), path}, 2, &drives, &store};
    auto window = std::make_unique<MainWindow>(setup, settings);
    window->resize(700, 500);
    window->show();
    test::WaitForRebuilds(*window, 1);
    return window;
  }
  static int PositionOf(MainWindow& window, const std::string& name) {
    const UsageView& view = window.Controller().View();
    for (std::size_t i = 0; i < view.shown->order.size(); ++i)
      if (view.shown->order[i] != view.self && view.shown->order[i]->name == name) return static_cast<int>(i);
    return -1;
  }
  // Answers every question with answer and keeps what was said.
  void Answer(MainWindow& window, bool answer) {
    window.SetEntryDialogs({[this, answer](const QString& q) {
                              questions.push_back(q.toStdString());
                              return answer;
                            },
                            [this](const QString& m) { messages.push_back(m.toStdString()); }});
  }

  test::TempTree tree;
  QByteArray previousDataHome;
  FixtureDriveSource drives;
  ProfileStore store{tree.Abs("config/sorvane.ini")};
  Settings settings;
  std::vector<std::string> questions;
  std::vector<std::string> messages;
};

TEST_F(EntryActionsTest, MoveToTrashAsksThenTrashesAndShrinksEveryAncestor) {
  auto window = Open();
  Answer(*window, false);
  const int old = PositionOf(*window, "old");
  const std::optional<EntryTarget> target = EntryAt(window->Controller(), old);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->path, tree.Abs("drive/old"));
  const std::uint64_t oldBytes = target->bytes;
  const std::uint64_t rootBefore = window->Controller().View().root->treeBytes;

  // No: nothing moves.
  EXPECT_FALSE(TrashEntry(*target, window->Controller(), {[this](const QString& q) {
                                                            questions.push_back(q.toStdString());
                                                            return false;
                                                          },
                                                          [](const QString&) {}}));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("\u201cold\u201d"), std::string::npos) << questions[0];
  EXPECT_NE(questions[0].find(std::to_string(oldBytes % 1000)), std::string::npos) << questions[0];
  EXPECT_TRUE(std::filesystem::exists(tree.Abs("drive/old")));
  EXPECT_EQ(window->Controller().View().root->treeBytes, rootBefore);

  // Yes: into the trash, with its .trashinfo, and out of the tree at once.
  Answer(*window, true);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->Legend()->setFocus();
  window->Legend()->setCurrentIndex(window->LegendCodes()->index(old));
  QTest::keyClick(window->Legend(), Qt::Key_Delete);
  EXPECT_FALSE(std::filesystem::exists(tree.Abs("drive/old")));
  EXPECT_TRUE(std::filesystem::exists(tree.Abs("data-home/Trash/files/old/a.bin")));
  EXPECT_TRUE(std::filesystem::exists(tree.Abs("data-home/Trash/info/old.trashinfo")));
  EXPECT_EQ(window->Controller().View().root->treeBytes, rootBefore - oldBytes);
  EXPECT_EQ(PositionOf(*window, "old"), -1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(EntryActionsTest, ATrashThatCannotBeMadeGivesAMessageAndChangesNothing) {
  tree.WriteFile("not-a-folder", 10);
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(tree.Abs("not-a-folder")));
  auto window = Open();
  Answer(*window, true);
  const std::uint64_t rootBefore = window->Controller().View().root->treeBytes;
  const std::optional<EntryTarget> target = EntryAt(window->Controller(), PositionOf(*window, "old"));
  ASSERT_TRUE(target);
  EXPECT_FALSE(TrashEntry(*target, window->Controller(), {[](const QString&) { return true; },
                                                          [this](const QString& m) { messages.push_back(m.toStdString()); }}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("could not be moved to the trash"), std::string::npos) << messages[0];
  EXPECT_TRUE(std::filesystem::exists(tree.Abs("drive/old/a.bin")));
  EXPECT_FALSE(std::filesystem::exists("files"));  // nothing left where Qt put it
  EXPECT_FALSE(std::filesystem::exists("info"));
  EXPECT_EQ(window->Controller().View().root->treeBytes, rootBefore);
  EXPECT_NE(PositionOf(*window, "old"), -1);
}

TEST_F(EntryActionsTest, TheMenuOffersOpenCopyAndTrashButNotForTheFreeSpace) {
  settings.labels.flags |= kFreeSpaceSlice;
  auto window = Open();
  const std::optional<EntryTarget> big = EntryAt(window->Controller(), PositionOf(*window, "big"));
  ASSERT_TRUE(big);
  QMenu menu;
  AddEntryActions(menu, *big, window->Controller(), {});
  QStringList texts;
  for (QAction* a : menu.actions()) texts << a->text() + QLatin1Char('|') + a->shortcut().toString();
  EXPECT_EQ(texts, (QStringList{"&Open|", "&Copy Path|Ctrl+C", "Move to &Trash...|Del"}));

  // The directory's own files: the directory itself, which is not trashed from here.
  const UsageView& view = window->Controller().View();
  int self = -1;
  for (std::size_t i = 0; i < view.shown->order.size(); ++i)
    if (view.shown->order[i] == view.self) self = static_cast<int>(i);
  const std::optional<EntryTarget> files = EntryAt(window->Controller(), self);
  ASSERT_TRUE(files);
  EXPECT_EQ(files->path, tree.Abs("drive"));
  QMenu filesMenu;
  AddEntryActions(filesMenu, *files, window->Controller(), {});
  EXPECT_FALSE(filesMenu.actions()[2]->isEnabled());
  CopyEntryPath(*files);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), tree.Abs("drive"));

  int free = -1;
  for (std::size_t i = 0; i < view.shown->order.size(); ++i)
    if (IsFreeSpaceEntry(*view.shown->order[i])) free = static_cast<int>(i);
  ASSERT_GE(free, 0);
  EXPECT_FALSE(EntryAt(window->Controller(), free));
}

// Backspace and Alt+Up go up, Alt+Home to the root; within the tree already scanned
// every move shows at once, without the progress window.
TEST_F(EntryActionsTest, KeysMoveUpAndTheRetainedTreeAnswersAtOnce) {
  auto window = Open();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->Legend()->setFocus();
  window->Legend()->setCurrentIndex(window->LegendCodes()->index(PositionOf(*window, "big")));
  QTest::keyClick(window->Legend(), Qt::Key_Return);
  test::RunEventsUntil([&] { return window->Controller().State().shownPath == "/big/"; });
  EXPECT_EQ(window->Progress(), nullptr);
  EXPECT_EQ(window->Controller().State().shownPath, "/big/");

  for (const QKeySequence& up : {QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::ALT | Qt::Key_Up)}) {
    test::RunEventsUntil([&] { return !window->Controller().Refreshing(); });
    QTest::keySequence(window.get(), up);
    test::RunEventsUntil([&] { return window->Controller().State().shownPath == "/"; });
    EXPECT_EQ(window->Controller().State().shownPath, "/") << up.toString().toStdString();
    EXPECT_EQ(window->Progress(), nullptr);
    window->Legend()->setCurrentIndex(window->LegendCodes()->index(PositionOf(*window, "big")));
    QTest::keyClick(window->Legend(), Qt::Key_Return);
    test::RunEventsUntil([&] { return window->Controller().State().shownPath == "/big/"; });
  }
  QTest::keySequence(window.get(), QKeySequence(Qt::ALT | Qt::Key_Home));
  test::RunEventsUntil([&] { return window->Controller().State().shownPath == "/"; });
  EXPECT_EQ(window->Controller().State().shownPath, "/");
}

}  // namespace
}  // namespace sorvane
