#pragma once

#include <string>

namespace sorvane {

// The name as shown under LowerCase: Unicode-aware for valid UTF-8; in text that is not
// valid UTF-8 only ASCII letters are lowered and every other byte is left alone.
std::string LowerName(const std::string& name);

// True when the bytes are valid UTF-8.
bool IsValidUtf8(const std::string& bytes);

}  // namespace sorvane
