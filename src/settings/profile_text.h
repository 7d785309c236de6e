#pragma once
// Private-profile text: "[Section]" lines open sections, "Key=Value" lines inside them hold
// the values. Section and key names match without regard to ASCII case; the first section
// of a name and the first key of a name in it are the ones read and written, the way the
// old profile functions treated duplicates. Everything else in the text (comments, unknown
// keys and sections, blank lines, CRLF line ends, a byte-order mark) is kept byte for byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// True for text that no editor would have written as a settings file: it holds a NUL byte.
// That is what a crash leaves in blocks that were allocated but never written.
bool IsUnparsableProfile(std::string_view text);

// The value of key in section with the blanks around it removed; nothing when the section
// or the key is absent. A line "Key=" gives empty text.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key);

// The text with key in section set to value: the key's first line is replaced, or a new
// line goes after the section's last key, or a new section goes at the end. The value is cut
// at its first line break or NUL, so it can never add a line of its own.
std::string SetProfileValue(std::string_view text, std::string_view section,
                            std::string_view key, std::string_view value);

// The signed decimal number at the start of text: blanks and tabs skipped, an optional sign,
// then digits up to the first other character. Nothing when no digit follows; a number too
// large for 64 bits stays at the nearest limit.
std::optional<std::int64_t> LeadingDecimal(std::string_view text);

// text cut to at most capacity - 1 characters, the way a fixed buffer of capacity bytes
// with its terminator held it. A character is one UTF-8 sequence, or one byte where the
// text is not UTF-8, so a cut never splits a character.
std::string CutToCapacity(std::string_view text, std::size_t capacity);

}  // namespace sorvane
