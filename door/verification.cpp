#include "door/verification.h"

#include "config/words.h"
#include "door/aborts.h"
#include "door/caller_record.h"
#include "platform/date_text.h"
#include "platform/waits.h"
#include "term/door_exit.h"
#include "term/local_screen.h"
#include "util/characters.h"

namespace door {
namespace {

using util::kCRLF;
constexpr int kPasswordTries = 3;

}  // namespace

// A verified caller is stored, upgraded and logged before the goodbye, so
// a hang-up during it keeps what the caller earned (and adds its own log
// line); every other outcome is logged at the end.
RunEnd Verification::verifyCaller() {
  platform::waitSeconds(run_.platform.clock, 1);
  const bool validated = connected_ && askPassword();
  // The outcome's line names the caller, and so does the first line of an
  // abort report made before it (a goodbye file that cannot be opened).
  run_.log.appendCallerToNextLine();
  if (StepOutcome<> told = tellOutcome(validated); told.ended()) return told.end();
  run_.hotKeys.betweenSteps();
  if (connected_) sayGoodbye();
  run_.hotKeys.betweenSteps();
  run_.io.releasePort();
  if (!validated) {
    run_.log.writeCallerLine(' ', connected_ ? "User NOT Validated - " : "NO CONNECT - ");
  }
  platform::waitSeconds(run_.platform.clock, 1);
  if (!validated) return {term::errorLevel::kNotVerified};
  run_.screen.clearScreen();
  run_.io.printLocal(kCRLF + "Thanks for using Tessaly." + kCRLF + kCRLF);
  return {term::errorLevel::kVerified};
}

// The greeting on the new connection and up to three tries; true when the
// last entry is the caller's password.
bool Verification::askPassword() {
  greetOnConnection();
  term::CallerIo& io = run_.io;
  std::string entry;
  int attempts = 0;
  do {
    io.passwordEcho = term::CallerIo::kEchoMasked;
    io.show(kCRLF + "Please enter your password carefully: ");
    ++attempts;
    const std::string& line = io.readLine();
    entry = line.substr(0, line.empty() ? 0 : line.size() - 1);
  } while (entry != expectedPassword_ && attempts < kPasswordTries);
  io.passwordEcho = term::CallerIo::kEchoPlain;
  return entry == expectedPassword_;
}

void Verification::greetOnConnection() {
  term::CallerIo& io = run_.io;
  run_.screen.clearTextRegion();
  const platform::DateTime now = run_.platform.clock.now();
  io.printLocal("Connection on " + platform::longDate(now) + " at " + platform::timeOfDay(now) +
                kCRLF);
  io.show(kCRLF + kCRLF + kCRLF + "Tessaly - Automatic Validation System" + kCRLF + kCRLF);
  io.show(run_.config.sysName1 + kCRLF);
  io.show(run_.config.sysName2 + kCRLF + kCRLF);
  io.show("Hello ", term::FromCaller{run_.record.userName()}, "..." + kCRLF);
  io.show("You will have 3 chances ONLY!  Be careful with keystrokes." + kCRLF);
}

StepOutcome<> Verification::tellOutcome(bool validated) {
  if (validated) return upgradeCaller();
  if (!connected_) return {};
  run_.io.printLocal(kCRLF + "Validation Unsuccessful - Displaying File..." + kCRLF);
  return showTextFile(run_, "INVALIDGOODBYE", run_.config.invalidGoodbye);
}

void Verification::sayGoodbye() {
  term::CallerIo& io = run_.io;
  io.printBoth(run_.config.sysName1 + kCRLF);
  io.printBoth(run_.config.sysName2 + kCRLF + kCRLF);
  io.sendToCaller(term::bannerLine1() + kCRLF + kCRLF);
  io.waitOutputDrained();
  // A line that was lost meanwhile (a server that stopped answering)
  // never brought the caller the goodbye.
  run_.port.waitLineSettled();
  if (run_.port.lineGone()) io.endCarrierLost();
  if (run_.config.hitAnyKey == config::words::kYes) {
    io.show("Hit Any Key...");
    io.waitForAnyKey();
  }
}

// The goodbye file is opened first: one that is missing ends the run
// before anything is changed.
StepOutcome<> Verification::upgradeCaller() {
  StepOutcome<std::string> goodbye = readTextFile(run_, "VALIDGOODBYE", run_.config.validGoodbye);
  if (goodbye.ended()) return goodbye.end();
  if (StepOutcome<> stored = storeNumber(); stored.ended()) return stored;
  if (StepOutcome<> updated = updateCallerRecord(); updated.ended()) return updated;
  run_.log.writeCallerLine('+', "User Validated - ");
  run_.io.printLocal(kCRLF + "Validation Successful - Displaying File...");
  showText(run_, *goodbye);
  return {};
}

StepOutcome<> Verification::updateCallerRecord() {
  const config::DoorConfig& config = run_.config;
  if (config.secLevelConfigured) {
    run_.io.printLocal(kCRLF + "Updating User's Security Level and Time Limit...");
    run_.record.setSecurityLevel(static_cast<std::uint16_t>(config.secLevel));
    if (config.timeLimit != 0) {
      run_.record.setTimeLimit(static_cast<std::uint16_t>(config.timeLimit));
    }
  }
  if (config.flagPatternsConfigured) {
    run_.io.printLocal(kCRLF + "Updating User's Flags...");
    for (int set = 0; set < config::kFlagSets; ++set) {
      if (config.flagSetConfigured[set]) run_.record.setFlagSet(set, config.newFlagBytes[set]);
    }
  }
  if (!callerRecordWillBeWritten(config)) return {};
  run_.io.printLocal(kCRLF + "Updating EXITINFO.BBS...");
  return saveCallerRecord(run_);
}

// The number is stored before the caller is upgraded, so a run cut short
// in between (a hang-up at the last key, a signal) never leaves an
// upgraded caller whose number the next account could verify again. The
// check under the directory's lock catches a node that stored the same
// number since this one scanned.
StepOutcome<> Verification::storeNumber() {
  if (!run_.config.phoneDirConfigured || run_.io.localCaller()) return {};
  const auto stored = directory_.store(line_.phoneDirRecord, line_.chosen);
  switch (stored.result) {
    case bbsfiles::PhoneDirectory::Store::Stored:
      notePartialRecord(directory_.replacedTail());
      return {};
    case bbsfiles::PhoneDirectory::Store::Duplicate:
      return endAsDuplicate(run_, directory_);
    case bbsfiles::PhoneDirectory::Store::Failed:
      break;
  }
  return abortUnopened(run_, "USERDIR", run_.config.userDir, stored.outcome.why());
}

// A directory that ended in part of a record was cut short by an older
// program or a crash; the sysop hears that its bytes gave way to the record.
void Verification::notePartialRecord(std::size_t bytes) {
  if (bytes == 0) return;
  run_.reasons.push_back(run_.platform.files.describeProblem(
      "USERDIR", run_.config.userDir,
      "ended in a partial record of " + std::to_string(bytes) +
          " bytes (a store cut short); the new record took its place"));
}

}  // namespace door
