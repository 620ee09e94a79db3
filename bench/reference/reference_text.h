// Number text for the reference writers: the C library's snprintf, with the
// exponent of an E-format number widened to three digits as Tarnwick writes it.
#pragma once

#include <string>

namespace reference {

// Appends snprintf(format, ...) to `out`, then gives every "E+dd"/"E-dd"
// exponent a third digit.
void AppendPrintf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace reference
