// The caller's verification on the new connection: three tries at the
// password, the record upgrade, the goodbye file, and the end of the run.
#include "config/words.h"
#include "door/dial_rules.h"
#include "door/door_run.h"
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
void DoorRun::verifyCaller() {
  platform::waitSeconds(platform_.clock, 1);
  const bool validated = state_.connected && askPassword();
  // The outcome's line names the caller, and so does the first line of an
  // abort report made before it (a goodbye file that cannot be opened).
  log_.appendCallerToNextLine();
  if (state_.connected && !validated) {
    io_.printLocal(kCRLF + "Validation Unsuccessful - Displaying File..." + kCRLF);
    showTextFile("INVALIDGOODBYE", config_.invalidGoodbye);
  }
  if (validated) upgradeCaller();
  serveHotKeys();
  if (state_.connected) {
    io_.printBoth(config_.sysName1 + kCRLF);
    io_.printBoth(config_.sysName2 + kCRLF + kCRLF);
    io_.sendToCaller(term::bannerLine1() + kCRLF + kCRLF);
    io_.waitOutputDrained();
    // A line that was lost meanwhile (a server that stopped answering)
    // never brought the caller the goodbye.
    port_.waitLineSettled();
    if (port_.lineGone()) io_.endCarrierLost();
    if (config_.hitAnyKey == config::words::kYes) {
      io_.show("Hit Any Key...");
      io_.waitForAnyKey();
    }
  }
  serveHotKeys();
  io_.releasePort();
  if (!validated) {
    log_.writeCallerLine(' ', state_.connected ? "User NOT Validated - " : "NO CONNECT - ");
  }
  platform::waitSeconds(platform_.clock, 1);
  if (!validated) term::exitDoor(term::errorLevel::kNotVerified);
  screen_.clearScreen();
  io_.printLocal(kCRLF + "Thanks for using Tessaly." + kCRLF + kCRLF);
}

// The greeting on the new connection and up to three tries; true when the
// last entry is the caller's password.
bool DoorRun::askPassword() {
  screen_.clearTextRegion();
  const platform::DateTime now = platform_.clock.now();
  io_.printLocal("Connection on " + platform::longDate(now) + " at " + platform::timeOfDay(now) +
                 kCRLF);
  io_.show(kCRLF + kCRLF + kCRLF + "Tessaly - Automatic Validation System" + kCRLF + kCRLF);
  io_.show(config_.sysName1 + kCRLF);
  io_.show(config_.sysName2 + kCRLF + kCRLF);
  io_.show("Hello ", term::FromCaller{record_.userName()}, "..." + kCRLF);
  io_.show("You will have 3 chances ONLY!  Be careful with keystrokes." + kCRLF);
  std::string entry;
  int attempts = 0;
  do {
    io_.passwordEcho = term::CallerIo::kEchoMasked;
    io_.show(kCRLF + "Please enter your password carefully: ");
    ++attempts;
    const std::string& line = io_.readLine();
    entry = line.substr(0, line.empty() ? 0 : line.size() - 1);
  } while (entry != state_.expectedPassword && attempts < kPasswordTries);
  io_.passwordEcho = term::CallerIo::kEchoPlain;
  return entry == state_.expectedPassword;
}

// The goodbye file is opened first: one that is missing ends the run
// before anything is changed.
void DoorRun::upgradeCaller() {
  const std::string goodbye = readTextFile("VALIDGOODBYE", config_.validGoodbye);
  storeNumber();
  updateCallerRecord();
  log_.writeCallerLine('+', "User Validated - ");
  io_.printLocal(kCRLF + "Validation Successful - Displaying File...");
  showText(goodbye);
}

void DoorRun::updateCallerRecord() {
  if (config_.secLevelConfigured) {
    io_.printLocal(kCRLF + "Updating User's Security Level and Time Limit...");
    record_.setSecurityLevel(static_cast<std::uint16_t>(config_.secLevel));
    if (config_.timeLimit != 0) record_.setTimeLimit(static_cast<std::uint16_t>(config_.timeLimit));
  }
  if (config_.flagPatternsConfigured) {
    io_.printLocal(kCRLF + "Updating User's Flags...");
    for (int set = 0; set < config::kFlagSets; ++set) {
      if (config_.flagSetConfigured[set]) record_.setFlagSet(set, config_.newFlagBytes[set]);
    }
  }
  if (callerRecordWillBeWritten()) {
    io_.printLocal(kCRLF + "Updating EXITINFO.BBS...");
    saveCallerRecord();
  }
}

// The number is stored before the caller is upgraded, so a run cut short
// in between (a hang-up at the last key, a signal) never leaves an
// upgraded caller whose number the next account could verify again. The
// check under the directory's lock catches a node that stored the same
// number since this one scanned.
void DoorRun::storeNumber() {
  if (!config_.phoneDirConfigured || io_.localCaller()) return;
  bbsfiles::PhoneDirectory& directory = state_.phoneDirectory;
  const auto stored = directory.store(state_.phoneDirRecord, state_.chosenNumber, plan_);
  switch (stored.result) {
    case bbsfiles::PhoneDirectory::Store::Stored:
      notePartialRecord(directory.replacedTail());
      return;
    case bbsfiles::PhoneDirectory::Store::Duplicate:
      endAsDuplicate();
    case bbsfiles::PhoneDirectory::Store::Failed:
      abortUnopened("USERDIR", config_.userDir, stored.outcome.why());
  }
}

// A directory that ended in part of a record was cut short by an older
// program or a crash; the sysop hears that its bytes gave way to the record.
void DoorRun::notePartialRecord(std::size_t bytes) {
  if (bytes == 0) return;
  reasons_.push_back(platform_.files.describeProblem(
      "USERDIR", config_.userDir,
      "ended in a partial record of " + std::to_string(bytes) +
          " bytes (a store cut short); the new record took its place"));
}

}  // namespace door
