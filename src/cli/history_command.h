#pragma once
// The command line's use of the scan history: --record, --since, --history, --forget-history.

#include <optional>
#include <string>

#include "cli/command_line.h"
#include "settings/settings_records.h"
#include "usage/control/history_change.h"
#include "usage/control/main_controller.h"
#include "usage/drives/drives.h"

namespace sorvane {

HistoryLimits LimitsOf(const Settings& settings);

// The snapshot of the controller's tree, ready for the store: the place, the time, the size
// mode and exclusions the scan used.
HistorySnapshot SnapshotOfView(const MainController& controller, const Settings& settings);

// With --record, adds the controller's scan to the history (a dump's tree never).
void RecordIfAsked(const CommandLine& commandLine, const MainController& controller, const Settings& settings);

// Whether --export is to build the folders' tree beside the dump, for the history.
bool WantsExportTree(const CommandLine& commandLine, const Settings& settings);
// With --record, adds the scan --export wrote to the history: tree is the folders' tree the
// same walk built (WantsExportTree), whatever the dump went to, standard output included.
void RecordExport(const CommandLine& commandLine, const StartPlace& place, const Settings& settings,
                  const DirNode* tree);

// The changes of the shown directory's entries since --since's scan or dump; nothing
// (error: one line) when there is nothing to compare with.
std::optional<DirChanges> ChangesSince(const CommandLine& commandLine, const MainController& controller,
                                       const Settings& settings, std::string& error);

// --history: the stored scans of the directory, one a line: date, total, change.
int RunHistoryCommand(const CommandLine& commandLine);
// --forget-history.
int RunForgetHistoryCommand();

}  // namespace sorvane
