#include "cli/command_line.h"

#include <charconv>
#include <cstring>

namespace sorvane {
namespace {

bool ParseThreads(const char* text, unsigned& out) {
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && ptr == end && out >= 1 && out <= 1024;
}

bool ParseSize(const char* text, int& width, int& height) {
  const char* x = std::strchr(text, 'x');
  if (x == nullptr) return false;
  int w = 0, h = 0;
  auto [p1, e1] = std::from_chars(text, x, w);
  auto [p2, e2] = std::from_chars(x + 1, text + std::strlen(text), h);
  if (e1 != std::errc() || e2 != std::errc() || p1 != x || *p2 != '\0' || w < 1 || h < 1 || w > 10000 || h > 10000)
    return false;
  width = w;
  height = h;
  return true;
}

}  // namespace

std::string UsageText() {
  return "Usage: sorvane [OPTION]... [DIRECTORY]\n"
         "Shows where the space on a disk has gone, as a pie of the directory's entries.\n"
         "\n"
         "  --list              print the directory's entries, largest first, and exit\n"
         "  --files             print the directory's own files, largest first, and exit\n"
         "  --free-space        with --list: show the drive's free space at its root\n"
         "  --report            print the report of the directory and exit\n"
         "  --pdf FILE          write the report as a one-page PDF and exit\n"
         "  --screenshot FILE   render the window after its first scan to a PNG and exit\n"
         "  --size WxH          with --screenshot: the window's size (default 500x400)\n"
         "  --apparent-size     count file sizes instead of the blocks they occupy\n"
         "  --threads N         scan with N threads (default: one per core)\n"
         "  --help              show this help and exit\n"
         "  --version           show the version and exit\n";
}

ParseResult ParseCommandLine(int argc, char** argv) {
  CommandLine cl;
  bool modeSet = false;
  auto setMode = [&](RunMode mode) {
    if (modeSet && cl.mode != mode) return false;
    cl.mode = mode;
    modeSet = true;
    return true;
  };
  bool endOfOptions = false;
  bool haveDirectory = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        endOfOptions = true;
      } else if (arg == "--help" || arg == "-h") {
        cl.mode = RunMode::Help;
        return {cl, {}};
      } else if (arg == "--version") {
        cl.mode = RunMode::Version;
        return {cl, {}};
      } else if (arg == "--list") {
        if (!setMode(RunMode::List)) return {std::nullopt, "sorvane: --list cannot be combined with another mode"};
      } else if (arg == "--files") {
        if (!setMode(RunMode::Files)) return {std::nullopt, "sorvane: --files cannot be combined with another mode"};
      } else if (arg == "--report") {
        if (!setMode(RunMode::Report)) return {std::nullopt, "sorvane: --report cannot be combined with another mode"};
      } else if (arg == "--pdf" || arg == "--screenshot") {
        const RunMode mode = arg == "--pdf" ? RunMode::Pdf : RunMode::Screenshot;
        if (!setMode(mode)) return {std::nullopt, "sorvane: " + arg + " cannot be combined with another mode"};
        if (i + 1 >= argc) return {std::nullopt, "sorvane: " + arg + " needs a file name"};
        cl.outputFile = argv[++i];
      } else if (arg == "--size") {
        if (i + 1 >= argc || !ParseSize(argv[i + 1], cl.windowWidth, cl.windowHeight))
          return {std::nullopt, "sorvane: --size takes WIDTHxHEIGHT, for example 800x600"};
        ++i;
      } else if (arg == "--free-space") {
        cl.freeSpace = true;
      } else if (arg == "--apparent-size") {
        cl.apparentSize = true;
      } else if (arg == "--threads" || arg.rfind("--threads=", 0) == 0) {
        std::string value;
        if (arg == "--threads") {
          if (i + 1 >= argc) return {std::nullopt, "sorvane: --threads needs a number"};
          value = argv[++i];
        } else {
          value = arg.substr(std::strlen("--threads="));
        }
        if (!ParseThreads(value.c_str(), cl.threads))
          return {std::nullopt, "sorvane: --threads takes a whole number from 1 to 1024, not '" + value + "'"};
      } else {
        return {std::nullopt, "sorvane: unknown option '" + arg + "' (see sorvane --help)"};
      }
    } else {
      if (haveDirectory) return {std::nullopt, "sorvane: more than one directory given: '" + arg + "'"};
      cl.directory = arg;
      haveDirectory = true;
    }
  }
  return {cl, {}};
}

}  // namespace sorvane
