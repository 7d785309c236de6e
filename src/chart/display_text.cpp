#include "chart/display_text.h"

#include <cstdint>

namespace sorvane {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed sequence at text[i], or 0 when it is ill-formed; *consumed is
// then the length of its maximal invalid part (at least 1).
std::size_t SequenceLength(std::string_view text, std::size_t i, std::size_t* consumed) {
  const auto lead = static_cast<std::uint8_t>(text[i]);
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    *consumed = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k < length && i + k < text.size(); ++k) {
    const auto byte = static_cast<std::uint8_t>(text[i + k]);
    const bool ok = k == 1 ? (byte >= low && byte <= high) : IsContinuation(byte);
    if (!ok) break;
  }
  if (k == length) return length;
  *consumed = k;
  return 0;
}

}  // namespace

std::string DisplayText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F)
        text += kReplacement;
      else
        text += static_cast<char>(byte);
      ++i;
      continue;
    }
    std::size_t consumed = 0;
    const std::size_t length = SequenceLength(bytes, i, &consumed);
    if (length > 0) {
      text.append(bytes.substr(i, length));
      i += length;
    } else {
      text += kReplacement;
      i += consumed;
    }
  }
  return text;
}

std::size_t CharCount(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8)
    if (!IsContinuation(static_cast<std::uint8_t>(c))) ++count;
  return count;
}

std::string PadRight(std::string text, std::size_t width) {
  const std::size_t count = CharCount(text);
  if (count < width) text.append(width - count, ' ');
  return text;
}

}  // namespace sorvane
