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

// IncomingCall: a RING came before the dial's own answers; LineLost: the
// port's connection or device is gone.
enum class DialResult { Connected, Failed, Voice, IncomingCall, LineLost };

// Down: carrier detect fell. StayedUp: it stayed on through the DTR drop
// and the escape with ATH0.
enum class HangUp { Down, StayedUp, LineLost };

// True when the modem's answers hold a RING result line: an incoming
// call. A ring report of a dial (RINGING) is not one.
bool holdsRing(std::string_view answers);
class Modem {
 public:
  // showLocal puts a modem answer on the local screen only.
  Modem(const config::DoorConfig& config, FossilPort& port, platform::Platform& platform,
        util::StepHook& hook, std::function<void(std::string_view)> showLocal);

  void resetAndInitModem();
  // Drops the line and makes sure carrier detect falls: DTR low (for a
  // few seconds at most while carrier stays), then high; if carrier is
  // still on, the Hayes escape and ATH0. From then on until the next
  // hang-up the modem's answers are looked at for a RING.
  HangUp confirmedHangUp();
  // Reads the answers waiting; true when a RING was among those since the
  // last confirmed hang-up.
  bool ringHeard();
  // Follows one dial: Connected once carrier is seen (after a two-second
  // pause), Failed on BUSY or when MODEMTIMEOUT passed, Voice for a voice
  // answer with a bad-number file configured (the caller ends the run),
  // IncomingCall for a RING waiting from before the dial, LineLost as soon
  // as the port is gone. NO DIAL TONE lowers attemptCount.
  DialResult awaitDialResult(int& attemptCount);

 private:
  // Reads every answer waiting, noting a RING, then purges.
  void readAnswers();
  // Waits at most ticks for carrier detect to fall; true once it has.
  bool carrierFalls(std::uint64_t ticks);
  void sendEscapeAndHangUp();

  const config::DoorConfig& config_;
  FossilPort& port_;
  platform::Platform& platform_;
  util::StepHook& hook_;
  std::function<void(std::string_view)> showLocal_;
  std::string answers_;  // since the last confirmed hang-up, the tail only
  bool ringHeard_ = false;
};

}  // namespace serial
