#include "shell/entry_actions.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

#include "chart/size_text.h"
#include "shell/path_handoff.h"
#include "usage/control/current_path.h"
#include "usage/control/main_controller.h"

namespace sorvane {
namespace {

QString FromBytes(const std::string& bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

// The path as Qt's file functions take it, or nothing when the name does not survive the
// round trip (bytes that are not valid text): then Sorvane would reach another file.
std::optional<QString> QtPath(const std::string& path) {
  const QString text = QFile::decodeName(QByteArray::fromStdString(path));
  if (QFile::encodeName(text).toStdString() != path) return std::nullopt;
  return text;
}

}  // namespace

std::optional<EntryTarget> EntryAt(const MainController& controller, int position) {
  const MainState& state = controller.State();
  const UsageView& view = state.view;
  if (view.shown == nullptr || position < 0 || static_cast<std::size_t>(position) >= view.shown->order.size())
    return std::nullopt;
  DirNode* entry = view.shown->order[static_cast<std::size_t>(position)];
  if (IsFreeSpaceEntry(*entry)) return std::nullopt;
  EntryTarget target;
  target.entry = entry;
  target.self = entry == view.self;
  const std::string directory = JoinDrivePath(state.shownDrive, state.shownPath);
  target.path = target.self ? directory : directory + FsName(*entry);
  if (target.self && target.path.size() > 1 && target.path.back() == '/') target.path.pop_back();
  target.shownName = target.self ? std::string("<files>") : entry->name;
  return target;
}

EntryDialogs MessageBoxDialogs(QWidget* parent) {
  return {[parent](const QString& question) {
            return QMessageBox::question(parent, QStringLiteral("Sorvane"), question,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
          },
          // Also called later, when a launcher has failed: the parent may be gone by then.
          [guard = QPointer<QWidget>(parent)](const QString& message) {
            QMessageBox::warning(guard.data(), QStringLiteral("Sorvane"), message);
          }};
}

void OpenEntry(const EntryTarget& target, const EntryDialogs& dialogs) { OpenPath(target.path, dialogs.inform); }

void CopyEntryPath(const EntryTarget& target) { CopyPathToClipboard(target.path); }

bool TrashEntry(const EntryTarget& target, MainController& controller, const EntryDialogs& dialogs) {
  // A dump describes another machine, or this one long ago: the path is not its entry.
  if (target.self || target.entry == nullptr || controller.Dump() != nullptr) return false;
  const QString name = FromBytes(target.shownName);
  const std::optional<QString> path = QtPath(target.path);
  if (!path) {
    dialogs.inform(QStringLiteral("\u201c%1\u201d cannot be moved to the trash: its name is not valid text.").arg(name));
    return false;
  }
  const QString question = QStringLiteral("Move \u201c%1\u201d (%2 bytes) to the trash?")
                               .arg(name, FromBytes(FormatThousands(target.entry->treeBytes)));
  if (!dialogs.confirm(question)) return false;
  QFile file(*path);
  if (!file.moveToTrash()) {
    dialogs.inform(QStringLiteral("\u201c%1\u201d could not be moved to the trash: %2").arg(name, file.errorString()));
    return false;
  }
  // Qt 6.4 reports success when it could not make the trash folder, having moved the
  // entry to "files" below the working directory: put it back and say so.
  const QString where = file.fileName();
  if (QDir::isRelativePath(where)) {
    const bool back = QFile::rename(where, *path);
    const QString files = QFileInfo(where).path();
    const QString info = QFileInfo(files).path() + QStringLiteral("/info");
    QFile::remove(info + QStringLiteral("/") + QFileInfo(where).fileName() + QStringLiteral(".trashinfo"));
    QDir().rmdir(files);  // only when they hold nothing else
    QDir().rmdir(info);
    dialogs.inform(back ? QStringLiteral("\u201c%1\u201d could not be moved to the trash: there is no trash folder "
                                         "for it.").arg(name)
                        : QStringLiteral("\u201c%1\u201d could not be moved to the trash and was left at %2.")
                              .arg(name, QDir(where).absolutePath()));
    return false;
  }
  controller.RemoveEntry(*target.entry);
  return true;
}

void AddEntryActions(QMenu& menu, const EntryTarget& target, MainController& controller,
                     const EntryDialogs& dialogs) {
  const bool onDisk = controller.Dump() == nullptr;
  menu.addAction(QStringLiteral("&Open"), [target, dialogs] { OpenEntry(target, dialogs); })->setEnabled(onDisk);
  menu.addAction(QStringLiteral("&Copy Path"), QKeySequence::Copy, [target] { CopyEntryPath(target); });
  QAction* trash = menu.addAction(QStringLiteral("Move to &Trash..."), QKeySequence::Delete,
                                  [target, &controller, dialogs] { TrashEntry(target, controller, dialogs); });
  trash->setEnabled(onDisk && !target.self && !controller.DisplayReplaced() && !controller.Rebuilding());
}

}  // namespace sorvane
