/*
 * Blocks the caller through a single tick sleep.
 */
#include "platform/waits.h"

namespace platform {

void waitTicks(platform::Clock& clock, std::uint16_t count) {
  clock.sleepTicks(count);
}

void waitSeconds(platform::Clock& clock, std::uint16_t count) {
  // Needs 32 bits: 65535 seconds make 1179630 ticks.
  clock.sleepTicks(static_cast<std::uint32_t>(count) * 18u);
}

}  // namespace platform
