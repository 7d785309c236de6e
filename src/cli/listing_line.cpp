#include "cli/listing_line.h"

#include "usage/dir_node.h"

namespace sorvane {

void AppendEscapedName(std::string& out, std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
}

void AppendSize(std::string& out, std::uint64_t bytes) {
  if (IsSaturated(bytes)) out += ">=";
  out += std::to_string(bytes);
}

void AppendEntryLine(std::string& out, std::uint64_t bytes, std::string_view name) {
  AppendSize(out, bytes);
  out += '\t';
  AppendEscapedName(out, name);
  out += '\n';
}

void AppendTotalLine(std::string& out, std::uint64_t bytes) {
  out += "total\t";
  AppendSize(out, bytes);
  out += '\n';
}

}  // namespace sorvane
