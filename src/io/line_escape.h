#pragma once
// Names and other bytes from outside (file names, arguments) written into one line of
// output: a listing line or an error line on stderr. Escaped, they can neither end the line
// nor send control sequences to a terminal.

#include <string>
#include <string_view>

namespace sorvane {

// A backslash as \\, a newline as \n, a tab as \t, every other byte below 0x20 and 0x7f as
// \xHH (lower-case hex); all other bytes, invalid UTF-8 included, as they are.
void AppendEscaped(std::string& out, std::string_view text);
std::string Escaped(std::string_view text);

}  // namespace sorvane
