/*
 * Turns an entry on display into an EntryTarget and carries out Open, Open Containing Folder, Copy
 * Path and Move to Trash on it, and builds the menus and window shortcuts that offer these.
 * EntryAt records the drive, place, name, path, size and on-disk identity when the user points at
 * the entry. Open and Move to Trash later compare that identity with what the path names now. Move
 * to Trash also asks the EntryDisplay again after its question. MainEntryDisplay adapts
 * MainController to EntryDisplay. Menu actions copy the target and dialogs, but hold the display
 * or controller by reference.
 */
#include "shell/entry_actions.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include "chart/size_text.h"
#include "shell/path_handoff.h"
#include "usage/control/current_path.h"
#include "usage/control/main_controller.h"

namespace sorvane {
namespace {

// Turns bytes into text for messages. Sequences that are not valid UTF-8 become replacement
// characters, so in this file the result only reaches the user and never a file function.
QString FromBytes(const std::string& bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

// The path as Qt's file functions take it, or nothing when the name does not survive the
// round trip (bytes that are not valid text): then Sorvane would reach another file.
std::optional<QString> QtPath(const std::string& path) {
  // decodeName and encodeName use the local 8-bit encoding. A name with a byte sequence that
  // encoding cannot represent decodes to different characters and encodes back to other bytes, so
  // the comparison fails.
  const QString text = QFile::decodeName(QByteArray::fromStdString(path));
  if (QFile::encodeName(text).toStdString() != path) return std::nullopt;
  return text;
}

}  // namespace

// A dump is loaded exactly when the controller holds one.
bool MainEntryDisplay::FromDump() const { return controller_.Dump() != nullptr; }

bool MainEntryDisplay::Replacing() const { return controller_.DisplayReplaced(); }

// Looks the entry up again by drive, place and name instead of keeping a pointer. A false result
// means the display moved elsewhere or the entry left it.
bool MainEntryDisplay::Shows(const EntryTarget& target) const {
  return controller_.ShownEntry(target.drive, target.place, target.name) != nullptr;
}

void MainEntryDisplay::Trashed(const EntryTarget& target) {
  // Repeats the lookup rather than trusting the earlier Shows. If the entry has gone, nothing is
  // removed.
  if (DirNode* entry = controller_.ShownEntry(target.drive, target.place, target.name)) controller_.RemoveEntry(*entry);
}

// Positions are indexes into the shown node's order. A negative or too-large position, no shown
// node, or the free-space slice gives nothing.
std::optional<EntryTarget> EntryAt(const MainController& controller, int position) {
  const MainState& state = controller.State();
  const UsageView& view = state.view;
  if (view.shown == nullptr || position < 0 || static_cast<std::size_t>(position) >= view.shown->order.size())
    return std::nullopt;
  const DirNode* entry = view.shown->order[static_cast<std::size_t>(position)];
  if (IsFreeSpaceEntry(*entry)) return std::nullopt;
  EntryTarget target;
  // The self entry is recognised by pointer identity with the view's self node. It keeps an empty
  // name, so its path is the directory itself.
  target.self = entry == view.self;
  target.drive = state.shownDrive;
  target.place = state.shownPath;
  if (!target.self) target.name = FsName(*entry);
  const std::string directory = JoinDrivePath(state.shownDrive, state.shownPath);
  target.path = target.self ? directory : directory + target.name;
  // A trailing slash is dropped from the self entry's path, except for the root: "/a/b/" becomes
  // "/a/b", while "/" stays "/".
  if (target.self && target.path.size() > 1 && target.path.back() == '/') target.path.pop_back();
  target.shownName = target.self ? std::string("<files>") : entry->name;
  target.bytes = entry->treeBytes;
  // For a dump the identity stays default-constructed, because the paths do not describe this
  // machine's files.
  if (!controller.Dump()) target.identity = IdentifyBelow(target.drive, target.place, target.name);
  return target;
}

// The question's default button is No, so a bare Enter declines the trash.
EntryDialogs MessageBoxDialogs(QWidget* parent) {
  return {[parent](const QString& question) {
            return QMessageBox::question(parent, QStringLiteral("Sorvane"), question,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
          },
          // Also called later, when a launcher has failed: the parent may be gone by then.
          [guard = QPointer<QWidget>(parent)](const QString& message) {
            // Once the parent is destroyed the guard yields null, and the warning shows without a
            // parent.
            QMessageBox::warning(guard.data(), QStringLiteral("Sorvane"), message);
          }};
}

namespace {

// Whether the path still names the file the action began with; says why not otherwise.
bool StillTheSameFile(const EntryTarget& target, const QString& refusal, const EntryDialogs& dialogs) {
  // The refusal must hold one %1 for the shown name; the path sentence is appended. Example:
  // "“a.txt” was not opened: /x/a.txt is no longer the entry on display."
  if (SameFile(IdentifyBelow(target.drive, target.place, target.name), target.identity)) return true;
  dialogs.inform(refusal.arg(FromBytes(target.shownName)) +
                 QStringLiteral(" %1 is no longer the entry on display.").arg(FromBytes(target.path)));
  return false;
}

}  // namespace

void OpenEntry(const EntryTarget& target, const EntryDialogs& dialogs) {
  // The check runs when the action fires, not when the menu opened.
  if (!StillTheSameFile(target, QStringLiteral("\u201c%1\u201d was not opened:"), dialogs)) return;
  OpenPath(target.path, dialogs.inform);
}

void OpenContainingFolder(const EntryTarget& target, const EntryDialogs& dialogs) {
  // No identity check here: the folder is opened by drive and place alone.
  OpenPath(JoinDrivePath(target.drive, target.place), dialogs.inform);
}

void CopyEntryPath(const EntryTarget& target) { CopyPathToClipboard(target.path); }

bool TrashEntry(const EntryTarget& target, MainController& controller, const EntryDialogs& dialogs) {
  // A temporary adapter over the controller, alive only for this call.
  MainEntryDisplay display(controller);
  return TrashEntry(target, display, dialogs);
}

bool TrashEntry(const EntryTarget& target, EntryDisplay& display, const EntryDialogs& dialogs) {
  // Cheap refusals come first, with no message: the self entry, a dump, or a display being
  // replaced. The menus grey the action out in these cases.
  if (target.self || display.FromDump() || display.Replacing()) return false;
  const QString name = FromBytes(target.shownName);
  // The name is tested before the question, so the user is never asked about an entry that cannot
  // be moved.
  const std::optional<QString> path = QtPath(target.path);
  if (!path) {
    dialogs.inform(QStringLiteral("\u201c%1\u201d cannot be moved to the trash: its name is not valid text.").arg(name));
    return false;
  }
  const QString question = QStringLiteral("Move \u201c%1\u201d (%2 bytes) to the trash?")
                               .arg(name, FromBytes(FormatThousands(target.bytes)));
  if (!dialogs.confirm(question)) return false;
  // The question ran the event loop: what it asked about may have left the display.
  if (display.Replacing() || !display.Shows(target)) {
    dialogs.inform(QStringLiteral("\u201c%1\u201d was not moved to the trash: the display changed while you were "
                                  "asked.").arg(name));
    return false;
  }
  // The identity is checked after the question because the user may take any time to answer.
  if (!StillTheSameFile(target, QStringLiteral("\u201c%1\u201d was not moved to the trash:"), dialogs)) return false;
  QFile file(*path);
  if (!file.moveToTrash()) {
    dialogs.inform(QStringLiteral("\u201c%1\u201d could not be moved to the trash: %2").arg(name, file.errorString()));
    return false;
  }
  // Qt 6.4 reports success when it could not make the trash folder, having moved the
  // entry to "files" below the working directory: put it back and say so.
  const QString where = file.fileName();
  // A relative name after a reported success marks the fallback. For example, "files/a.txt" gives
  // files "files", info "./info" and the record "./info/a.txt.trashinfo", which are removed after
  // the entry is renamed back.
  if (QDir::isRelativePath(where)) {
    const bool back = QFile::rename(where, *path);
    const QString files = QFileInfo(where).path();
    const QString info = QFileInfo(files).path() + QStringLiteral("/info");
    QFile::remove(info + QStringLiteral("/") + QFileInfo(where).fileName() + QStringLiteral(".trashinfo"));
    QDir().rmdir(files);  // only when they hold nothing else
    QDir().rmdir(info);
    // The message depends on whether the rename back succeeded. If it failed, the user is shown
    // the absolute place the entry now lies.
    dialogs.inform(back ? QStringLiteral("\u201c%1\u201d could not be moved to the trash: there is no trash folder "
                                         "for it.").arg(name)
                        : QStringLiteral("\u201c%1\u201d could not be moved to the trash and was left at %2.")
                              .arg(name, QDir(where).absolutePath()));
    return false;
  }
  // The display drops the entry only after a real move to the trash.
  display.Trashed(target);
  return true;
}

namespace {

// Open and Open Containing Folder need real files (not a dump). Copy Path is always enabled, even
// for a dump or the self entry. Trash also needs a non-self entry and a display that is not being
// replaced. The lambdas copy target and dialogs, so the caller's copies may go before the menu
// closes.
void AddActions(QMenu& menu, const EntryTarget& target, bool onDisk, bool trashable, const EntryDialogs& dialogs,
                std::function<void()> trash, bool containingFolder = false) {
  menu.addAction(QStringLiteral("&Open"), [target, dialogs] { OpenEntry(target, dialogs); })->setEnabled(onDisk);
  if (containingFolder)
    menu.addAction(QStringLiteral("Open Containing &Folder"), [target, dialogs] {
          OpenContainingFolder(target, dialogs);
        })->setEnabled(onDisk);
  menu.addAction(QStringLiteral("&Copy Path"), QKeySequence::Copy, [target] { CopyEntryPath(target); });
  menu.addAction(QStringLiteral("Move to &Trash..."), QKeySequence::Delete, std::move(trash))
      ->setEnabled(onDisk && !target.self && trashable);
}

}  // namespace

void AddEntryActions(QMenu& menu, const EntryTarget& target, EntryDisplay& display, const EntryDialogs& dialogs) {
  // The display is captured by reference, so it must outlive the menu.
  AddActions(menu, target, !display.FromDump(), !display.Replacing(), dialogs,
             [target, &display, dialogs] { TrashEntry(target, display, dialogs); });
}

void AddFileActions(QMenu& menu, const EntryTarget& target, EntryDisplay& display, const EntryDialogs& dialogs) {
  AddActions(
      menu, target, !display.FromDump(), !display.Replacing(), dialogs,
      [target, &display, dialogs] { TrashEntry(target, display, dialogs); }, true);
}

void AddEntryActions(QMenu& menu, const EntryTarget& target, MainController& controller,
                     const EntryDialogs& dialogs) {
  // This variant also greys Trash out while the controller rebuilds, as well as while its display
  // is replaced.
  AddActions(menu, target, controller.Dump() == nullptr, !controller.DisplayReplaced() && !controller.Rebuilding(),
             dialogs, [target, &controller, dialogs] { TrashEntry(target, controller, dialogs); });
}

void AddFileShortcuts(QWidget& window, std::function<std::optional<EntryTarget>()> chosen, EntryDisplay& display,
                      const EntryDialogs& dialogs) {
  // WindowShortcut makes each key work from any widget inside the window. The actions are children
  // of the window and die with it.
  const auto add = [&window](const QKeySequence& key, std::function<void()> act) {
    auto* action = new QAction(&window);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, &window, std::move(act));
    window.addAction(action);
  };
  // chosen runs at each key press, so the target and its identity are read fresh each time. An
  // empty choice does nothing.
  add(QKeySequence::Delete, [chosen, &display, &dialogs] {
    if (const std::optional<EntryTarget> target = chosen()) TrashEntry(*target, display, dialogs);
  });
  add(QKeySequence::Copy, [chosen] {
    if (const std::optional<EntryTarget> target = chosen()) CopyEntryPath(*target);
  });
}

}  // namespace sorvane
