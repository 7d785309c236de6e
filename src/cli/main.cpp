#include <dlfcn.h>

#include <cstdio>

#include "cli/account_command.h"
#include "cli/command_line.h"
#include "cli/export_command.h"
#include "cli/files_command.h"
#include "cli/history_command.h"
#include "cli/list_command.h"
#include "cli/top_command.h"
#include "io/dir_fd.h"

namespace {

// The window, the report and the PDF live in libsorvane_gui.so, found through this
// program's run path: beside it in the build folder, in the private library folder once
// installed.
int RunGui(int argc, char** argv) {
  void* gui = ::dlopen("libsorvane_gui.so", RTLD_NOW | RTLD_LOCAL);
  if (gui == nullptr) {
    std::fprintf(stderr, "sorvane: cannot load the window library: %s\n", ::dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<int (*)(int, char**)>(::dlsym(gui, "SorvaneGuiMain"));
  if (entry == nullptr) {
    std::fprintf(stderr, "sorvane: the window library is damaged: %s\n", ::dlerror());
    return 1;
  }
  // Not unloaded: Qt's own threads and exit handlers may still run from it.
  return entry(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sorvane;
  RaiseOpenFileLimit();
  const ParseResult parsed = ParseCommandLine(argc, argv);
  if (!parsed.commandLine) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return 2;
  }
  const CommandLine& cl = *parsed.commandLine;
  switch (cl.mode) {
    case RunMode::Help:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case RunMode::Version:
      std::printf("%s\n", kVersionText);
      return 0;
    case RunMode::List:
      return RunListCommand(cl);
    case RunMode::Files:
      return RunFilesCommand(cl);
    case RunMode::Top:
      return RunTopCommand(cl);
    case RunMode::Types:
      return RunTypesCommand(cl);
    case RunMode::Export:
      return RunExportCommand(cl);
    case RunMode::Account:
      return RunAccountCommand(cl);
    case RunMode::History:
      return RunHistoryCommand(cl);
    case RunMode::ForgetHistory:
      return RunForgetHistoryCommand();
    default:
      return RunGui(argc, argv);
  }
}
