// The call-back: the number rewritten into the digits to dial, the
// long-distance refusal, the line dropped, the modem made ready, and up to
// MAXATTEMPTS dials.
#include <algorithm>

#include "bbsfiles/bad_numbers.h"
#include "config/words.h"
#include "door/dial_rules.h"
#include "door/door_run.h"
#include "platform/waits.h"
#include "term/door_exit.h"
#include "util/characters.h"

namespace door {
namespace {

using util::kCRLF;

}  // namespace

void DoorRun::callBack() {
  prepareDialNumber();
  checkLongDistanceWindow();
  if (config_.longDistanceMode == config::words::kNoLdCall && state_.needsDialOne == DialOne::Yes)
    refuseLongDistance();
  refuseNeverDialled();
  io_.show(kCRLF + "Prepare for an incoming call to your system.  If your modem" + kCRLF);
  io_.show("will not auto-answer then when you see the word RING on your screen" + kCRLF);
  io_.show("type ATA and hit your <ENTER> key...." + kCRLF + kCRLF);
  io_.show("When you are ready to start, Press <ENTER>.");
  io_.readLine();
  io_.printLocal(kCRLF + "Proceeding Normally.");
  io_.show(kCRLF + kCRLF + "Click!");
  resetLine();
  screen_.clearTextRegion();
  io_.printLocal("Initializing Modem using " + std::string(" ") +
                 std::to_string(record_.baudRate()) + " baud." + kCRLF);
  port_.setLineRate(state_.lineSettingCode);
  modem_.resetAndInitModem();
  if (io_.localCaller()) {
    state_.connected = true;
    io_.printLocal("* LOCAL *" + kCRLF);
    port_.sendRaw(config_.offHook);
    return;
  }
  dialAttempts();
}

void DoorRun::prepareDialNumber() {
  setDialNumber(dialNumberFor(bbsfiles::stripPhonePunctuation(state_.dialNumber),
                              state_.needsDialOne == DialOne::Yes, config_, plan_));
}

// The menu refused every number whose local dial reaches a service; the
// dial of a long-distance answer is looked at here, exactly as the modem
// would get it.
void DoorRun::refuseNeverDialled() {
  const std::string why = dialReachesService(digitsOf(state_.dialNumber), plan_);
  if (why.empty()) return;
  io_.show(kCRLF + "Can't call that number... Returning you to the BBS..." + kCRLF);
  logNumberRefused(state_.dialNumber, why);
  io_.releasePort();
  term::exitDoor(term::errorLevel::kBadNumber);
}

void DoorRun::refuseLongDistance() {
  log_.writeCallerLine(' ', "Long Distance - ");
  io_.printLocal(kCRLF + "Long Distance Checking enabled - informing user...");
  showTextFile("LDGOODBYE", config_.ldGoodbye);
  io_.releasePort();
  term::exitDoor(term::errorLevel::kLongDistanceRefused);
}

void DoorRun::resetLine() {
  hangUpOrRefuse();
  port_.sendRaw(config_.offHook);
  platform::waitSeconds(platform_.clock,
                        static_cast<std::uint16_t>(std::max<int>(config_.waitTime, 0)));
  port_.sendRaw(config_.onHook);
  hangUpOrRefuse();
}

// For a remote caller every hang-up of the call-back must end with carrier
// detect off, or no carrier after the dial could tell a call-back from the
// call that stayed up. A local caller has no call to drop.
void DoorRun::hangUpOrRefuse() {
  if (io_.localCaller()) {
    port_.hangUp();
    return;
  }
  switch (modem_.hangUpAndCheckCarrier()) {
    case modem::CarrierAfterHangUp::Down:
      return;
    case modem::CarrierAfterHangUp::LineLost:
      io_.endCarrierLost();
    case modem::CarrierAfterHangUp::StayedUp:
      refuseCallBack();
  }
}

void DoorRun::refuseCallBack() {
  const std::string why = "COM" + std::to_string(config_.port + 1) +
                          ": carrier detect stayed on after the hang-up (DTR dropped, then +++ and "
                          "ATH0); set the modem to hang up on DTR (&D2) and to report carrier "
                          "(&C1); no call-back was made";
  io_.printLocal(kCRLF + why + kCRLF);
  reasons_.push_back(why);
  log_.writeCallerLine(' ', "NO CONNECT - ");
  io_.releasePort();
  term::exitDoor(term::errorLevel::kNotVerified);
}

// Attempts that heard no dial tone do not count, but only MAXATTEMPTS of
// them are let off, so a dead line cannot keep the caller waiting for ever.
// A carrier counts only when it rose after the dial on a line that rang
// for nobody: a ring from the attempt's start to its carrier (an incoming
// call, which a modem going off-hook would answer), or a carrier before
// the dial command (looked at once the wait for quiet is over), fails the
// attempt. The dial waits for a line that has shown no ring for a full
// ring cadence.
void DoorRun::dialAttempts() {
  int uncounted = 0;
  int ringsBefore = 0;  // those of the attempts before
  while (!state_.connected && state_.attemptCount < config_.maxAttempts) {
    serveHotKeys();
    hangUpOrRefuse();
    if (state_.attemptCount > 0) screen_.clearTextRegion();
    io_.printLocal("Calling " + record_.userName() + " at " + state_.dialNumber + " : Attempt # " +
                   std::to_string(state_.attemptCount + 1) + " ");
    if (modem_.ringsSeen() > ringsBefore || !modem_.awaitQuietLine(ringsBefore) ||
        port_.carrierPresent()) {
      if (port_.lineGone()) io_.endCarrierLost();
      ++state_.attemptCount;
      ringsBefore = modem_.ringsSeen();
      incomingCallFails();
      continue;
    }
    port_.sendRaw(config_.dialPrefix + digitsOf(state_.dialNumber) + config_.modemSuffix + kCRLF);
    const int counted = ++state_.attemptCount;
    const modem::DialReport dial = modem_.awaitDialResult(ringsBefore);
    state_.attemptCount -= dial.noDialTones;
    const modem::DialResult result = dial.result;
    if (result == modem::DialResult::Voice) voiceLockout();
    if (result == modem::DialResult::LineLost) io_.endCarrierLost();
    if (state_.attemptCount < counted) {
      uncounted += counted - state_.attemptCount;
      if (uncounted > config_.maxAttempts) state_.attemptCount = counted;
    }
    state_.connected = result == modem::DialResult::Connected;
    if (state_.connected) return;
    ringsBefore = modem_.ringsSeen();
    if (result == modem::DialResult::IncomingCall) {
      incomingCallFails();
    } else {
      resetLine();
    }
  }
}

void DoorRun::incomingCallFails() {
  io_.printLocal("RING - an incoming call, not the call-back" + kCRLF);
  resetLine();
}

void DoorRun::voiceLockout() {
  io_.printLocal("VOICE Connection... Aborting with Lockout." + kCRLF);
  const platform::Outcome locked =
      bbsfiles::appendBadNumber(platform_.files.resolve(config_.badNumber), state_.chosenNumber);
  if (!locked) {
    reasons_.push_back(
        platform_.files.describeProblem("BADNUMBER", config_.badNumber, locked.why()) + ": " +
        state_.chosenNumber + " was not locked out");
  }
  log_.logAbort({.abortDetail = record_.userName() + " at " + state_.dialNumber,
                 .errorText = "Voice Connection - " + state_.chosenNumber});
  io_.releasePort();
  term::exitDoor(term::errorLevel::kVoiceAnswer);
}

}  // namespace door
