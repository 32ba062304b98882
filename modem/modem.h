// The modem: reset and initialisation before the first dial, the watch for
// an incoming call, and the reading of what the modem answers to one dial.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/door_config.h"
#include "modem/fossil_port.h"
#include "modem/hayes.h"
#include "platform/clock.h"
#include "util/step_hook.h"

namespace modem {

// What one burst of a modem's answer means; VOICE is tested first.
struct BurstClass {
  bool voice = false;       // VOICE, with a bad-number file configured
  bool noDialTone = false;  // the attempt does not count
  bool busy = false;        // the attempt ends without a connection
  bool ends = false;        // NO CARRIER, NO ANSWER or ERROR: it ends too
};
// The texts anywhere in the burst, in any case, and the results of the
// whole lines it ended (numeric codes among them).
BurstClass classifyBurst(std::string burst, const std::vector<hayes::Result>& lines,
                         bool badNumberConfigured);

// IncomingCall: a ring came since the attempt began, or carrier was on
// before the dial; LineLost: the port's connection or device is gone.
enum class DialResult { Connected, Failed, Voice, IncomingCall, LineLost };

// How one dial ended, and how many NO DIAL TONE answers came meanwhile
// (each gives the attempt back).
struct DialReport {
  DialResult result;
  int noDialTones = 0;
};

// What carrier detect did through a hang-up. Down: it fell. StayedUp: it
// stayed on through the DTR drop and the escape with ATH0. LineLost: the
// port itself went away.
enum class CarrierAfterHangUp { Down, StayedUp, LineLost };

// The reset string the modem is sent before MODEMINIT: MODEMRESET, or
// none when it is NOATZ.
std::optional<std::string_view> resetString(const config::DoorConfig& config);

// True when MODEMINIT is sent a character at a time, kSlowModemTicks
// after each (SLOWMODEM not OFF).
bool sendsInitSlowly(const config::DoorConfig& config);

// True when the reset string and MODEMINIT leave the modem answering in
// numeric result codes (V0).
bool numericResultsOf(const config::DoorConfig& config);

// How long the line must show no ring before a dial: a full cadence of
// the slowest common ring pattern (a ring every 6 seconds), with margin.
constexpr int kQuietSeconds = 8;

// The pace for a modem that takes MODEMINIT a character at a time
// (SLOWMODEM not OFF): clock ticks after each character.
constexpr std::uint32_t kSlowModemTicks = 3;

class Modem {
 public:
  // showLocal puts a modem answer on the local screen only.
  Modem(const config::DoorConfig& config, FossilPort& port, platform::Platform& platform,
        util::StepHook& hook, std::function<void(std::string_view)> showLocal);

  void resetAndInitModem();
  // Drops the line and makes sure carrier detect falls: DTR low (for a
  // few seconds at most while carrier stays), then high; if carrier is
  // still on, the Hayes escape and ATH0. The first one starts the watch
  // for rings, which then goes on for the rest of the run: a RING result,
  // its numeric code, the ring indicator.
  CarrierAfterHangUp hangUpAndCheckCarrier();
  // The rings seen since the watch began, the answers and the ring
  // indicator read first.
  int ringsSeen();
  // Waits, if it must, until the line has been watched for kQuietSeconds
  // since the last ring (and since the watch began), saying so on the
  // local screen. False as soon as a ring comes after ringsBefore rings,
  // or the port is gone, and when that quiet has not come within twice
  // kQuietSeconds (a ring indicator that stays on).
  bool awaitQuietLine(int ringsBefore);
  // Follows one dial: Connected once carrier is seen (after a two-second
  // pause), Failed on BUSY, NO CARRIER, NO ANSWER, ERROR or when
  // MODEMTIMEOUT passed, Voice for a voice answer with a bad-number file
  // configured (the caller ends the run), IncomingCall once more than
  // ringsBefore rings were seen, LineLost as soon as the port is gone.
  // The NO DIAL TONE answers are counted.
  DialReport awaitDialResult(int ringsBefore);

 private:
  // Reads every answer waiting, noting the rings among them.
  void readAnswers();
  // One character of the modem's answers; a line it ends is read as a
  // result, and a RING among them counted.
  void take(char ch);
  // A ring at the end of the line being read, after its first character.
  bool endsInRing();
  void endCallersLine();
  void noteRingIndicator();
  bool numericResults();
  void ringSeen(bool newRing);
  // Waits at most ticks for carrier detect to fall; true once it has.
  bool carrierFalls(std::uint64_t ticks);
  // The hang-up by command: the Hayes escape ("+++"), then ATH0.
  void sendHangUpCommand();

  const config::DoorConfig& config_;
  FossilPort& port_;
  platform::Platform& platform_;
  util::StepHook& hook_;
  std::function<void(std::string_view)> showLocal_;
  std::optional<bool> numeric_;
  std::string line_;                                   // the answer line being read
  std::vector<hayes::Result> results_;                 // of the lines ended since last taken
  std::optional<std::uint64_t> watchFrom_, lastRing_;  // ticks
  int rings_ = 0;
  bool ringIndicatorOn_ = false;  // at the last look
  bool straddling_ = false;       // line_ was begun before a call ended
};

}  // namespace modem
