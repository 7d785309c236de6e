/*
 * Parses sorvane's command line with Qt's parser, driven by one table of options that also
 * produces the help text. Each table row holds the function that applies its option to a Parsing
 * record. Options are applied in the order they were given, so a conflicting mode is caught when
 * it appears, and a repeated single-valued option keeps its last value. After the options, the
 * positional directory and the option combinations are checked. Every failure comes back as one
 * error line instead of a CommandLine.
 */
#include "cli/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "cli/listing_line.h"
#include "io/line_escape.h"
#include "usage/scan/exclusion_rules.h"

namespace sorvane {
namespace {

// The options' effects are applied in the order the options were given.
struct Parsing {
  CommandLine cl;
  std::string modeOption;  // as written, to name it when another mode follows
  bool done = false;       // --help or --version: the rest of the line is not looked at
};

// Returns one error line, or nothing when the option took effect.
using ApplyOption = std::string (*)(Parsing&, const std::string& option, const std::string& value);

// A row of kOptions: the names used both for Qt's parser and for the help text, plus the effect
// applied when the option is met.
struct OptionRow {
  const char* names;      // comma-separated, without dashes: "h,help"
  const char* valueName;  // null for a flag
  const char* description;
  // Called once for each occurrence of the option, with the dashed name as written and its value,
  // which is empty for a flag.
  ApplyOption apply;
};

// A second mode option is refused only when it names a different mode, so "--list --list" is
// accepted. The latest option name is kept for the next error message.
std::string SetMode(Parsing& p, RunMode mode, const std::string& option) {
  if (!p.modeOption.empty() && p.cl.mode != mode)
    return "sorvane: " + p.modeOption + " and " + option + " cannot be combined";
  p.cl.mode = mode;
  p.modeOption = option;
  return {};
}

// One instantiation per RunMode, so each table row can hold a plain function pointer.
template <RunMode M>
std::string Mode(Parsing& p, const std::string& option, const std::string&) {
  return SetMode(p, M, option);
}

template <RunMode M>
std::string ModeWithFile(Parsing& p, const std::string& option, const std::string& file) {
  if (file.empty()) return "sorvane: " + option + " needs a file name";
  p.cl.outputFile = file;
  return SetMode(p, M, option);
}

// Sets the mode without going through SetMode, so --help or --version wins over any earlier mode.
// Marking parsing as done means no later option is applied and the directory checks are skipped.
template <RunMode M>
std::string Final(Parsing& p, const std::string&, const std::string&) {
  p.cl.mode = M;
  p.done = true;
  return {};
}

// apparentSize stays unset unless one of these two options is given, which lets an explicit choice
// be told apart from none.
template <bool Apparent>
std::string Sizes(Parsing& p, const std::string&, const std::string&) {
  p.cl.apparentSize = Apparent;
  return {};
}

std::string Import(Parsing& p, const std::string& option, const std::string& file) {
  if (file.empty()) return "sorvane: " + option + " needs a file name";
  p.cl.importFile = file;
  return {};
}

// An empty pattern is dropped without any error.
std::string Exclude(Parsing& p, const std::string&, const std::string& pattern) {
  if (!pattern.empty()) p.cl.excludePatterns.push_back(pattern);
  return {};
}

// The file's patterns go into the same list that --exclude fills.
std::string ExcludeFrom(Parsing& p, const std::string& option, const std::string& file) {
  std::string error;
  if (!ReadExcludeFile(file, p.cl.excludePatterns, error))
    return "sorvane: " + option + ": cannot read '" + file + "': " + error;
  return {};
}

std::string ExcludeCaches(Parsing& p, const std::string&, const std::string&) {
  p.cl.excludeCaches = true;
  return {};
}

std::string FreeSpace(Parsing& p, const std::string&, const std::string&) {
  p.cl.freeSpace = true;
  return {};
}

std::string Threads(Parsing& p, const std::string& option, const std::string& value) {
  unsigned n = 0;
  // from_chars rejects empty text, spaces and signs, and overflow is rejected through ec. The end
  // check rejects trailing characters such as "4x".
  auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || ptr != value.data() + value.size() || n < 1 || n > 1024)
    return "sorvane: " + option + " takes a whole number from 1 to 1024, not '" + Escaped(value) + "'";
  p.cl.threads = n;
  return {};
}

// The most files --top lists: a million of them take about a hundred megabytes.
constexpr std::size_t kMostTopFiles = 1'000'000;

std::string Top(Parsing& p, const std::string& option, const std::string& value) {
  std::size_t n = 0;
  auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || ptr != value.data() + value.size() || n < 1 || n > kMostTopFiles)
    return "sorvane: " + option + " takes a whole number from 1 to 1000000, not '" + Escaped(value) + "'";
  p.cl.topCount = n;
  // Giving a count also selects the Top mode, so --top clashes with --list and the other modes.
  return SetMode(p, RunMode::Top, option);
}

// Splits at the first 'x': "800x600" gives w=800 and h=600. Each side must parse completely and
// fall between 1 and 10000, so "800x", "x600" and "800x600x2" all fail.
std::string WindowSize(Parsing& p, const std::string& option, const std::string& value) {
  const std::size_t x = value.find('x');
  const char* text = value.c_str();
  int w = 0, h = 0;
  bool ok = x != std::string::npos;
  if (ok) {
    auto [p1, e1] = std::from_chars(text, text + x, w);
    auto [p2, e2] = std::from_chars(text + x + 1, text + value.size(), h);
    ok = e1 == std::errc() && e2 == std::errc() && p1 == text + x && p2 == text + value.size() && w >= 1 &&
         h >= 1 && w <= 10000 && h <= 10000;
  }
  if (!ok) return "sorvane: " + option + " takes WIDTHxHEIGHT, for example 800x600";
  p.cl.windowWidth = w;
  p.cl.windowHeight = h;
  return {};
}

std::string Record(Parsing& p, const std::string&, const std::string&) {
  p.cl.record = true;
  return {};
}

// Only emptiness is checked here. The value is stored as written.
std::string Since(Parsing& p, const std::string& option, const std::string& value) {
  if (value.empty()) return "sorvane: " + option + " takes last, a date (YYYY-MM-DD) or a dump file";
  p.cl.since = value;
  return {};
}

// One row per option: its names, its help line and its effect.
constexpr std::array kOptions{
    OptionRow{"list", nullptr, "print the directory's entries, largest first, and exit", Mode<RunMode::List>},
    OptionRow{"files", nullptr, "print the directory's files, largest first, and exit", Mode<RunMode::Files>},
    OptionRow{"top", "N", "print the N largest files below the directory and exit", Top},
    OptionRow{"types", nullptr, "print the bytes and files of each file extension and exit", Mode<RunMode::Types>},
    OptionRow{"free-space", nullptr, "with --list or --report: show the drive's free space", FreeSpace},
    OptionRow{"report", nullptr, "print the report of the directory and exit", Mode<RunMode::Report>},
    OptionRow{"pdf", "FILE", "write the report as a one-page PDF and exit", ModeWithFile<RunMode::Pdf>},
    OptionRow{"screenshot", "FILE", "render the window after its first scan to a PNG and exit",
              ModeWithFile<RunMode::Screenshot>},
    OptionRow{"export", "FILE", "write the scan as an ncdu JSON dump (-: standard output)",
              ModeWithFile<RunMode::Export>},
    OptionRow{"account", nullptr, "print where every byte of the drive is, and exit",
              Mode<RunMode::Account>},
    OptionRow{"record", nullptr, "with --list, --report, --export: keep the scan in history", Record},
    OptionRow{"since", "WHEN", "with --list: changes since last, YYYY-MM-DD or DUMP.json", Since},
    OptionRow{"history", nullptr, "list the directory's stored scans: date, total, change", Mode<RunMode::History>},
    OptionRow{"forget-history", nullptr, "remove the history of scans and exit", Mode<RunMode::ForgetHistory>},
    OptionRow{"import", "FILE", "show an ncdu JSON dump (-: standard input), not a disk",
              Import},
    OptionRow{"exclude", "PATTERN", "leave out names and paths that match the pattern", Exclude},
    OptionRow{"exclude-from", "FILE", "leave out what matches a pattern in FILE, one a line", ExcludeFrom},
    OptionRow{"exclude-caches", nullptr, "leave out directories holding a valid CACHEDIR.TAG", ExcludeCaches},
    OptionRow{"size", "WxH", "with --screenshot: the window's size (default 500x400)", WindowSize},
    OptionRow{"apparent-size", nullptr, "count file sizes instead of the blocks they occupy", Sizes<true>},
    OptionRow{"disk-usage", nullptr, "count the blocks files occupy on disk (the default)", Sizes<false>},
    OptionRow{"threads", "N", "scan with N threads (default: cores + 6)", Threads},
    OptionRow{"h,help", nullptr, "show this help and exit", Final<RunMode::Help>},
    OptionRow{"version", nullptr, "show the version and exit", Final<RunMode::Version>},
};

// Arguments travel through Qt as Latin-1: every byte maps to one character and back, and
// the option names, being ASCII, match as usual.
QString FromBytes(const char* bytes) { return QString::fromLatin1(bytes); }

// The inverse of FromBytes: toLatin1 gives back the byte behind each character, so names that are
// not UTF-8 survive the trip through Qt unchanged.
std::string ToBytes(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// One-letter names take a single dash and longer names take two: "h" gives "-h" and "help" gives
// "--help".
std::string Dashed(const QString& name) { return (name.size() == 1 ? "-" : "--") + ToBytes(name); }

std::string ParseErrorLine(const QCommandLineParser& parser) {
  const QStringList unknown = parser.unknownOptionNames();
  // What the user typed is quoted escaped: an error is one line, whatever an argument holds.
  if (!unknown.isEmpty())
    return "sorvane: unknown option '" + Escaped(Dashed(unknown.first())) + "' (see sorvane --help)";
  // Qt's own wording for a missing or unexpected value, as one of our lines.
  std::string text = Escaped(ToBytes(parser.errorText()));
  // Reshapes Qt's sentence to fit the "sorvane: ..." form by dropping a final period and lowering
  // an ASCII capital at the start.
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return "sorvane: " + text + " (see sorvane --help)";
}

}  // namespace

// The help text is generated from kOptions, so a new row shows up in parsing and in help alike.
std::string UsageText() {
  std::string text =
      "Usage: sorvane [OPTION]... [DIRECTORY]\n"
      "  or:  sorvane --import FILE [OPTION]...\n"
      "Shows where the space on a disk has gone, as a pie of the directory's entries.\n"
      "\n";
  for (const OptionRow& row : kOptions) {
    std::string left;
    for (const QString& name : FromBytes(row.names).split(',')) left += (left.empty() ? "" : ", ") + Dashed(name);
    if (row.valueName != nullptr) left += std::string(" ") + row.valueName;
    // Pads the names to 20 characters, or adds two spaces when they are longer: "-h, --help" (10)
    // becomes 20 wide and "--exclude-from FILE" (19) becomes 21.
    left.resize(std::max<std::size_t>(left.size() + 2, 20), ' ');
    text += "  " + left + row.description + "\n";
  }
  return text + "\n" + kListingFormatHelp;
}

ParseResult ParseCommandLine(int argc, char** argv) {
  QCommandLineParser parser;
  // Qt receives only the names and value names. The descriptions and effects stay in kOptions.
  for (const OptionRow& row : kOptions) {
    QCommandLineOption option(FromBytes(row.names).split(','));
    if (row.valueName != nullptr) option.setValueName(FromBytes(row.valueName));
    parser.addOption(option);
  }
  // Qt takes the first argument as the program name, so a name is supplied even when argv is
  // empty.
  QStringList args{FromBytes(argc > 0 ? argv[0] : "sorvane")};
  for (int i = 1; i < argc; ++i) args << FromBytes(argv[i]);
  if (!parser.parse(args)) return {std::nullopt, ParseErrorLine(parser)};

  Parsing p;
  // Counts, per row, how many of its values have been used, so the second "--exclude" in
  // "--exclude a --exclude b" receives "b".
  std::vector<qsizetype> valuesTaken(kOptions.size(), 0);
  for (const QString& name : parser.optionNames()) {
    std::size_t row = 0;
    while (!FromBytes(kOptions[row].names).split(',').contains(name)) ++row;
    std::string value;
    if (kOptions[row].valueName != nullptr) value = ToBytes(parser.values(name).at(valuesTaken[row]++));
    // The name is passed as the user wrote it, so errors say "-h" or "--help" to match the command
    // line.
    if (std::string error = kOptions[row].apply(p, Dashed(name), value); !error.empty()) return {std::nullopt, error};
    if (p.done) return {p.cl, {}};
  }
  const QStringList directories = parser.positionalArguments();
  // The error names the first surplus argument, escaped so that it stays on one line.
  if (directories.size() > 1)
    return {std::nullopt, "sorvane: more than one directory given: '" + Escaped(ToBytes(directories.at(1))) + "'"};
  if (!directories.isEmpty()) {
    p.cl.directory = ToBytes(directories.first());
    // No directory is called "": an empty argument is a mistake (an unset variable, as a
    // rule), not a request for the working directory.
    if (p.cl.directory.empty()) return {std::nullopt, "sorvane: cannot open '': No such file or directory"};
  }
  // An imported dump supplies its own directory, so a directory argument is refused, and so are
  // the options that need a real drive.
  if (!p.cl.importFile.empty()) {
    if (!p.cl.directory.empty())
      return {std::nullopt, "sorvane: --import shows the dump's own directory: '" + Escaped(p.cl.directory) + "' cannot be given"};
    if (p.cl.mode == RunMode::Export) return {std::nullopt, "sorvane: --import and --export cannot be combined"};
    if (p.cl.record) return {std::nullopt, "sorvane: --record keeps scans of drives: --import cannot be combined with it"};
    if (p.cl.mode == RunMode::History)
      return {std::nullopt, "sorvane: --history looks at a drive's scans: --import cannot be combined with it"};
    if (p.cl.mode == RunMode::Account)
      return {std::nullopt, "sorvane: --account looks at a drive, not a dump: --import cannot be combined with it"};
  }
  // These checks run after all options are applied, so their order on the line does not matter:
  // "--since last --list" is accepted.
  if (!p.cl.since.empty() && p.cl.mode != RunMode::List) return {std::nullopt, "sorvane: --since goes with --list"};
  if (p.cl.record && p.cl.mode != RunMode::List && p.cl.mode != RunMode::Report && p.cl.mode != RunMode::Export)
    return {std::nullopt, "sorvane: --record goes with --list, --report or --export"};
  return {p.cl, {}};
}

WindowOptions WindowOptionsOf(const CommandLine& cl) {
  return {cl.directory, cl.importFile,   cl.outputFile,  cl.excludePatterns, cl.excludeCaches,
          cl.threads,   cl.apparentSize, cl.windowWidth, cl.windowHeight};
}

}  // namespace sorvane
