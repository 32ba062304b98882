// The modem: reset and initialisation before the first dial, and the
// reading of what the modem answers to one dial.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config/door_config.h"
#include "platform/clock.h"
#include "serial/fossil_port.h"
#include "util/step_hook.h"

namespace serial {

// What one burst of a modem's answer means; VOICE is tested first.
struct BurstClass {
  bool voice = false;       // VOICE, with a bad-number file configured
  bool noDialTone = false;  // the attempt does not count
  bool busy = false;        // the attempt ends without a connection
};
BurstClass classifyBurst(std::string burst, bool badNumberConfigured);

enum class DialResult { Connected, Failed, Voice };

class Modem {
 public:
  // showLocal puts a modem answer on the local screen only.
  Modem(const config::DoorConfig& config, FossilPort& port, platform::Platform& platform,
        util::StepHook& hook, std::function<void(std::string_view)> showLocal);

  void resetAndInitModem();
  // Follows one dial: Connected once carrier is seen (after a two-second
  // pause), Failed on BUSY or when MODEMTIMEOUT passed, Voice for a voice
  // answer with a bad-number file configured (the caller ends the run).
  // NO DIAL TONE lowers attemptCount.
  DialResult awaitDialResult(int& attemptCount);

 private:
  const config::DoorConfig& config_;
  FossilPort& port_;
  platform::Platform& platform_;
  util::StepHook& hook_;
  std::function<void(std::string_view)> showLocal_;
};

}  // namespace serial
