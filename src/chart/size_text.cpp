/*
 * Writes the digits right to left into a stack buffer, with a comma before each fourth, seventh
 * and later digit: 1234 gives "1,234".
 */
#include "chart/size_text.h"

namespace sorvane {

std::string FormatThousands(std::uint64_t value) {
  char buffer[32];
  char* front = buffer + sizeof buffer;
  int digits = 0;
  do {
    if (digits != 0 && digits % 3 == 0) *--front = ',';
    *--front = static_cast<char>('0' + value % 10);
    value /= 10;
    ++digits;
  } while (value != 0);
  return std::string(front, buffer + sizeof buffer);
}

}  // namespace sorvane
