#include "io/path_quote.h"

namespace sorvane {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence at the start of bytes, or 0 when it is not one.
std::size_t SequenceLength(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead == 0xE0) length = 3, low = 0xA0;
  else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
  else if (lead == 0xED) length = 3, high = 0x9F;  // no surrogates
  else if (lead >= 0xEE && lead <= 0xEF) length = 3;
  else if (lead == 0xF0) length = 4, low = 0x90;
  else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
  else if (lead == 0xF4) length = 4, high = 0x8F;  // nothing past U+10FFFF
  else return 0;
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

void AppendHex(std::string& out, const char* prefix, const char* digits, unsigned char c) {
  out += prefix;
  out += digits[c >> 4];
  out += digits[c & 15];
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = SequenceLength(bytes.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string FileUri(std::string_view path) {
  std::string uri = "file://";
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) uri += ch;
    else AppendHex(uri, "%", kUpperHex, c);
  }
  return uri;
}

std::string ShellWord(std::string_view path) {
  bool plain = IsUtf8(path);
  for (const char ch : path) plain = plain && !IsControl(static_cast<unsigned char>(ch));
  if (plain) return std::string(path);
  std::string word = "$'";
  for (std::size_t i = 0; i < path.size();) {
    const auto c = static_cast<unsigned char>(path[i]);
    const std::size_t length = SequenceLength(path.substr(i));
    if (length == 0 || IsControl(c)) {
      AppendHex(word, "\\x", kLowerHex, c);
      ++i;
      continue;
    }
    if (c == '\\' || c == '\'') word += '\\';
    word.append(path.substr(i, length));
    i += length;
  }
  return word + "'";
}

}  // namespace sorvane
