#pragma once
// What the command line asks for.

#include <optional>
#include <string>
#include <vector>

#include "usage/control/window_options.h"
#include "version.h"

namespace sorvane {

enum class RunMode {
  Window, List, Files, Top, Types, Report, Pdf, Screenshot, Export, Account, History, ForgetHistory, Help, Version
};

struct CommandLine {
  RunMode mode = RunMode::Window;
  std::string directory;      // empty: the working directory's file system
  std::string outputFile;     // --pdf FILE, --screenshot FILE, --export FILE ("-": standard output)
  std::string importFile;     // --import FILE ("-": standard input): the tree comes from this dump
  std::vector<std::string> excludePatterns;  // --exclude, and the lines of --exclude-from files
  bool excludeCaches = false;                // --exclude-caches
  unsigned threads = 0;       // 0: DefaultScanThreads(), one per core plus six, for every walk
  // --apparent-size (true) or --disk-usage (false), over [Scan] ApparentSize for this run.
  std::optional<bool> apparentSize = std::nullopt;
  bool freeSpace = false;     // show the free-space entry at a drive's root
  bool record = false;        // --record: --list, --report and --export add their scan to the history
  std::string since;          // --since: "last", a date (YYYY-MM-DD) or a dump to compare --list with
  std::size_t topCount = 0;   // --top N
  int windowWidth = 500;      // --size, for --screenshot
  int windowHeight = 400;

  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

struct ParseResult {
  std::optional<CommandLine> commandLine;
  std::string error;  // one line, when commandLine is empty
};

// Arguments are bytes: a directory or file name reaches the command line exactly as given,
// whatever its encoding.
ParseResult ParseCommandLine(int argc, char** argv);

// What the window and its picture take from the command line.
WindowOptions WindowOptionsOf(const CommandLine& commandLine);

// The --help text.
std::string UsageText();

// SORVANE_VERSION comes from the header CMake generates from the project's version.
inline constexpr const char* kVersion = SORVANE_VERSION;
inline constexpr const char* kVersionText = "Sorvane V" SORVANE_VERSION;

}  // namespace sorvane
