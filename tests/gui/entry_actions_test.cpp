// Acting on what was found: the context menu's actions, the keyboard's, and Move to Trash
// into a trash of the test's own.
#include "shell/entry_actions.h"

#include <gtest/gtest.h>

#include <optional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "settings/profile_store.h"
#include "shell/legend_list.h"
#include "shell/main_window.h"
#include "shell/progress_window.h"
#include "support/data_home.h"
#include "support/temp_tree.h"
#include "usage/drives/drives.h"
#include "support/window_waits.h"

namespace sorvane {
namespace {

class EntryActionsTest : public ::testing::Test {
 protected:
  // big holds 500000 bytes of files and old 250000. The optional is emplaced only after data-home
  // exists, and from then on it points the data home there, so trashed entries land under
  // data-home/Trash for the fixture's life.
  void SetUp() override {
    tree.WriteFile("drive/top.bin", 8192);
    tree.WriteFile("drive/big/data.bin", 400000);
    tree.WriteFile("drive/big/deep/more.bin", 100000);
    tree.WriteFile("drive/old/a.bin", 200000);
    tree.WriteFile("drive/old/b.bin", 50000);
    tree.MakeDir("data-home");
    dataHome.emplace(tree.Abs("data-home"));
    drives.AddDrive(tree.Abs("drive"), kDriveFixed, "Data");
  }

  // Opens the main window at path on the fixture drive and returns after the first rebuild.
  std::unique_ptr<MainWindow> Open(const std::string& path = "/") {
    MainWindowSetup setup{{tree.Abs("drive"), path}, 2, &drives, &store};
    auto window = std::make_unique<MainWindow>(setup, settings);
    window->resize(700, 500);
    window->show();
    test::WaitForRebuilds(*window, 1);
    return window;
  }
  // -1 for an entry that is not (or no longer) on display.
  static int PositionOf(MainWindow& window, const std::string& name) {
    return test::FindPosition(window.Controller().View(), name);
  }
  // The legend row of an order-index position (navigation items may stand above it).
  static int RowOf(MainWindow& window, int position) {
    // Navigation items may stand above the entries in the legend, so rows and order positions can
    // differ. The row is found by the position its code carries, and -1 is returned when no row
    // has it.
    for (int row = 0; row < window.LegendCodes()->rowCount(); ++row)
      if (CodePosition(window.LegendCodes()->CodeAt(row)) == position) return row;
    return -1;
  }
  // Selects the entry in the legend and presses key there, as a user would.
  static void PressOn(MainWindow& window, const std::string& name, Qt::Key key) {
    // The legend is filled during the chart's paint, so an explicit repaint comes before any row
    // is looked up.
    window.Chart()->repaint();  // the paint that fills the legend
    window.Legend()->setFocus();
    window.Legend()->setCurrentIndex(window.LegendCodes()->index(RowOf(window, PositionOf(window, name))));
    QTest::keyClick(window.Legend(), key);
  }
  static const DirNode* ChildNamed(const DirNode& dir, const std::string& name) {
    for (const DirNode* c = dir.firstChild; c != nullptr; c = c->next)
      if (c->name == name) return c;
    return nullptr;
  }
  // Answers every question with answer and keeps what was said.
  void Answer(MainWindow& window, bool answer) {
    // Replaces the window's question and message dialogs. Every question is recorded and answered
    // with answer, and every message is recorded. Both lambdas capture the fixture, so the vectors
    // collect across windows.
    window.SetEntryDialogs({[this, answer](const QString& q) {
                              questions.push_back(q.toStdString());
                              return answer;
                            },
                            [this](const QString& m) { messages.push_back(m.toStdString()); }});
  }

  test::TempTree tree;
  std::optional<test::ScopedDataHome> dataHome;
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
  // EntryAt turns a display position into a target carrying the entry's full path and its bytes.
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
  // The size is checked by its last digits only, so grouping and units do not matter. For 253952
  // bytes, the test looks for "952".
  EXPECT_NE(questions[0].find(std::to_string(oldBytes % 1000)), std::string::npos) << questions[0];
  EXPECT_TRUE(std::filesystem::exists(tree.Abs("drive/old")));
  EXPECT_EQ(window->Controller().View().root->treeBytes, rootBefore);

  // Yes: into the trash, with its .trashinfo, and out of the tree at once.
  Answer(*window, true);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->Legend()->setFocus();
  // At the root no navigation item stands above the entries, so the position serves as the legend
  // row.
  window->Legend()->setCurrentIndex(window->LegendCodes()->index(old));
  QTest::keyClick(window->Legend(), Qt::Key_Delete);
  EXPECT_FALSE(std::filesystem::exists(tree.Abs("drive/old")));
  EXPECT_TRUE(std::filesystem::exists(tree.Abs("data-home/Trash/files/old/a.bin")));
  EXPECT_TRUE(std::filesystem::exists(tree.Abs("data-home/Trash/info/old.trashinfo")));
  // The root shrinks by exactly the entry's bytes at once, before any rescan.
  EXPECT_EQ(window->Controller().View().root->treeBytes, rootBefore - oldBytes);
  EXPECT_EQ(PositionOf(*window, "old"), -1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(EntryActionsTest, ATrashThatCannotBeMadeGivesAMessageAndChangesNothing) {
  tree.WriteFile("not-a-folder", 10);
  // The data home is now a regular file, so no Trash directory can be made below it.
  test::ScopedDataHome::Set(tree.Abs("not-a-folder"));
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
  // Relative paths in the working directory: a failed trash must leave no stray files or info
  // directory there.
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
  // An empty dialog set is enough to build the menu.
  AddEntryActions(menu, *big, window->Controller(), {});
  QStringList texts;
  for (QAction* a : menu.actions()) texts << a->text() + QLatin1Char('|') + a->shortcut().toString();
  // Each action's text is joined to its shortcut's text. Open has no shortcut, so nothing follows
  // its bar.
  EXPECT_EQ(texts, (QStringList{"&Open|", "&Copy Path|Ctrl+C", "Move to &Trash...|Del"}));

  // The directory's own files: the directory itself, which is not trashed from here.
  const UsageView& view = window->Controller().View();
  int self = -1;
  // Finds the position of the self entry, which stands for the shown directory's own files.
  for (std::size_t i = 0; i < view.shown->order.size(); ++i)
    if (view.shown->order[i] == view.self) self = static_cast<int>(i);
  const std::optional<EntryTarget> files = EntryAt(window->Controller(), self);
  ASSERT_TRUE(files);
  EXPECT_EQ(files->path, tree.Abs("drive"));
  QMenu filesMenu;
  AddEntryActions(filesMenu, *files, window->Controller(), {});
  // The third action, Move to Trash, is disabled for the self entry, while Copy Path still works
  // and copies the directory's own path.
  EXPECT_FALSE(filesMenu.actions()[2]->isEnabled());
  CopyEntryPath(*files);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), tree.Abs("drive"));

  int free = -1;
  for (std::size_t i = 0; i < view.shown->order.size(); ++i)
    if (IsFreeSpaceEntry(*view.shown->order[i])) free = static_cast<int>(i);
  ASSERT_GE(free, 0);
  // The free-space slice is no entry on disk, so EntryAt gives no target for it.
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
  // Return on a legend item descends into it. big is already in the retained tree, so no progress
  // window appears.
  QTest::keyClick(window->Legend(), Qt::Key_Return);
  test::RunEventsUntil([&] { return window->Controller().State().shownPath == "/big/"; });
  EXPECT_EQ(window->Progress(), nullptr);
  EXPECT_EQ(window->Controller().State().shownPath, "/big/");

  // Each key sequence is tried from /big/: it must go up to "/", and the loop then descends into
  // big again so the next sequence starts from the same place.
  for (const QKeySequence& up : {QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::ALT | Qt::Key_Up)}) {
    // Each key is sent only after any refresh behind the display has ended.
    test::RunEventsUntil([&] { return !window->Controller().Refreshing(); });
    QTest::keySequence(window.get(), up);
    test::RunEventsUntil([&] { return window->Controller().State().shownPath == "/"; });
    EXPECT_EQ(window->Controller().State().shownPath, "/") << up.toString().toStdString();
    EXPECT_EQ(window->Progress(), nullptr);
    window->Legend()->setCurrentIndex(window->LegendCodes()->index(PositionOf(*window, "big")));
    QTest::keyClick(window->Legend(), Qt::Key_Return);
    test::RunEventsUntil([&] { return window->Controller().State().shownPath == "/big/"; });
  }
  // Alt+Home goes from /big/ straight to the root.
  QTest::keySequence(window.get(), QKeySequence(Qt::ALT | Qt::Key_Home));
  test::RunEventsUntil([&] { return window->Controller().State().shownPath == "/"; });
  EXPECT_EQ(window->Controller().State().shownPath, "/");
}

// Answers the real message boxes from a timer: the question with Yes once ready() holds (or
// after ten seconds, so a test that fails never hangs), any other box with its default
// button, keeping its text.
class BoxAnswerer {
 public:
  // Polls every 5 ms. The ten seconds are counted from construction, not from when a box appears.
  explicit BoxAnswerer(std::function<bool()> ready) : ready_(std::move(ready)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
    waited_.start();
  }
  bool answeredWhenReady = false;
  std::vector<std::string> told;

 private:
  void Poll() {
    // Only a modal QMessageBox is handled; with none open, the poll does nothing.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    // A box with a Yes button is the question. It stays open while ready_ is false and within ten
    // seconds, and answeredWhenReady records whether the condition held or the timeout forced the
    // answer.
    if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
      const bool ready = ready_();
      if (!ready && waited_.elapsed() < 10000) return;
      answeredWhenReady = ready;
      yes->click();
    } else {
      // Any other box is a message: its text is kept and its default button closes it.
      told.push_back(box->text().toStdString());
      box->defaultButton()->click();
    }
  }
  std::function<bool()> ready_;
  QTimer timer_;
  QElapsedTimer waited_;
};

// The descent shows big from memory and refreshes it behind the display; the question on
// one of its entries stays open until that refresh has replaced every record below big.
TEST_F(EntryActionsTest, AQuestionLeftOpenWhileTheRefreshLandsTrashesTheEntryItNamed) {
  // With refreshOnMove, the descent into big shows it from memory and starts a refresh behind the
  // display.
  settings.refreshOnMove = true;
  auto window = Open();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const DirNode& root = *window->Controller().View().root;
  const std::uint64_t rootBefore = root.treeBytes;
  // deep's size is taken from the tree before the refresh, for the final check on the root.
  const std::uint64_t deepBytes = ChildNamed(*ChildNamed(root, "big"), "deep")->treeBytes;

  window->Controller().SelectEntry(static_cast<std::uint32_t>(PositionOf(*window, "big")));
  // Runs after the rebuild the descent asked for has started, before its result can arrive.
  bool refreshRunning = false;
  int rebuildsAtQuestion = 0;
  bool pressed = false;
  // A zero-delay shot runs on the next pass of the event loop, after SelectEntry started its
  // refresh. The question blocks inside PressOn, so pressed turns true only after the answerer has
  // clicked Yes.
  QTimer::singleShot(0, window.get(), [&] {
    refreshRunning = window->Controller().Refreshing();
    rebuildsAtQuestion = window->RebuildsDone();
    PressOn(*window, "deep", Qt::Key_Delete);
    pressed = true;
  });
  BoxAnswerer answerer(
      [&] { return !window->Controller().Refreshing() && window->RebuildsDone() > rebuildsAtQuestion; });
  ASSERT_TRUE(test::RunEventsUntil([&] { return pressed; }));
  EXPECT_TRUE(refreshRunning);
  EXPECT_TRUE(answerer.answeredWhenReady);
  // A streamed message is evaluated only on failure, when told is non-empty, so front() is reached
  // only then.
  EXPECT_TRUE(answerer.told.empty()) << answerer.told.front();

  EXPECT_FALSE(std::filesystem::exists(tree.Abs("drive/big/deep")));
  EXPECT_TRUE(std::filesystem::exists(tree.Abs("data-home/Trash/files/deep/more.bin")));
  EXPECT_EQ(window->Controller().State().shownPath, "/big/");
  EXPECT_EQ(PositionOf(*window, "deep"), -1);
  // The trash found deep among the new records: it left the display, and the root shrank by its
  // size.
  EXPECT_EQ(window->Controller().View().root->treeBytes, rootBefore - deepBytes);
}

// Rescan > Disk replaces every record; the display goes back to the drive's root.
TEST_F(EntryActionsTest, WhenTheDisplayMovedWhileAskedNothingIsTrashed) {
  // Opened at /big/ so that deep is on display.
  auto window = Open("/big/");
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const int rebuildsBefore = window->RebuildsDone();
  bool rescanAsked = false;
  // The first poll with the question open starts Rescan > Disk. Yes is then held back until that
  // rebuild has finished, so the answer comes after the display moved.
  BoxAnswerer answerer([&] {
    if (!rescanAsked) {
      rescanAsked = true;
      window->Controller().RescanDisk();
    }
    return window->RebuildsDone() > rebuildsBefore && !window->Controller().Rebuilding();
  });
  PressOn(*window, "deep", Qt::Key_Delete);
  EXPECT_TRUE(answerer.answeredWhenReady);
  // The rescan brought the display back to the root, and the answer was refused with a message
  // instead of a trash.
  EXPECT_EQ(window->Controller().State().shownPath, "/");
  ASSERT_EQ(answerer.told.size(), 1u);
  EXPECT_NE(answerer.told[0].find("was not moved to the trash: the display changed"), std::string::npos)
      << answerer.told[0];
  EXPECT_TRUE(std::filesystem::exists(tree.Abs("drive/big/deep/more.bin")));
  EXPECT_FALSE(std::filesystem::exists(tree.Abs("data-home/Trash/files/deep")));
}

// The menu is disabled while a rebuild replaces the display; so is the Delete key.
TEST_F(EntryActionsTest, DeleteDuringRescanDiskAsksNothing) {
  auto window = Open();
  Answer(*window, true);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->Controller().RescanDisk();
  bool rebuilding = false;
  bool pressed = false;
  // Fires on the next event-loop pass, while the rescan's rebuild is still running. The Delete key
  // must then ask nothing.
  QTimer::singleShot(0, window.get(), [&] {
    rebuilding = window->Controller().Rebuilding();
    PressOn(*window, "old", Qt::Key_Delete);
    pressed = true;
  });
  ASSERT_TRUE(test::RunEventsUntil([&] { return pressed; }));
  // The rescan's rebuild is the window's second.
  test::WaitForRebuilds(*window, 2);
  EXPECT_TRUE(rebuilding);
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(std::filesystem::exists(tree.Abs("drive/old/a.bin")));
  EXPECT_NE(PositionOf(*window, "old"), -1);
}

// What the user was asked about is what goes, or nothing: a path that leads elsewhere by
// the time of the answer is refused, whatever lies there now.
TEST_F(EntryActionsTest, APathThatNamesAnotherFileByTheAnswerIsNeitherTrashedNorOpened) {
  // A decoy tree with its own deep directory, for the symlink case to point at.
  tree.WriteFile("other/deep/decoy.bin", 30000);
  struct Case {
    const char* what;
    std::string place;
    std::string entry;
    std::function<void()> swap;
    std::vector<std::string> untouched;
  };
  // In the first case big's folder becomes a link to other, so the same path now reaches
  // other/deep. In the second, old itself is replaced by a new directory of the same name.
  const std::vector<Case> cases = {
      {"its folder swapped for a link to another tree", "/big/", "deep",
       [this] {
         std::filesystem::rename(tree.Abs("drive/big"), tree.Abs("drive/big-real"));
         tree.Symlink(tree.Abs("other"), "drive/big");
       },
       {"other/deep/decoy.bin", "drive/big-real/deep/more.bin"}},
      {"itself replaced by another of the same name", "/", "old",
       [this] {
         std::filesystem::rename(tree.Abs("drive/old"), tree.Abs("drive/old-real"));
         tree.WriteFile("drive/old/new.bin", 1000);
       },
       {"drive/old/new.bin", "drive/old-real/a.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto window = Open(c.place);
    const std::optional<EntryTarget> target = EntryAt(window->Controller(), PositionOf(*window, c.entry));
    ASSERT_TRUE(target);
    messages.clear();
    // The swap runs inside the question, after the target was taken and before the answer, so
    // TrashEntry must check the path again once answered.
    EXPECT_FALSE(TrashEntry(*target, window->Controller(), {[&](const QString&) {
                                                              c.swap();
                                                              return true;
                                                            },
                                                            [this](const QString& m) { messages.push_back(m.toStdString()); }}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("was not moved to the trash: " + target->path + " is no longer the entry on display"),
              std::string::npos)
        << messages[0];
    // Both the decoy or the substitute and the original entry must still exist.
    for (const std::string& kept : c.untouched) EXPECT_TRUE(std::filesystem::exists(tree.Abs(kept))) << kept;
    EXPECT_FALSE(std::filesystem::exists(tree.Abs("data-home/Trash/files/" + c.entry)));

    messages.clear();
    // OpenEntry, given the same stale target, refuses with its own message.
    OpenEntry(*target, {[](const QString&) { return true; }, [this](const QString& m) { messages.push_back(m.toStdString()); }});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("was not opened: " + target->path + " is no longer the entry on display"),
              std::string::npos)
        << messages[0];
    // The window is destroyed before the tree is restored. remove_all deletes a symlink itself,
    // not what it points to, so the rename puts the real folder back for the next case.
    window.reset();
    std::filesystem::remove_all(tree.Abs("drive/" + std::string(c.place == "/" ? c.entry : "big")));
    std::filesystem::rename(tree.Abs("drive/" + std::string(c.place == "/" ? c.entry : "big") + "-real"),
                            tree.Abs("drive/" + std::string(c.place == "/" ? c.entry : "big")));
  }
}

}  // namespace
}  // namespace sorvane
