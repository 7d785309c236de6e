#pragma once
// Names as exporters write them: the file system's bytes, those that are no UTF-8
// included, which no JSON parser takes. Before an entry with such bytes goes to the parser,
// each of them inside a string becomes "\u0000" and the byte as a code point; Unmark turns
// the parsed text back. A real "\u0000" is refused, so the pair can mean nothing else.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvane {

// The entry's text with its raw bytes marked. Throws DumpFault (at offset + the byte's
// place) for a "\u0000" in a string.
std::string MarkRawBytes(const char* data, std::size_t n, std::uint64_t offset);

// The index in the original text of the byte at index in its marked form.
std::size_t UnmarkedIndex(std::string_view marked, std::size_t index);

// The bytes a parsed string of marked text stands for.
std::string Unmark(std::string_view text);

}  // namespace sorvane
