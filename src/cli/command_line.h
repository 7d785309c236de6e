#pragma once
// What the command line asks for.

#include <optional>
#include <string>

namespace sorvane {

enum class RunMode { Window, List, Files, Report, Pdf, Screenshot, Help, Version };

struct CommandLine {
  RunMode mode = RunMode::Window;
  std::string directory;      // empty: the working directory's file system
  std::string outputFile;     // --pdf FILE, --screenshot FILE
  unsigned threads = 0;       // 0: one per core
  bool apparentSize = false;
  bool freeSpace = false;     // show the free-space entry at a drive's root
  int windowWidth = 500;      // --size, for --screenshot
  int windowHeight = 400;
};

struct ParseResult {
  std::optional<CommandLine> commandLine;
  std::string error;  // one line, when commandLine is empty
};

ParseResult ParseCommandLine(int argc, char** argv);

// The --help text.
std::string UsageText();

inline constexpr const char* kVersionText = "Sorvane V1.4";

}  // namespace sorvane
