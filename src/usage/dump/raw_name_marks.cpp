#include "usage/dump/raw_name_marks.h"

#include "usage/dump/dump_input.h"

namespace sorvane {
namespace {

// The length of the valid UTF-8 sequence at p (at most n bytes), or 0.
std::size_t Utf8Length(const unsigned char* p, std::size_t n) {
  const unsigned char c = p[0];
  std::size_t len;
  std::uint32_t cp;
  if (c < 0x80) return 1;
  if (c >= 0xc2 && c <= 0xdf) len = 2, cp = c & 0x1f;
  else if (c >= 0xe0 && c <= 0xef) len = 3, cp = c & 0x0f;
  else if (c >= 0xf0 && c <= 0xf4) len = 4, cp = c & 0x07;
  else return 0;
  if (n < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((p[k] & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (p[k] & 0x3f);
  }
  if ((len == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)))
    return 0;
  return len;
}

}  // namespace

std::string MarkRawBytes(const char* data, std::size_t n, std::uint64_t offset) {
  std::string out;
  out.reserve(n + 64);
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  bool inString = false;
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (!inString) {
      if (c == '"') inString = true;
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c == '"') {
      inString = false;
      out += '"';
      ++i;
    } else if (c == '\\') {
      if (i + 5 < n && p[i + 1] == 'u' && p[i + 2] == '0' && p[i + 3] == '0' && p[i + 4] == '0' && p[i + 5] == '0')
        throw DumpFault{offset + i, "a string holds a NUL byte"};
      out.append(data + i, std::min<std::size_t>(2, n - i));
      i += 2;
    } else if (const std::size_t len = Utf8Length(p + i, n - i); len > 0) {
      out.append(data + i, len);
      i += len;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u0000\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
    }
  }
  return out;
}

std::size_t UnmarkedIndex(std::string_view marked, std::size_t index) {
  // A mark stands for one byte; a real "\u0000" never reaches the marked text.
  constexpr std::string_view kMark = "\\u0000\\u00";
  std::size_t original = 0;
  bool inString = false;
  for (std::size_t i = 0; i < marked.size() && i < index;) {
    const char c = marked[i];
    std::size_t step = 1;
    if (c == '"') {
      inString = !inString;
    } else if (inString && c == '\\') {
      if (marked.compare(i, kMark.size(), kMark) == 0) {
        i += kMark.size() + 2;
        ++original;
        continue;
      }
      step = 2;
    }
    i += step;
    original += step;
  }
  return original;
}

std::string Unmark(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0' && i + 2 < text.size()) {
      const auto lead = static_cast<unsigned char>(text[i + 1]);
      const auto tail = static_cast<unsigned char>(text[i + 2]);
      out += static_cast<char>(((lead & 0x03) << 6) | (tail & 0x3f));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace sorvane
