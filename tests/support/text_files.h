#pragma once
// Whole files as text, and text as lines, for the tests.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sorvane::test {

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file's text after its first line, without a last newline: a dump below its metadata.
inline std::string AfterFirstLine(const std::string& path) {
  std::string text = ReadText(path);
  const std::size_t end = text.find('\n');
  text.erase(0, end == std::string::npos ? text.size() : end + 1);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace sorvane::test
