// Bounded polling for the serial line tests: what crosses a pseudo-terminal
// or a socket arrives a moment later, never at once.
#pragma once

#include <chrono>
#include <thread>

namespace platform::testing {

// True as soon as condition holds; false when it still does not after a
// few seconds.
template <typename Condition>
bool eventually(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace platform::testing
