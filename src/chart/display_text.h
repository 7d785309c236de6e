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

// text followed by blanks up to width characters; longer text stays whole.
std::string PadRight(std::string text, std::size_t width);

}  // namespace sorvane
