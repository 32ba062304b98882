// Fixed waits on the PC clock. Eighteen ticks count as one second. No key,
// carrier or hot key is looked at while a wait runs. Utility routines, like
// those of console.h.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace platform {

void waitTicks(platform::Clock& clock, std::uint16_t count);
void waitSeconds(platform::Clock& clock, std::uint16_t count);

}  // namespace platform
