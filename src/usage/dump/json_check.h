#pragma once
// A strict check of JSON text, used where a dump's bytes are not otherwise checked (the
// metadata, what follows the tree, fields the reader does not use) and to find the byte a
// parser refused. Inside strings any byte from 0x20 up is taken: exporters write the file
// system's bytes as they are.

#include <cstddef>
#include <string_view>

namespace sorvane {

inline constexpr std::size_t kJsonValid = static_cast<std::size_t>(-1);

// The index of the first byte of text that cannot continue one JSON value (text.size()
// when the value is cut short), or kJsonValid. White space around the value is allowed.
std::size_t JsonFault(std::string_view text);

}  // namespace sorvane
