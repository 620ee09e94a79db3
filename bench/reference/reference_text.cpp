/*
 * Formats into a fixed buffer, appends the result to the caller's string, then rewrites only the
 * newly added part so that two-digit exponents get a third digit.
 */
#include "reference_text.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace reference {

namespace {

// Widens each two-digit exponent in out[from, end) to three digits.
void WidenExponents(std::string& out, std::size_t from) {
  for (std::size_t i = from; i + 3 < out.size() + 1; ++i) {
    if (out[i] != 'E' || i + 1 >= out.size() || (out[i + 1] != '+' && out[i + 1] != '-')) continue;
    std::size_t digits = 0;
    while (i + 2 + digits < out.size() && std::isdigit(static_cast<unsigned char>(out[i + 2 + digits]))) ++digits;
    // Only exactly two digits are padded: 1.5E+07 becomes 1.5E+007, while 1.5E-100 stays as it is.
    if (digits == 2) out.insert(i + 2, 1, '0');
  }
}

}  // namespace

void AppendPrintf(std::string& out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length <= 0) return;
  const std::size_t from = out.size();
  // Text longer than the buffer is cut to its first 511 characters.
  out.append(buffer, static_cast<std::size_t>(length) < sizeof buffer ? static_cast<std::size_t>(length) : sizeof buffer - 1);
  WidenExponents(out, from);
}

}  // namespace reference
