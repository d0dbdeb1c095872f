// Waiting with a live event loop, and the program's clocks.
#pragma once

#include "core/shared_state.h"   // TDateTime

#include <QtGlobal>
#include <cstdint>

// The monotonic millisecond tick counter.
std::int64_t TickMs();

// Current local date-time as days since 1899-12-30.
TDateTime NowDateTime();

// Waits at least ms milliseconds (0 counts as 1) while the GUI thread goes on
// processing events. GUI thread only; nesting is allowed.
void Delay(std::uint32_t ms);
