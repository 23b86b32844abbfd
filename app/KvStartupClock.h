#pragma once
// Marks of the start-up's steps: a name and a performance-counter reading each, kept without
// allocating, so that the start-up benchmark can tell where loading the module goes.
#include <windows.h>

namespace KvStartupClock {

constexpr int kMaxMarks = 32;

void Mark(LPCWSTR step) noexcept;   // beyond kMaxMarks marks, nothing is kept
int Count() noexcept;
LPCWSTR Name(int index) noexcept;
LONGLONG Ticks(int index) noexcept;

} // namespace KvStartupClock
