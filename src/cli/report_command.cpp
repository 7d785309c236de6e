#include "cli/report_command.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "chart/status_lines.h"
#include "report/report_layout.h"
#include "report/report_pdf_qt.h"
#include "cli/headless_port.h"
#include "cli/history_command.h"
#include "shell/app_identity.h"
#include "shell/window_app.h"
#include "usage/control/main_controller.h"

namespace sorvane {

int RunReportCommand(const CommandLine& cl, int argc, char** argv) {
  // Read only: a report never writes the settings file, not even on a first run.
  Settings settings = CommandSettings(cl);

  HeadlessPort port;
  MainController controller(settings, port);
  SystemDriveSource drives;
  if (const int status = StartHeadless(controller, port, cl, drives); status >= 0) return status;

  const MainState& state = controller.State();
  ReportInputs inputs;
  inputs.view = &controller.View();
  inputs.path = ShownText(DisplayPath(state.driveString, state.currentPath), settings.labels);
  inputs.drive.driveString = ShownText(state.driveString, settings.labels);
  if (controller.Dump() != nullptr) {
    inputs.freeSpaceLine = false;
  } else {
    std::string mount = state.driveString;
    const DriveBox box = FillDriveBox(mount, drives);
    if (box.selected >= 0 && box.items[box.selected].mountPoint == state.driveString)
      inputs.drive.volumeName = SelectedVolumeName(box.items[box.selected].itemText, state.driveString);
    const FreeSpace free = GetFreeSpace(state.driveString);
    inputs.drive.freeBytes = free.freeBytes;
    inputs.drive.percent = static_cast<int>(free.percent);
  }
  inputs.excluded = controller.Control().ExcludedEntries();
  inputs.labels = settings.labels;
  inputs.print = settings.print;
  inputs.time = LocalTimeNow();

  NameUnreadable(controller);
  ReportUnreadable(controller.Control().UnreadableDirs());
  ReportExcluded(controller.Control().ExcludedEntries());
  RecordIfAsked(cl, controller, settings);

  if (cl.mode == RunMode::Report) {
    const std::string text = ReportText(inputs);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (NoDisplay()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  SetApplicationIdentity();
  const std::string error = WriteReportPdf(cl.outputFile, inputs);
  if (!error.empty()) {
    std::fprintf(stderr, "sorvane: %s\n", error.c_str());
    return 2;
  }
  return 0;
}

}  // namespace sorvane
