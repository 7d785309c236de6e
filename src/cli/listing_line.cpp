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

namespace {

void AppendChange(std::string& out, const EntryChange& change) {
  if (change.isNew) out += "new";
  else if (change.delta == 0) out += '0';
  else out += (change.grew ? "+" : "-") + std::to_string(change.delta);
}

}  // namespace

void AppendTotalLine(std::string& out, std::uint64_t bytes, const EntryChange* change) {
  out += "total\t";
  AppendSize(out, bytes);
  if (change != nullptr) {
    out += '\t';
    AppendChange(out, *change);
  }
  out += '\n';
}

void AppendChangeLine(std::string& out, std::uint64_t bytes, const std::optional<EntryChange>& change,
                      std::string_view name) {
  AppendSize(out, bytes);
  out += '\t';
  if (change) AppendChange(out, *change);
  else out += '-';
  out += '\t';
  AppendEscaped(out, name);
  out += '\n';
}

void AppendGoneLine(std::string& out, std::uint64_t bytesThen, std::string_view name) {
  out += "gone\t-" + std::to_string(bytesThen) + "\t";
  AppendEscaped(out, name);
  out += '\n';
}

}  // namespace sorvane
