#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "cli/files_command.h"
#include "cli/list_command.h"
#include "usage/dir_fd.h"

namespace {

// The window, the report and the PDF live in libsorvane_gui.so beside this program.
int RunGui(int argc, char** argv) {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string(argv[0]);
  dir = dir.substr(0, dir.rfind('/') + 1);
  void* gui = ::dlopen((dir + "libsorvane_gui.so").c_str(), RTLD_NOW | RTLD_LOCAL);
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
    default:
      return RunGui(argc, argv);
  }
}
