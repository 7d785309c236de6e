#pragma once
// Names and paths are the file system's bytes; these turn them into text for drawing.

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane {

// Valid UTF-8 for display: every ill-formed sequence (each maximal invalid part) and every
// control character becomes U+FFFD, so a name can neither garble nor break a line.
std::string DisplayText(std::string_view bytes);

// Characters (code points) of valid UTF-8 text.
std::size_t CharCount(std::string_view utf8);

// Columns that valid UTF-8 text takes in a fixed-pitch font or a terminal: East Asian wide
// and full-width characters take two, combining marks and other zero-width characters none,
// everything else one.
std::size_t DisplayWidth(std::string_view utf8);

// The longest start of valid UTF-8 text that takes at most width columns. A character is
// never split, and the zero-width marks that follow the last kept character stay with it.
std::string CutToWidth(std::string_view utf8, std::size_t width);

// text followed by blanks up to width columns; longer text stays whole.
std::string PadRight(std::string text, std::size_t width);

}  // namespace sorvane
