// Fuzzes the command line: the input is the arguments, separated by NUL bytes. Checked on
// every input: parsing gives either a command line or one error line of ours, never both;
// a command line's values are within their ranges; the same arguments parse the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

sorvane::ParseResult Parse(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return sorvane::ParseCommandLine(static_cast<int>(words.size()), argv.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words{"sorvane"};
  while (!input.empty() && words.size() < 64) {
    const std::size_t end = input.find('\0');
    words.emplace_back(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }
  const sorvane::ParseResult result = Parse(words);
  if (result.commandLine) {
    const sorvane::CommandLine& cl = *result.commandLine;
    Require(result.error.empty());
    const bool writes = cl.mode == sorvane::RunMode::Pdf || cl.mode == sorvane::RunMode::Screenshot;
    Require(!writes || !cl.outputFile.empty());
    Require(cl.threads <= 1024);
    Require(cl.windowWidth >= 1 && cl.windowWidth <= 10000 && cl.windowHeight >= 1 && cl.windowHeight <= 10000);
  } else {
    Require(result.error.starts_with("sorvane: "));
    Require(result.error.find('\n') == std::string::npos);
  }
  const sorvane::ParseResult again = Parse(words);
  Require(again.commandLine == result.commandLine && again.error == result.error);
  return 0;
}
