#pragma once
// What a user can do with an entry found on the pie or in the legend: open it in the
// desktop's file manager, copy its path, or move it to the trash. The free space and the
// navigation items have no actions; the directory's own files (the self entry) can be
// opened and copied, as the directory itself, but not trashed.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "usage/tree/dir_node.h"

class QMenu;
class QWidget;

namespace sorvane {

class MainController;

// The entry at a position of the order index on display, as the actions see it.
struct EntryTarget {
  DirNode* entry = nullptr;
  bool self = false;       // the directory's own files: the directory itself
  std::string path;        // bytes, as the file system names it
  std::string shownName;   // as the legend shows it
};

// The entry at position, or nothing for a position without an entry or the free space.
std::optional<EntryTarget> EntryAt(const MainController& controller, int position);

// How the actions talk to the user; a test answers for them.
struct EntryDialogs {
  std::function<bool(const QString& question)> confirm;  // true: go ahead
  std::function<void(const QString& message)> inform;
};

// The desktop's message boxes, owned by parent.
EntryDialogs MessageBoxDialogs(QWidget* parent);

// Opens the entry's exact bytes with the desktop's application for it; a failure is told
// through dialogs.inform, later, once the launcher has ended.
void OpenEntry(const EntryTarget& target, const EntryDialogs& dialogs);
// The exact bytes: a file URI, and as text the path or, when it is not valid UTF-8, the
// path quoted for a shell.
void CopyEntryPath(const EntryTarget& target);
// Asks first, naming the entry and its size; moves it to the trash of its file system and
// takes it out of the tree on display. Nothing is ever deleted outright. True when moved.
bool TrashEntry(const EntryTarget& target, MainController& controller, const EntryDialogs& dialogs);

// The context menu for the entry: Open, Copy Path (Ctrl+C), Move to Trash (Delete).
void AddEntryActions(QMenu& menu, const EntryTarget& target, MainController& controller,
                     const EntryDialogs& dialogs);

}  // namespace sorvane
