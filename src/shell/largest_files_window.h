#pragma once
// "Sorvane: Largest Files": the largest files the scans kept below the directory on
// display, in a table that sorts by any column, with the legend's actions on each file.
// Modeless; the main window keeps at most one and tells it when its display changes.

#include <QDialog>
#include <optional>
#include <string>

#include "shell/entry_actions.h"

class QLabel;
class QPushButton;
class QTreeView;

namespace sorvane {

class LargestFilesModel;
class MainController;
struct Settings;

class LargestFilesWindow : public QDialog {
 public:
  LargestFilesWindow(MainController& controller, const Settings& settings, QWidget* owner);
  ~LargestFilesWindow() override;

  // Lists the kept files below the directory on display again: it moved, a scan landed, a
  // file went, or the unit changed.
  void Refill();
  // Lists only the files of that extension (empty: files without one); nothing: every type.
  void ShowType(std::optional<std::string> extension);
  const std::optional<std::string>& Type() const { return type_; }

  LargestFilesModel* Rows() const { return model_; }
  QTreeView* List() const { return list_; }
  QLabel* Heading() const { return heading_; }
  QLabel* Summary() const { return summary_; }
  QPushButton* AllTypesButton() const { return allTypes_; }

  // The file of the table's row as the entry actions see it, or nothing. Reads what its
  // path names on disk now.
  std::optional<EntryTarget> FileAt(int row) const;
  // The table's current row, or -1.
  int ChosenRow() const;
  void ShowFileMenu(int row, QPoint at);
  // How the actions ask and tell; tests answer for the user here.
  void SetEntryDialogs(EntryDialogs dialogs) { dialogs_ = std::move(dialogs); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddShortcuts();
  void ShowHeading();
  void FitSizeColumn();
  void OpenRow(int row);

  // The kept files as the entry actions see them.
  class Listing final : public EntryDisplay {
   public:
    explicit Listing(LargestFilesWindow& window) : window_(window) {}
    bool FromDump() const override;
    bool Replacing() const override;
    bool Shows(const EntryTarget& target) const override;
    void Trashed(const EntryTarget& target) override;

   private:
    LargestFilesWindow& window_;
  };

  MainController& controller_;
  const Settings& settings_;
  Listing listing_{*this};
  EntryDialogs dialogs_;
  std::optional<std::string> type_;
  LargestFilesModel* model_ = nullptr;
  QLabel* heading_ = nullptr;
  QTreeView* list_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* allTypes_ = nullptr;
  QString headingText_;
};

}  // namespace sorvane
