#include "settings/profile_text.h"

#include <vector>

namespace sorvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class LineKind { Other, Header, Key };

struct Line {
  std::size_t begin;       // after the byte-order mark on the first line
  std::size_t contentEnd;  // before "\n" or "\r\n"
  std::size_t end;         // after the line break; equals contentEnd on an unended last line
  LineKind kind;
  std::string_view name;   // section or key name
  std::string_view value;  // key value
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void Classify(std::string_view content, Line& line) {
  const std::string_view s = Trim(content);
  line.kind = LineKind::Other;
  if (s.empty() || s.front() == ';' || s.front() == '#') return;
  if (s.front() == '[') {
    // A header without its "]" opens nothing; the line is kept and otherwise ignored.
    const std::size_t close = s.rfind(']');
    if (close == std::string_view::npos) return;
    line.kind = LineKind::Header;
    line.name = Trim(s.substr(1, close - 1));
    return;
  }
  const std::size_t eq = s.find('=');
  if (eq == std::string_view::npos) return;
  line.name = Trim(s.substr(0, eq));
  if (line.name.empty()) return;
  line.kind = LineKind::Key;
  line.value = Trim(s.substr(eq + 1));
}

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  while (pos < text.size()) {
    Line line{};
    line.begin = pos;
    const std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) {
      line.contentEnd = line.end = text.size();
    } else {
      line.end = nl + 1;
      line.contentEnd = nl > pos && text[nl - 1] == '\r' ? nl - 1 : nl;
    }
    Classify(text.substr(line.begin, line.contentEnd - line.begin), line);
    lines.push_back(line);
    pos = line.end;
  }
  return lines;
}

// Index of the first header named section, or lines.size().
std::size_t FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == LineKind::Header && SameName(lines[i].name, section)) return i;
  return lines.size();
}

// New lines follow the file's own convention, judged by its first ended line.
std::string_view LineBreakOf(std::string_view text, const std::vector<Line>& lines) {
  for (const Line& line : lines)
    if (line.end > line.contentEnd) return text.substr(line.contentEnd, line.end - line.contentEnd);
  return "\n";
}

// Length of the UTF-8 sequence at i, or 1 where none starts there.
std::size_t CharacterLength(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  const std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                        : (c & 0xF8) == 0xF0 ? 4 : 1;
  if (len == 1 || i + len > s.size()) return 1;
  for (std::size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return len;
}

}  // namespace

std::optional<std::int64_t> LeadingDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  constexpr std::int64_t kLimit = INT64_MAX;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
  }
  return negative ? -magnitude : magnitude;
}

std::string CutToCapacity(std::string_view text, std::size_t capacity) {
  std::size_t end = 0;
  for (std::size_t kept = 0; end < text.size() && kept + 1 < capacity; ++kept)
    end += CharacterLength(text, end);
  return std::string(text.substr(0, end));
}

bool IsUnparsableProfile(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
  const std::vector<Line> lines = SplitLines(text);
  for (std::size_t i = FindSection(lines, section) + 1; i < lines.size(); ++i) {
    if (lines[i].kind == LineKind::Header) break;
    if (lines[i].kind == LineKind::Key && SameName(lines[i].name, key))
      return std::string(lines[i].value);
  }
  return std::nullopt;
}

std::string SetProfileValue(std::string_view text, std::string_view section,
                            std::string_view key, std::string_view value) {
  value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
  const std::vector<Line> lines = SplitLines(text);
  const std::string_view lineBreak = LineBreakOf(text, lines);
  std::string entry;
  entry.append(key).append("=").append(value);

  std::string out;
  const std::size_t header = FindSection(lines, section);
  if (header == lines.size()) {
    out.append(text);
    if (!lines.empty() && out.back() != '\n') out.append(lineBreak);
    out.append("[").append(section).append("]").append(lineBreak);
    out.append(entry).append(lineBreak);
    return out;
  }

  std::size_t after = header;  // the new key goes after the section's last key
  for (std::size_t i = header + 1; i < lines.size() && lines[i].kind != LineKind::Header; ++i) {
    if (lines[i].kind != LineKind::Key) continue;
    if (SameName(lines[i].name, key)) {
      out.append(text.substr(0, lines[i].begin));
      out.append(entry);
      out.append(text.substr(lines[i].contentEnd));
      return out;
    }
    after = i;
  }
  const Line& anchor = lines[after];
  out.append(text.substr(0, anchor.end));
  if (anchor.end == anchor.contentEnd) out.append(lineBreak);
  out.append(entry).append(lineBreak);
  out.append(text.substr(anchor.end));
  return out;
}

}  // namespace sorvane
