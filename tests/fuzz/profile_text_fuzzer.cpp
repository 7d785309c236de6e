// Fuzzes the settings text: parse it, change one key, re-read it. The input's first line
// names the change as SECTION/KEY=VALUE (section and key keep only the letters and digits
// Sorvane's own names are made of); the rest is the file. Checked on every input:
//   - the value read back is the value written (cut at a line break or NUL, blanks trimmed);
//   - every other line of the file is kept byte for byte, in order: at most the key's old
//     line goes, at most the key's line and its section's header come;
//   - writing the same value again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/profile_text.h"

namespace {

using sorvane::FindProfileValue;
using sorvane::SetProfileValue;

void Require(bool condition) {
  if (!condition) std::abort();
}

std::string NameFrom(std::string_view text, const char* fallback) {
  std::string name;
  for (const char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
  return name.empty() ? fallback : name;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Line contents without their breaks. An unended last line is a line: a write ends it with
// the file's own break, "\r\n" or "\n", so carriage returns at a line's end count as
// part of its break whether they were there before or came with it.
std::vector<std::string_view> Lines(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());  // no line of its own
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t firstBreak = input.find('\n');
  const std::string_view change = input.substr(0, firstBreak);
  const std::string_view text = firstBreak == std::string_view::npos ? std::string_view() : input.substr(firstBreak + 1);
  const std::size_t slash = change.find('/');
  const std::size_t equals = change.find('=', slash == std::string_view::npos ? 0 : slash);
  const std::string section = NameFrom(change.substr(0, slash), "Labels");
  const std::string key = NameFrom(
      slash == std::string_view::npos ? std::string_view() : change.substr(slash + 1, equals - slash - 1), "Key");
  const std::string_view value = equals == std::string_view::npos ? std::string_view() : change.substr(equals + 1);

  // Reading never fails, whatever the text.
  FindProfileValue(text, section, key);
  sorvane::LeadingDecimal(value);
  const std::string cut = sorvane::CutToCapacity(text, size % 64);
  Require(text.starts_with(cut));
  // Text with a NUL is no settings file: Sorvane keeps it aside and starts a new one.
  if (sorvane::IsUnparsableProfile(text)) return 0;

  const std::string updated = SetProfileValue(text, section, key, value);
  const std::string_view written = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
  const std::optional<std::string> readBack = FindProfileValue(updated, section, key);
  Require(readBack.has_value() && *readBack == Trim(written));
  Require(SetProfileValue(updated, section, key, value) == updated);

  const std::vector<std::string_view> before = Lines(text);
  const std::vector<std::string_view> after = Lines(updated);
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  const std::size_t removed = before.size() - head - tail;
  const std::size_t added = after.size() - head - tail;
  Require(removed <= 1 && added <= 2);
  if (removed == 1) {
    const std::string_view old = Trim(before[head]);
    Require(SameName(Trim(old.substr(0, old.find('='))), key));
  }
  const std::string entry = key + "=" + std::string(written);
  for (std::size_t i = head; i < head + added; ++i) {
    Require(after[i] == entry || after[i] == "[" + section + "]");
  }
  return 0;
}
