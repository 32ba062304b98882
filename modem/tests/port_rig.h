// A FOSSIL port opened on the simulated modem, and readable views of the
// driver requests the door made: a trace with ticks, and the characters
// one function carried.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/door_config.h"
#include "modem/fossil_port.h"
#include "sim/world.h"
#include "util/step_hook.h"

namespace port_rig {

inline constexpr platform::DateTime kNoon{2026, 12, 20, 12, 0, 0};

// Requests as "AX@tick" from a base tick; a run of accepted 0Bh requests
// within one tick reads "T@tick:text", a refused one "R@tick:c".
inline std::string trace(const std::vector<sim::FossilRequest>& requests, std::uint64_t base) {
  std::string out;
  bool inText = false;
  std::uint64_t textTick = 0;
  for (const sim::FossilRequest& request : requests) {
    const auto ch = static_cast<char>(request.ax & 0xFF);
    const bool transmit = (request.ax >> 8) == 0x0B;
    const std::uint64_t at = request.tick - base;
    if (transmit && request.answer != 0 && inText && at == textTick) {
      out += ch;
      continue;
    }
    inText = transmit && request.answer != 0;
    textTick = at;
    if (!out.empty()) out += ' ';
    char head[16];
    if (transmit) {
      std::snprintf(head, sizeof head, "%c@%llu:", inText ? 'T' : 'R',
                    static_cast<unsigned long long>(at));
      out += head;
      out += ch;
    } else {
      std::snprintf(head, sizeof head, "%04X@%llu", request.ax,
                    static_cast<unsigned long long>(at));
      out += head;
    }
  }
  return out;
}

// The characters carried by one function: the low bytes of AX, for 0Bh
// only those the driver accepted.
inline std::string characters(const std::vector<sim::FossilRequest>& requests,
                              std::uint8_t function) {
  std::string out;
  for (const sim::FossilRequest& request : requests) {
    if ((request.ax >> 8) != function) continue;
    if (function == 0x0B && request.answer == 0) continue;
    out += static_cast<char>(request.ax & 0xFF);
  }
  return out;
}

// A step hook that runs a test's action at every step, when one is given.
struct ScriptedHook : util::StepHook {
  void betweenSteps() override {
    if (onStep) onStep();
  }
  // A wait that runs past count steps throws, so that a wait which never
  // ends fails its test instead of hanging it.
  void limitTo(int count) {
    onStep = [count, steps = 0]() mutable {
      if (++steps > count) throw std::runtime_error("the wait did not end");
    };
  }
  std::function<void()> onStep;
};

// The rig's modem gives a call up the moment the far side hangs up (S10
// 0), so that a test of the port sees the loss when it makes it.
struct PortRig {
  explicit PortRig(platform::DateTime start = kNoon) : world(start) {
    sim::ModemProfile profile;
    profile.carrierLossDelay = 0;
    world.modem.setProfile(profile);
    port.openPort();
  }

  std::size_t mark() const { return world.requests().size(); }
  std::vector<sim::FossilRequest> since(std::size_t from) const {
    return {world.requests().begin() + static_cast<std::ptrdiff_t>(from), world.requests().end()};
  }
  std::uint64_t now() const { return world.clock.ticks(); }
  // What the caller received, once everything sent has crossed the line.
  const std::string& delivered() {
    port.waitOutputDrained();
    return world.modem.transcript();
  }

  sim::World world;
  config::DoorConfig config;
  ScriptedHook hook;
  modem::FossilPort port{world.platform(), hook};
};

}  // namespace port_rig
