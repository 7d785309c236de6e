#pragma once
// What a user can do with an entry found on the pie, in the legend or in the Files window:
// open it in the desktop's file manager, copy its path, or move it to the trash. The free
// space and the navigation items have no actions; the directory's own files (the self
// entry) can be opened and copied, as the directory itself, but not trashed.
//
// A menu and a question run the event loop, and a rebuild landing there releases the
// records it replaces. So an action holds no record: it names the entry by its place and
// name, asks the display for it again after each, and checks that the path still leads to
// the file it named when the action began.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "io/file_identity.h"

class QMenu;
class QWidget;

namespace sorvane {

class MainController;

// An entry as the actions see it.
struct EntryTarget {
  bool self = false;       // the directory's own files: the directory itself
  std::string path;        // bytes, as the file system names it
  std::string shownName;   // as the legend shows it
  std::uint64_t bytes = 0; // its size when the action began
  // Where the display showed it: the drive, the place below it ("/" or "/a/b/") and its
  // name there (the listing's bytes; empty for the self entry).
  std::string drive;
  std::string place;
  std::string name;
  // What the path named on disk when the action began; not valid for a dump's entry, or
  // when the path led nowhere without a symbolic link.
  FileIdentity identity;
};

// The display an entry was found in.
class EntryDisplay {
 public:
  virtual ~EntryDisplay() = default;
  // A dump describes another machine, or this one long ago: its paths are not its entries.
  virtual bool FromDump() const = 0;
  // The display is being replaced: none of its entries may be trashed now.
  virtual bool Replacing() const = 0;
  // Whether the display still shows the entry at its place under its name.
  virtual bool Shows(const EntryTarget& target) const = 0;
  // The entry went to the trash: the display takes it out. Called right after Shows held.
  virtual void Trashed(const EntryTarget& target) = 0;
};

// The main window's display.
class MainEntryDisplay final : public EntryDisplay {
 public:
  explicit MainEntryDisplay(MainController& controller) : controller_(controller) {}
  bool FromDump() const override;
  bool Replacing() const override;
  bool Shows(const EntryTarget& target) const override;
  void Trashed(const EntryTarget& target) override;

 private:
  MainController& controller_;
};

// The entry at position of the order index on display, or nothing for a position without
// an entry or the free space. Reads what the path names on disk now.
std::optional<EntryTarget> EntryAt(const MainController& controller, int position);

// How the actions talk to the user; a test answers for them.
struct EntryDialogs {
  std::function<bool(const QString& question)> confirm;  // true: go ahead
  std::function<void(const QString& message)> inform;
};

// The desktop's message boxes, owned by parent.
EntryDialogs MessageBoxDialogs(QWidget* parent);

// Opens the entry's exact bytes with the desktop's application for it, unless its path now
// names another file (says so then); a failure of the launcher is told through
// dialogs.inform, later, once the launcher has ended.
void OpenEntry(const EntryTarget& target, const EntryDialogs& dialogs);
// Opens the folder that holds the entry with the desktop's application for folders.
void OpenContainingFolder(const EntryTarget& target, const EntryDialogs& dialogs);
// The exact bytes: a file URI, and as text the path or, when it is not valid UTF-8, the
// path quoted for a shell.
void CopyEntryPath(const EntryTarget& target);
// Asks first, naming the entry and its size; moves it to the trash of its file system and
// takes it out of the display. Nothing is ever deleted outright, and nothing is moved when
// the display no longer shows the entry after the question or its path names another file.
// True when moved.
bool TrashEntry(const EntryTarget& target, EntryDisplay& display, const EntryDialogs& dialogs);
bool TrashEntry(const EntryTarget& target, MainController& controller, const EntryDialogs& dialogs);

// The context menu for the entry: Open, Copy Path (Ctrl+C), Move to Trash (Delete). The
// display must outlive the menu.
void AddEntryActions(QMenu& menu, const EntryTarget& target, EntryDisplay& display, const EntryDialogs& dialogs);
// The same with Open Containing Folder after Open, for a list whose files lie in many folders.
void AddFileActions(QMenu& menu, const EntryTarget& target, EntryDisplay& display, const EntryDialogs& dialogs);
void AddEntryActions(QMenu& menu, const EntryTarget& target, MainController& controller,
                     const EntryDialogs& dialogs);

// Delete (Move to Trash) and Ctrl+C (Copy Path) for the file chosen in a list of files,
// anywhere in window; chosen gives it, or nothing. display and dialogs outlive window.
void AddFileShortcuts(QWidget& window, std::function<std::optional<EntryTarget>()> chosen, EntryDisplay& display,
                      const EntryDialogs& dialogs);

}  // namespace sorvane
