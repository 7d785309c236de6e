#pragma once
// The lines of --list and --files: a size, a tab and a name per entry, then "total", a tab
// and the total. Whatever a name holds, one entry is one line: names are escaped, so a
// name can neither start a line of its own nor send control sequences to a terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "usage/control/history_change.h"

namespace sorvane {

// The size in decimal; a size that reached the largest count (a saturated sum) as ">=" and
// that number, since the true size is at least that.
void AppendSize(std::string& out, std::uint64_t bytes);

// "size<TAB>escaped name<LF>", the name escaped by AppendEscaped.
void AppendEntryLine(std::string& out, std::uint64_t bytes, std::string_view name);

// "total<TAB>size<LF>", with --since "total<TAB>size<TAB>change<LF>".
void AppendTotalLine(std::string& out, std::uint64_t bytes, const EntryChange* change = nullptr);

// With --since: "size<TAB>change<TAB>escaped name<LF>"; the change reads +N or -N bytes, 0,
// "new", or "-" where there is nothing to compare (the free space).
void AppendChangeLine(std::string& out, std::uint64_t bytes, const std::optional<EntryChange>& change,
                      std::string_view name);
// An entry gone since: "gone<TAB>-N<TAB>escaped name<LF>".
void AppendGoneLine(std::string& out, std::uint64_t bytesThen, std::string_view name);

// How the lines read, for --help and the manual page.
inline constexpr const char* kListingFormatHelp =
    "--list and --files print a line per entry: its size in bytes, a tab and its\n"
    "name; then \"total\", a tab and the total. In names a backslash reads \\\\,\n"
    "a newline \\n, a tab \\t and other control bytes \\xHH, so that every entry\n"
    "is one line. A size written >=N is at least N bytes: the count stopped at the\n"
    "largest number it can hold.\n"
    "With --since, a column between size and name holds each entry's change in\n"
    "bytes (+N, -N, 0, or new), entries gone since follow as \"gone\", the change\n"
    "and the name, and the total line ends with the total's change.\n"
    "--top N prints the N largest files below the directory, largest first (ties\n"
    "in the order a depth-first walk lists them): the size, a tab and the path\n"
    "below the directory, escaped as names are. --types prints, largest first, the\n"
    "bytes, a tab, the number of files, a tab and the extension: what follows the\n"
    "name's last dot, lower-cased, or (none).\n";

}  // namespace sorvane
