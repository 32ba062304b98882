#include "door/call_back.h"

#include <algorithm>

#include "bbsfiles/bad_numbers.h"
#include "config/words.h"
#include "door/aborts.h"
#include "door/dial_rules.h"
#include "platform/waits.h"
#include "term/door_exit.h"
#include "util/characters.h"

namespace door {

using util::kCRLF;

StepOutcome<Connection> CallBack::callBack() {
  prepareDialNumber();
  if (longDistanceRefused()) return refuseLongDistance();
  if (StepOutcome<> refused = refuseNeverDialled(); refused.ended()) return refused.end();
  askCallerToGetReady();
  if (StepOutcome<> reset = resetLine(); reset.ended()) return reset.end();
  initModem();
  if (run_.io.localCaller()) {
    connection_.connected = true;
    run_.io.printLocal("* LOCAL *" + kCRLF);
    run_.port.sendRaw(run_.config.offHook);
    return connection_;
  }
  if (StepOutcome<> dialled = dialAttempts(); dialled.ended()) return dialled.end();
  return connection_;
}

// The log's lines that name the caller give the number dialled.
void CallBack::prepareDialNumber() {
  connection_.dialNumber =
      dialNumberFor(bbsfiles::stripPhonePunctuation(line_.chosen.canonical()),
                    line_.needsDialOne == DialOne::Yes, run_.config, run_.plan);
  run_.log.setDialNumber(connection_.dialNumber);
}

// Outside the long-distance hours the door calls as under NOLDCALL, and
// the status bar tells so from then on.
bool CallBack::longDistanceRefused() {
  config::DoorConfig& config = run_.config;
  if (config.ldWindowConfigured) {
    const platform::DateTime now = run_.platform.clock.now();
    if (outsideLongDistanceHours(now.hour * 100 + now.minute, config)) {
      config.longDistanceMode = config::words::kNoLdCall;
    }
  }
  return config.longDistanceMode == config::words::kNoLdCall && line_.needsDialOne == DialOne::Yes;
}

RunEnd CallBack::refuseLongDistance() {
  run_.log.writeCallerLine(' ', "Long Distance - ");
  run_.io.printLocal(kCRLF + "Long Distance Checking enabled - informing user...");
  if (StepOutcome<> shown = showTextFile(run_, "LDGOODBYE", run_.config.ldGoodbye); shown.ended()) {
    return shown.end();
  }
  run_.io.releasePort();
  return {term::errorLevel::kLongDistanceRefused};
}

// The menu refused every number whose local dial reaches a service; the
// dial of a long-distance answer is looked at here, exactly as the modem
// would get it.
StepOutcome<> CallBack::refuseNeverDialled() {
  const std::string why = dialReachesService(digitsOf(connection_.dialNumber), run_.plan);
  if (why.empty()) return {};
  run_.io.show(kCRLF + "Can't call that number... Returning you to the BBS..." + kCRLF);
  logNumberRefused(run_, connection_.dialNumber, why);
  run_.io.releasePort();
  return RunEnd{term::errorLevel::kBadNumber};
}

void CallBack::askCallerToGetReady() {
  term::CallerIo& io = run_.io;
  io.show(kCRLF + "Prepare for an incoming call to your system.  If your modem" + kCRLF);
  io.show("will not auto-answer then when you see the word RING on your screen" + kCRLF);
  io.show("type ATA and hit your <ENTER> key...." + kCRLF + kCRLF);
  io.show("When you are ready to start, Press <ENTER>.");
  io.readLine();
  io.printLocal(kCRLF + "Proceeding Normally.");
  io.show(kCRLF + kCRLF + "Click!");
}

void CallBack::initModem() {
  run_.screen.clearTextRegion();
  run_.io.printLocal("Initializing Modem using " + std::string(" ") +
                     std::to_string(run_.record.baudRate()) + " baud." + kCRLF);
  run_.port.setLineRate(lineSettingCode_);
  run_.modem.resetAndInitModem();
}

StepOutcome<> CallBack::resetLine() {
  if (StepOutcome<> hungUp = hangUpOrRefuse(); hungUp.ended()) return hungUp;
  run_.port.sendRaw(run_.config.offHook);
  platform::waitSeconds(run_.platform.clock,
                        static_cast<std::uint16_t>(std::max<int>(run_.config.waitTime, 0)));
  run_.port.sendRaw(run_.config.onHook);
  return hangUpOrRefuse();
}

// For a remote caller every hang-up of the call-back must end with carrier
// detect off, or no carrier after the dial could tell a call-back from the
// call that stayed up. A local caller has no call to drop.
StepOutcome<> CallBack::hangUpOrRefuse() {
  if (run_.io.localCaller()) {
    run_.port.hangUp();
    return {};
  }
  switch (run_.modem.hangUpAndCheckCarrier()) {
    case modem::CarrierAfterHangUp::Down:
      return {};
    case modem::CarrierAfterHangUp::LineLost:
      run_.io.endCarrierLost();
    case modem::CarrierAfterHangUp::StayedUp:
      break;
  }
  return refuseCallBack();
}

RunEnd CallBack::refuseCallBack() {
  const std::string why = "COM" + std::to_string(run_.config.port + 1) +
                          ": carrier detect stayed on after the hang-up (DTR dropped, then +++ and "
                          "ATH0); set the modem to hang up on DTR (&D2) and to report carrier "
                          "(&C1); no call-back was made";
  run_.io.printLocal(kCRLF + why + kCRLF);
  run_.reasons.push_back(why);
  run_.log.writeCallerLine(' ', "NO CONNECT - ");
  run_.io.releasePort();
  return {term::errorLevel::kNotVerified};
}

// Attempts that heard no dial tone do not count, but only MAXATTEMPTS of
// them are let off, so a dead line cannot keep the caller waiting for ever.
// A carrier counts only when it rose after the dial on a line that rang
// for nobody: a ring from the attempt's start to its carrier (an incoming
// call, which a modem going off-hook would answer), or a carrier before
// the dial command (looked at once the wait for quiet is over), fails the
// attempt. The dial waits for a line that has shown no ring for a full
// ring cadence.
StepOutcome<> CallBack::dialAttempts() {
  Tally tally;
  while (!connection_.connected && connection_.attemptCount < run_.config.maxAttempts) {
    run_.hotKeys.betweenSteps();
    if (StepOutcome<> hungUp = hangUpOrRefuse(); hungUp.ended()) return hungUp;
    if (connection_.attemptCount > 0) run_.screen.clearTextRegion();
    run_.io.printLocal("Calling " + run_.record.userName() + " at " + connection_.dialNumber +
                       " : Attempt # " + std::to_string(connection_.attemptCount + 1) + " ");
    StepOutcome<> tried = quietLine(tally.ringsBefore) ? dial(tally) : ringBeforeDial(tally);
    if (tried.ended()) return tried;
  }
  return {};
}

bool CallBack::quietLine(int ringsBefore) {
  return run_.modem.ringsSeen() <= ringsBefore && run_.modem.awaitQuietLine(ringsBefore) &&
         !run_.port.carrierPresent();
}

StepOutcome<> CallBack::ringBeforeDial(Tally& tally) {
  if (run_.port.lineGone()) run_.io.endCarrierLost();
  ++connection_.attemptCount;
  tally.ringsBefore = run_.modem.ringsSeen();
  return incomingCallFails();
}

StepOutcome<> CallBack::dial(Tally& tally) {
  run_.port.sendRaw(run_.config.dialPrefix + digitsOf(connection_.dialNumber) +
                    run_.config.modemSuffix + kCRLF);
  int& attempts = connection_.attemptCount;
  const int counted = ++attempts;
  const modem::DialReport report = run_.modem.awaitDialResult(tally.ringsBefore);
  attempts -= report.noDialTones;
  const modem::DialResult result = report.result;
  if (result == modem::DialResult::Voice) return voiceLockout();
  if (result == modem::DialResult::LineLost) run_.io.endCarrierLost();
  if (attempts < counted) {
    tally.uncounted += counted - attempts;
    if (tally.uncounted > run_.config.maxAttempts) attempts = counted;
  }
  connection_.connected = result == modem::DialResult::Connected;
  if (connection_.connected) return {};
  tally.ringsBefore = run_.modem.ringsSeen();
  return result == modem::DialResult::IncomingCall ? incomingCallFails() : resetLine();
}

StepOutcome<> CallBack::incomingCallFails() {
  run_.io.printLocal("RING - an incoming call, not the call-back" + kCRLF);
  return resetLine();
}

RunEnd CallBack::voiceLockout() {
  run_.io.printLocal("VOICE Connection... Aborting with Lockout." + kCRLF);
  const std::string& badNumber = run_.config.badNumber;
  const std::string& chosen = line_.chosen.canonical();
  const platform::Outcome locked =
      bbsfiles::appendBadNumber(run_.platform.files.resolve(badNumber), chosen);
  if (!locked) {
    run_.reasons.push_back(
        run_.platform.files.describeProblem("BADNUMBER", badNumber, locked.why()) + ": " + chosen +
        " was not locked out");
  }
  run_.log.logAbort({.abortDetail = run_.record.userName() + " at " + connection_.dialNumber,
                     .errorText = "Voice Connection - " + chosen});
  run_.io.releasePort();
  return {term::errorLevel::kVoiceAnswer};
}

}  // namespace door
