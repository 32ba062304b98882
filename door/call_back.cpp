// The call-back: the number rewritten into the digits to dial, the
// long-distance refusal, the line dropped, the modem made ready, and up to
// MAXATTEMPTS dials.
#include <algorithm>

#include "bbsfiles/bad_numbers.h"
#include "door/dial_rules.h"
#include "door/door_run.h"
#include "util/constants.h"
#include "util/door_exit.h"
#include "util/waits.h"

namespace door {
namespace {

using util::kCRLF;
const std::string crlf(kCRLF);

}  // namespace

void DoorRun::callBack() {
  prepareDialNumber();
  checkLongDistanceWindow();
  if (config_.longDistanceMode == "NOLDCALL" && state_.needsDialOne == 'Y') refuseLongDistance();
  io_.show(crlf + "Prepare for an incoming call to your system.  If your modem" + crlf);
  io_.show("will not auto-answer then when you see the word RING on your screen" + crlf);
  io_.show("type ATA and hit your <ENTER> key...." + crlf + crlf);
  io_.show("When you are ready to start, Press <ENTER>.");
  io_.readLine();
  io_.printLocal(crlf + "Proceeding Normally.");
  io_.show(crlf + crlf + "Click!");
  resetLine();
  screen_.clearTextRegion();
  io_.printLocal("Initializing Modem using " + std::string(" ") +
                 std::to_string(record_.baudRate()) + " baud." + crlf);
  port_.setLineRate(state_.lineSettingCode);
  modem_.resetAndInitModem();
  if (io_.localCaller()) {
    state_.connected = true;
    io_.printLocal("* LOCAL *" + crlf);
    port_.sendRaw(config_.offHook);
    return;
  }
  dialAttempts();
}

void DoorRun::prepareDialNumber() {
  state_.dialNumber = dialNumberFor(bbsfiles::stripPhonePunctuation(state_.dialNumber),
                                    state_.needsDialOne == 'Y', config_);
}

void DoorRun::refuseLongDistance() {
  logEvent(' ', "Long Distance - ");
  io_.printLocal(crlf + "Long Distance Checking enabled - informing user...");
  showTextFile("LDGOODBYE", config_.ldGoodbye);
  io_.releasePort();
  util::exitDoor(util::errorLevel::kLongDistanceRefused);
}

void DoorRun::resetLine() {
  port_.hangUp();
  port_.sendRaw(config_.offHook);
  util::waitSeconds(platform_.clock,
                    static_cast<std::uint16_t>(std::max<int>(config_.waitTime, 0)));
  port_.sendRaw(config_.onHook);
  port_.hangUp();
}

// Attempts that heard no dial tone do not count, but only MAXATTEMPTS of
// them are let off, so a dead line cannot keep the caller waiting for ever.
void DoorRun::dialAttempts() {
  int uncounted = 0;
  while (!state_.connected && state_.attemptCount < config_.maxAttempts) {
    step();
    port_.hangUp();
    if (state_.attemptCount > 0) screen_.clearTextRegion();
    io_.printLocal("Calling " + record_.userName() + " at " + state_.dialNumber + " : Attempt # " +
                   std::to_string(state_.attemptCount + 1) + " ");
    port_.sendRaw(config_.dialPrefix + digitsOf(state_.dialNumber) + config_.modemSuffix + crlf);
    const int counted = ++state_.attemptCount;
    const serial::DialResult result = modem_.awaitDialResult(state_.attemptCount);
    if (result == serial::DialResult::Voice) voiceLockout();
    if (state_.attemptCount < counted) {
      uncounted += counted - state_.attemptCount;
      if (uncounted > config_.maxAttempts) state_.attemptCount = counted;
    }
    state_.connected = result == serial::DialResult::Connected;
    if (!state_.connected) resetLine();
  }
}

void DoorRun::voiceLockout() {
  io_.printLocal("VOICE Connection... Aborting with Lockout." + crlf);
  const std::string problem =
      bbsfiles::appendBadNumber(platform_.files.resolve(config_.badNumber), state_.chosenNumber);
  if (!problem.empty()) {
    reasons_.push_back(platform_.files.describeProblem("BADNUMBER", config_.badNumber, problem) +
                       ": " + state_.chosenNumber + " was not locked out");
  }
  log_.state().abortDetail = record_.userName() + " at " + state_.dialNumber;
  log_.state().errorText = "Voice Connection - " + state_.chosenNumber;
  log_.logAbort();
  io_.releasePort();
  util::exitDoor(util::errorLevel::kVoiceAnswer);
}

}  // namespace door
