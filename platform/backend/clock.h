// The platform's monotonic clock. Everything that animates or times out reads it, never
// wall time: under the headless backend it is a virtual clock that tests step exactly.
#pragma once

#include <cstdint>

// Milliseconds since the platform started.
uint64_t PlatformClockNowMs();
