#pragma once
// Counts the bytes the process holds on the heap (every malloc family call of every library goes
// through this executable's definitions), so a benchmark can report the peak of one operation.

#include <cstddef>

namespace heapcounter {

std::size_t current();
std::size_t peak();
void resetPeak(); // peak := current

} // namespace heapcounter
