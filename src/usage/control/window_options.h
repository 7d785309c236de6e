#pragma once
// What the command line asks of the window: filled by the command line, read by the shell.

#include <optional>
#include <string>
#include <vector>

namespace sorvane {

struct WindowOptions {
  std::string directory;      // empty: the working directory's file system
  std::string importFile;     // a dump to show instead of a disk ("-": standard input)
  std::string outputFile;     // the PNG of --screenshot
  std::vector<std::string> excludePatterns;
  bool excludeCaches = false;
  unsigned threads = 0;       // 0: the scan's default
  std::optional<bool> apparentSize;  // over [Scan] ApparentSize for this run
  int windowWidth = 500;
  int windowHeight = 400;
};

}  // namespace sorvane
