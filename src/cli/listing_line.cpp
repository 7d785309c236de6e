#include "cli/listing_line.h"

#include "io/line_escape.h"
#include "usage/tree/dir_node.h"

namespace sorvane {

void AppendSize(std::string& out, std::uint64_t bytes) {
  if (IsSaturated(bytes)) out += ">=";
  out += std::to_string(bytes);
}

void AppendEntryLine(std::string& out, std::uint64_t bytes, std::string_view name) {
  AppendSize(out, bytes);
  out += '\t';
  AppendEscaped(out, name);
  out += '\n';
}

void AppendTotalLine(std::string& out, std::uint64_t bytes) {
  out += "total\t";
  AppendSize(out, bytes);
  out += '\n';
}

}  // namespace sorvane
