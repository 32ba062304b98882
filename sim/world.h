// The simulated world a whole visit runs in: a virtual clock that moves
// only when the door waits or idles, the simulated modem and caller on
// every FOSSIL port, a FOSSIL driver that records every request, a
// scripted sysop at the local keyboard, and a command interpreter that
// only notes that it ran.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sim/sim_modem.h"

namespace sim {

struct FossilRequest {
  std::uint16_t ax;
  std::uint16_t dx;
  std::uint16_t answer;
  std::uint64_t tick;
};

class RecordingFossil : public platform::FossilDriver {
 public:
  RecordingFossil(platform::FossilDriver& inner, platform::Clock& clock)
      : inner_(inner), clock_(clock) {}
  std::uint16_t call(std::uint16_t ax, std::uint16_t dx) override;
  void carrierLost(std::uint16_t port) override { inner_.carrierLost(port); }
  bool lineGone(std::uint16_t port) override { return inner_.lineGone(port); }
  bool lineSettled(std::uint16_t port) override { return inner_.lineSettled(port); }
  std::uint32_t lineRate(std::uint16_t port) override { return inner_.lineRate(port); }
  const std::vector<FossilRequest>& requests() const { return requests_; }
  void clear() { requests_.clear(); }

 private:
  platform::FossilDriver& inner_;
  platform::Clock& clock_;
  std::vector<FossilRequest> requests_;
};

// A sysop who presses keys, one a tick, once the visible screen shows a
// text (and, when given, once the world is also as when says); the steps
// are taken in order. A step may also look at the world when it is taken.
struct SysopStep {
  std::string onScreen;
  std::vector<std::uint16_t> keys;
  std::function<void()> look = nullptr;
  std::function<bool()> when = nullptr;
};

class World : private platform::Idler, private platform::Shell {
 public:
  explicit World(platform::DateTime start = {2026, 12, 20, 12, 0, 0});
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  platform::Platform& platform() { return platform_; }
  platform::VirtualClock clock;
  platform::TextScreen screen;
  platform::Keyboard keyboard;
  SimModem modem{clock};
  platform::Environment environment;
  platform::DosFiles files;

  const std::vector<FossilRequest>& requests() const { return recorder_.requests(); }
  // What the driver would tell the sysop on standard error.
  std::vector<std::string> problems() const { return lineFossil_.problems(); }
  void setSysopScript(std::vector<SysopStep> steps) { sysop_ = std::move(steps); }
  // The visible page as text, a row a line.
  std::string screenText() const;
  // Everything written to the local screen through the FOSSIL driver.
  std::string localOutput() const;
  // The command interpreters the door asked for.
  const std::vector<std::string>& shellRuns() const { return shellRuns_; }
  // No terminal: no command interpreter can run, no key can come.
  void setHeadless(bool headless) {
    headless_ = headless;
    keyboard.setAttached(!headless);
  }
  // Runs while the command interpreter would run.
  void setOnShell(std::function<void()> hook) { onShell_ = std::move(hook); }

 private:
  // Moves the clock on to the first tick at which anything can happen: the
  // deadline, an event of the modem or the caller, a key of the sysop, a
  // stalled line's end; one tick when nothing is foreseen (a test's own
  // step may change the world).
  void idleUntil(std::uint64_t deadline) override;
  std::optional<std::uint64_t> nextChange() const;
  bool runInterpreter(const std::string& dosName) override;
  void react();
  bool sysopStepDue() const;

  platform::LineFossil lineFossil_;
  RecordingFossil recorder_;
  platform::WaitSet waits_;
  std::vector<SysopStep> sysop_;
  std::size_t sysopStep_ = 0;
  std::deque<std::uint16_t> sysopKeys_;
  std::vector<std::string> shellRuns_;
  bool headless_ = false;
  std::function<void()> onShell_;
  platform::Platform platform_;
};

}  // namespace sim
