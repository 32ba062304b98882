// Screening of the chosen number: punctuation off, duplicates and bad
// numbers refused, the directory record prepared, the long-distance
// question asked.
#include "bbsfiles/bad_numbers.h"
#include "config/words.h"
#include "door/dial_rules.h"
#include "door/door_run.h"
#include "platform/date_text.h"
#include "term/door_exit.h"
#include "util/characters.h"
#include "util/version.h"

namespace door {
namespace {

using util::kCRLF;

// The caller's answer to the long-distance question: Y or N, or none.
DialOne dialOneAnswered(char answer) {
  if (answer == static_cast<char>(DialOne::Yes)) return DialOne::Yes;
  if (answer == static_cast<char>(DialOne::No)) return DialOne::No;
  return DialOne::Unanswered;
}

}  // namespace

// From here on the chosen number is its canonical form, the line the
// door calls: the checks, the dial, the log and the store all take it, so
// no way of writing a number lets it pass a check as one line and be
// called or stored as another. The menu judged the choice and let only
// callable numbers through; its canonical number is the one taken here.
void DoorRun::screenChosenNumber(const bbsfiles::ChosenNumber& chosen) {
  state_.chosenNumber = chosen.canonical;
  setDialNumber(state_.chosenNumber);
  screen_.showPhone(state_.chosenNumber);
  io_.checkCarrier();
  refuseKnownLine();
  askLongDistance();
  // A number of a later area code dialled by its last seven digits rings
  // that line of the own area: that line is the one checked, logged, locked
  // out and stored.
  const std::string line =
      lineDialled(state_.chosenNumber, state_.needsDialOne == DialOne::Yes, config_, plan_);
  if (!line.empty() && line != state_.chosenNumber) {
    state_.chosenNumber = line;
    setDialNumber(line);
    screen_.showPhone(line);
    refuseKnownLine();
  }
  state_.phoneDirRecord =
      bbsfiles::PhoneDirRecord::prepare(bbsfiles::storedForm(state_.chosenNumber, plan_), record_,
                                        platform::shortDate(platform_.clock.now()));
}

// The files that protect callers must work: one that cannot be used stops
// the run before anyone is called.
void DoorRun::refuseKnownLine() {
  if (config_.phoneDirConfigured) {
    bbsfiles::PhoneDirectory& directory = state_.phoneDirectory;
    if (!directory.opened()) {
      const platform::Outcome opened = directory.open(platform_.files.resolve(config_.userDir));
      if (!opened) abortUnopened("USERDIR", config_.userDir, opened.why());
    }
    if (directory.scan(state_.chosenNumber, plan_)) endAsDuplicate();
  }
  if (config_.badNumberConfigured) refuseBadNumber();
}

// Under a dial plan the number tells whether it is long distance; in
// North America dialling whole, the local and toll-free ones do.
void DoorRun::askLongDistance() {
  if (plan_.dialPlan()) {
    state_.needsDialOne = isLongDistance(state_.chosenNumber, plan_) ? DialOne::Yes : DialOne::No;
    return;
  }
  if (plannedWithoutAsking(state_.chosenNumber, config_)) {
    state_.needsDialOne = DialOne::No;
    return;
  }
  state_.needsDialOne = DialOne::Unanswered;
  while (state_.needsDialOne == DialOne::Unanswered) {
    io_.show(kCRLF + kCRLF + "Will I need to dial a 1- to call you from " + config_.yourCitySt +
             "? <Y/N>");
    state_.needsDialOne = dialOneAnswered(io_.readAnswer());
  }
}

void DoorRun::refuseBadNumber() {
  using Result = bbsfiles::BadNumberResult;
  const bbsfiles::BadNumberCheck check = bbsfiles::checkBadNumber(
      platform_.files.resolve(config_.badNumber), state_.chosenNumber, plan_, util::kVersionText);
  if (check.result == Result::Unusable) {
    abortUnopened("BADNUMBER", config_.badNumber, check.outcome.why());
  }
  if (check.result == Result::Passed) return;
  io_.printBoth(kCRLF + "Your number has been flagged as a BAD number..." + kCRLF);
  reportAbort({.abortDetail = record_.userName() + " at " + state_.chosenNumber,
               .errorText = "Bad Number Detection"});
  io_.releasePort();
  term::exitDoor(term::errorLevel::kBadNumber);
}

void DoorRun::endAsDuplicate() {
  io_.waitOutputDrained();
  io_.show(kCRLF + "This Phone Number is already in use.  Please leave a note to" + kCRLF);
  io_.show("the Sysop informing him if there is a problem." + kCRLF);
  io_.show(kCRLF + "Returning you to the BBS..." + kCRLF);
  log_.writeCallerLine('#', "Phone Dupe - ");
  state_.phoneDirectory.close();
  io_.releasePort();
  term::exitDoor(term::errorLevel::kDuplicateNumber);
}

void DoorRun::checkLongDistanceWindow() {
  if (!config_.ldWindowConfigured) return;
  const platform::DateTime now = platform_.clock.now();
  if (outsideLongDistanceHours(now.hour * 100 + now.minute, config_)) {
    config_.longDistanceMode = config::words::kNoLdCall;
  }
}

}  // namespace door
