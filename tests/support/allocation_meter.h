// The heap a piece of work adds: every malloc, calloc, realloc and operator
// new of the test binary and of the libraries linked into it statically (the
// conversion core among them) is counted. The link wraps the C allocation
// functions (see tests/CMakeLists.txt); operator new goes through them.
#pragma once

#include <cstdint>

namespace testing_support {

// Bytes held now.
std::int64_t HeapInUse();

// Starts a new measurement at what is held now.
void ResetHeapPeak();

// The most held at once since the last reset, beyond what was held then.
std::int64_t HeapPeakSinceReset();

}  // namespace testing_support
