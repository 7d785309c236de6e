#pragma once
// "Sorvane: Drive Accounting": where every byte of the drive on display is, as a pie of the
// parts and a list that says how sure each figure is, how it was found, which processes
// hold deleted files and which mount points cover folders. Modeless, one at a time.

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "usage/drives/account_facts.h"
#include "usage/scan/scan_control.h"

class QLabel;
class QTreeWidget;

namespace sorvane {

template <class Job>
class JobRunner;
class AccountPie;

class DriveAccountWindow : public QDialog {
 public:
  // totals: the scan of the drive's root that the main window holds; without them the
  // window scans the root itself.
  DriveAccountWindow(std::string mountPoint, std::optional<ScanTotals> totals, const QFont& chartFont,
                     QWidget* parent);
  ~DriveAccountWindow() override;

  // The parts shown, once the worker is done.
  const std::optional<DriveAccount>& Account() const { return account_; }
  QTreeWidget* PartList() const { return list_; }

 private:
  void Show(std::unique_ptr<AccountJob> job);

  std::string mountPoint_;
  ScanControl control_;
  std::unique_ptr<JobRunner<AccountJob>> runner_;
  std::optional<DriveAccount> account_;
  QLabel* heading_ = nullptr;
  AccountPie* pie_ = nullptr;
  QTreeWidget* list_ = nullptr;
};

}  // namespace sorvane
