#include "usage/dump/json_check.h"

#include <vector>

namespace sorvane {
namespace {

bool Blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Hex(char c) { return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

class Checker {
 public:
  explicit Checker(std::string_view text) : t_(text) {}

  std::size_t Run() {
    // What may come next: a value, a key, or what follows a value or a key.
    enum class Want { Value, KeyOrEnd, Key, Colon, CommaOrEnd, ValueOrEnd } want = Want::Value;
    std::vector<char> open;  // '{' or '[' for each compound not yet closed
    for (;;) {
      SkipBlanks();
      if (i_ == t_.size()) return want == Want::CommaOrEnd && open.empty() ? kJsonValid : i_;
      const char c = t_[i_];
      switch (want) {
        case Want::Value:
        case Want::ValueOrEnd:
          if (want == Want::ValueOrEnd && c == ']') {
            open.pop_back();
            ++i_;
            want = Want::CommaOrEnd;
            break;
          }
          if (c == '{' || c == '[') {
            open.push_back(c);
            ++i_;
            want = c == '{' ? Want::KeyOrEnd : Want::ValueOrEnd;
            break;
          }
          if (!Scalar()) return i_;
          want = Want::CommaOrEnd;
          break;
        case Want::KeyOrEnd:
        case Want::Key:
          if (want == Want::KeyOrEnd && c == '}') {
            open.pop_back();
            ++i_;
            want = Want::CommaOrEnd;
            break;
          }
          if (c != '"' || !String()) return i_;
          want = Want::Colon;
          break;
        case Want::Colon:
          if (c != ':') return i_;
          ++i_;
          want = Want::Value;
          break;
        case Want::CommaOrEnd:
          if (open.empty()) return i_;  // text after the value
          if (c == ',') {
            ++i_;
            want = open.back() == '{' ? Want::Key : Want::Value;
          } else if (c == (open.back() == '{' ? '}' : ']')) {
            open.pop_back();
            ++i_;
          } else {
            return i_;
          }
          break;
      }
    }
  }

 private:
  void SkipBlanks() {
    while (i_ < t_.size() && Blank(t_[i_])) ++i_;
  }

  // Each of these leaves i_ after what it read, or at the wrong byte when it returns false.
  bool Scalar() {
    const char c = t_[i_];
    if (c == '"') return String();
    if (c == '-' || Digit(c)) return Number();
    for (const std::string_view word : {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
      if (c != word[0]) continue;
      for (const char w : word) {
        if (i_ == t_.size() || t_[i_] != w) return false;
        ++i_;
      }
      return true;
    }
    return false;
  }

  bool String() {
    ++i_;  // the opening quote
    while (i_ < t_.size()) {
      const auto c = static_cast<unsigned char>(t_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        ++i_;
        continue;
      }
      if (++i_ == t_.size()) return false;
      const char e = t_[i_];
      if (e == 'u') {
        for (int k = 0; k < 4; ++k)
          if (++i_ == t_.size() || !Hex(t_[i_])) return false;
      } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') {
        return false;
      }
      ++i_;
    }
    return false;
  }

  bool Digits() {
    if (i_ == t_.size() || !Digit(t_[i_])) return false;
    while (i_ < t_.size() && Digit(t_[i_])) ++i_;
    return true;
  }

  bool Number() {
    if (t_[i_] == '-') ++i_;
    if (i_ < t_.size() && t_[i_] == '0') {
      ++i_;
    } else if (!Digits()) {
      return false;
    }
    if (i_ < t_.size() && t_[i_] == '.') {
      ++i_;
      if (!Digits()) return false;
    }
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      ++i_;
      if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
      if (!Digits()) return false;
    }
    // A number runs to a delimiter: "12x" is wrong at the x.
    return i_ == t_.size() || Blank(t_[i_]) || t_[i_] == ',' || t_[i_] == ']' || t_[i_] == '}';
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

}  // namespace

std::size_t JsonFault(std::string_view text) { return Checker(text).Run(); }

}  // namespace sorvane
