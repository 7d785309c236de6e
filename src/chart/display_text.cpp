#include "chart/display_text.h"

#include <QChar>
#include <algorithm>
#include <cstdint>
#include <iterator>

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

struct CodeRange {
  char32_t first;
  char32_t last;
};

// Characters of East Asian width W or F: CJK, Hangul, kana, full-width forms and the
// emoji that are shown in their picture form by default.
constexpr CodeRange kWideRanges[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E},
    {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E},
    {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4},
    {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945},
    {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

int CodePointWidth(char32_t code) {
  switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
      return 0;
    case QChar::Other_Format:
      return code == 0x00AD ? 1 : 0;  // the soft hyphen is drawn where it stands
    default:
      break;
  }
  if (code >= 0x1160 && code <= 0x11FF) return 0;  // Hangul vowels and finals join the syllable
  const auto* range = std::upper_bound(std::begin(kWideRanges), std::end(kWideRanges), code,
                                       [](char32_t c, const CodeRange& r) { return c < r.first; });
  if (range != std::begin(kWideRanges) && code <= std::prev(range)->last) return 2;
  return 1;
}

// The code point at utf8[*i] of valid UTF-8; *i moves past it.
char32_t NextCodePoint(std::string_view utf8, std::size_t* i) {
  const auto lead = static_cast<std::uint8_t>(utf8[*i]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length && *i + k < utf8.size(); ++k)
    code = (code << 6) | (static_cast<std::uint8_t>(utf8[*i + k]) & 0x3F);
  *i += length;
  return code;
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

std::size_t DisplayWidth(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < utf8.size();) width += CodePointWidth(NextCodePoint(utf8, &i));
  return width;
}

std::string CutToWidth(std::string_view utf8, std::size_t width) {
  std::size_t used = 0;
  std::size_t end = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t next = used + CodePointWidth(NextCodePoint(utf8, &i));
    if (next > width) break;
    used = next;
    end = i;
  }
  return std::string(utf8.substr(0, end));
}

std::string PadRight(std::string text, std::size_t width) {
  const std::size_t used = DisplayWidth(text);
  if (used < width) text.append(width - used, ' ');
  return text;
}

}  // namespace sorvane
