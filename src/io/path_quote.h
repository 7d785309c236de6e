#pragma once
// A path's bytes written so that another program gets exactly those bytes back: as a
// file URI, and as a word for a POSIX shell. Names need not be valid text.

#include <string>
#include <string_view>

namespace sorvane {

// "file://" and the path with every byte but the unreserved ones (letters, digits, "-._~")
// and "/" percent-encoded in upper-case hex: "/a b/\xff" gives "file:///a%20b/%FF".
std::string FileUri(std::string_view path);

// Valid UTF-8 without control characters stays as it is. Anything else becomes one
// $'...' word of bash, ksh and zsh: the valid UTF-8 characters as they are, "\" and "'"
// escaped, every control character and every byte that is not part of valid UTF-8 as
// \xhh (lower-case hex). So "/x/bad\xff" gives "$'/x/bad\xff'".
std::string ShellWord(std::string_view path);

// Whether bytes are valid UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(std::string_view bytes);

}  // namespace sorvane
