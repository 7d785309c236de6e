// The command line as QCommandLineParser reads it: both forms of a value, modes, the two
// kinds of sizes, byte-exact names, and one error line for everything it refuses.

#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace sorvane {
namespace {

ParseResult Parse(std::initializer_list<std::string> args) {
  std::vector<std::string> words{"sorvane"};
  words.insert(words.end(), args);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(words.size()), argv.data());
}

CommandLine Parsed(std::initializer_list<std::string> args) {
  const ParseResult result = Parse(args);
  EXPECT_TRUE(result.commandLine.has_value()) << result.error;
  return result.commandLine.value_or(CommandLine{});
}

TEST(CommandLine, ValuesAfterAnEqualsSignOrAsTheNextArgument) {
  EXPECT_EQ(Parsed({"--pdf=out.pdf", "/srv"}), Parsed({"--pdf", "out.pdf", "/srv"}));
  EXPECT_EQ(Parsed({"--threads=4"}), Parsed({"--threads", "4"}));
  EXPECT_EQ(Parsed({"--screenshot=a.png", "--size=800x600"}), Parsed({"--screenshot", "a.png", "--size", "800x600"}));

  const CommandLine pdf = Parsed({"/srv", "--pdf=out.pdf"});
  EXPECT_EQ(pdf.mode, RunMode::Pdf);
  EXPECT_EQ(pdf.outputFile, "out.pdf");
  EXPECT_EQ(pdf.directory, "/srv");
  EXPECT_EQ(Parsed({"--threads=4"}).threads, 4u);
  const CommandLine shot = Parsed({"--screenshot", "a.png", "--size=800x600"});
  EXPECT_EQ(shot.windowWidth, 800);
  EXPECT_EQ(shot.windowHeight, 600);
}

TEST(CommandLine, ModesHelpAndVersion) {
  const struct {
    std::initializer_list<std::string> args;
    RunMode mode;
  } cases[] = {
      {{}, RunMode::Window},
      {{"--list", "/srv"}, RunMode::List},
      {{"--files"}, RunMode::Files},
      {{"--list", "--list"}, RunMode::List},
      {{"--report", "--free-space"}, RunMode::Report},
      {{"-h"}, RunMode::Help},
      {{"--help"}, RunMode::Help},
      {{"--version"}, RunMode::Version},
      // Help ends the reading: the values and modes that follow are not looked at.
      {{"--help", "--threads=0", "--list", "--report"}, RunMode::Help},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.args);
    ASSERT_TRUE(result.commandLine.has_value()) << result.error;
    EXPECT_EQ(result.commandLine->mode, c.mode) << result.error;
  }
}

TEST(CommandLine, TheLastOfApparentSizeAndDiskUsageCounts) {
  EXPECT_EQ(Parsed({}).apparentSize, std::nullopt);
  EXPECT_EQ(Parsed({"--apparent-size"}).apparentSize, true);
  EXPECT_EQ(Parsed({"--disk-usage"}).apparentSize, false);
  EXPECT_EQ(Parsed({"--apparent-size", "--disk-usage"}).apparentSize, false);
  EXPECT_EQ(Parsed({"--disk-usage", "--list", "--apparent-size"}).apparentSize, true);
  EXPECT_EQ(Parsed({"--threads=2", "--threads=3"}).threads, 3u);
}

TEST(CommandLine, NamesArriveAsTheBytesGiven) {
  const std::string latin1 = "caf\xe9";           // not UTF-8
  const std::string broken = "\xff\xfe\x80 dir";  // no encoding at all
  EXPECT_EQ(Parsed({latin1}).directory, latin1);
  EXPECT_EQ(Parsed({"--pdf=" + broken, "--", "-" + latin1}).outputFile, broken);
  EXPECT_EQ(Parsed({"--", "-" + latin1}).directory, "-" + latin1);
  EXPECT_EQ(Parsed({"--list", "--", "--report"}).directory, "--report");
  EXPECT_EQ(Parsed({"\xe2\x82\xac"}).directory, "\xe2\x82\xac");
}

TEST(CommandLine, RefusedLinesGiveOneLineNamingTheProblem) {
  const struct {
    std::initializer_list<std::string> args;
    std::string error;
  } cases[] = {
      {{"--no-such-option"}, "sorvane: unknown option '--no-such-option' (see sorvane --help)"},
      {{"/srv", "-x"}, "sorvane: unknown option '-x' (see sorvane --help)"},
      {{"--list", "--report"}, "sorvane: --list and --report cannot be combined"},
      {{"--pdf=a.pdf", "--screenshot", "b.png"}, "sorvane: --pdf and --screenshot cannot be combined"},
      {{"--pdf="}, "sorvane: --pdf needs a file name"},
      {{"--threads=0"}, "sorvane: --threads takes a whole number from 1 to 1024, not '0'"},
      {{"--threads", "1025"}, "sorvane: --threads takes a whole number from 1 to 1024, not '1025'"},
      {{"--threads", "2x"}, "sorvane: --threads takes a whole number from 1 to 1024, not '2x'"},
      {{"--size", "800"}, "sorvane: --size takes WIDTHxHEIGHT, for example 800x600"},
      {{"--size=0x600"}, "sorvane: --size takes WIDTHxHEIGHT, for example 800x600"},
      {{"/a", "/b"}, "sorvane: more than one directory given: '/b'"},
      // As du has it: an empty name is no directory, not the working directory.
      {{"--list", ""}, "sorvane: cannot open '': No such file or directory"},
      {{"--", ""}, "sorvane: cannot open '': No such file or directory"},
      // What the user typed is quoted escaped, so the error stays one line.
      {{"--li\nst"}, "sorvane: unknown option '--li\\nst' (see sorvane --help)"},
      {{"--threads=4\n"}, "sorvane: --threads takes a whole number from 1 to 1024, not '4\\n'"},
      {{"/a", "b\x1b[31m\\"}, "sorvane: more than one directory given: 'b\\x1b[31m\\\\'"},
  };
  for (const auto& c : cases) {
    const ParseResult result = Parse(c.args);
    EXPECT_FALSE(result.commandLine.has_value()) << c.error;
    EXPECT_EQ(result.error, c.error);
  }
  // Qt's wording for a value that is missing or not wanted, on one line of ours.
  for (const auto& args : {std::initializer_list<std::string>{"--pdf"}, {"--list=yes"}, {"--threads"}}) {
    const ParseResult result = Parse(args);
    EXPECT_FALSE(result.commandLine.has_value());
    EXPECT_EQ(result.error.rfind("sorvane: ", 0), 0u) << result.error;
    EXPECT_NE(result.error.find(*args.begin() == "--list=yes" ? "--list" : *args.begin()), std::string::npos)
        << result.error;
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
  }
}

TEST(CommandLine, HelpListsEveryOptionOnLinesThatFitATerminal) {
  const std::string help = UsageText();
  for (const char* option : {"--list", "--files", "--free-space", "--report", "--pdf FILE", "--screenshot FILE",
                             "--size WxH", "--export FILE", "--import FILE", "--exclude PATTERN",
                             "--exclude-from FILE", "--exclude-caches", "--apparent-size", "--disk-usage",
                             "--threads N", "-h, --help", "--version"})
    EXPECT_NE(help.find(std::string("  ") + option + " "), std::string::npos) << option;
  std::size_t start = 0;
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  EXPECT_NE(help.find("a backslash reads \\\\,\na newline \\n, a tab \\t"), std::string::npos) << help;
}

}  // namespace
}  // namespace sorvane
