#include "door/screening.h"

#include "bbsfiles/bad_numbers.h"
#include "door/aborts.h"
#include "door/dial_rules.h"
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
StepOutcome<ScreenedLine> Screening::screenChosenNumber(const bbsfiles::ChosenNumber& chosen) {
  ScreenedLine line{.chosen = bbsfiles::ChosenLine(chosen.canonical, run_.plan)};
  showLine(line.chosen.canonical());
  run_.io.checkCarrier();
  if (StepOutcome<> known = refuseKnownLine(line.chosen); known.ended()) return known.end();
  line.needsDialOne = askLongDistance(line.chosen.canonical());
  if (StepOutcome<> known = followDialledLine(line); known.ended()) return known.end();
  line.phoneDirRecord = bbsfiles::PhoneDirRecord::prepare(
      bbsfiles::storedForm(line.chosen.canonical(), run_.plan), run_.record,
      platform::shortDate(run_.platform.clock.now()));
  return line;
}

// A number of a later area code dialled by its last seven digits rings
// that line of the own area: that line is the one checked, logged, locked
// out and stored.
StepOutcome<> Screening::followDialledLine(ScreenedLine& line) {
  const std::string dialled = lineDialled(
      line.chosen.canonical(), line.needsDialOne == DialOne::Yes, run_.config, run_.plan);
  if (dialled.empty() || dialled == line.chosen.canonical()) return {};
  line.chosen = bbsfiles::ChosenLine(dialled, run_.plan);
  showLine(dialled);
  return refuseKnownLine(line.chosen);
}

// The log's lines that name the caller give the number to dial.
void Screening::showLine(const std::string& number) {
  run_.log.setDialNumber(number);
  run_.screen.showPhone(number);
}

// The files that protect callers must work: one that cannot be used stops
// the run before anyone is called.
StepOutcome<> Screening::refuseKnownLine(const bbsfiles::ChosenLine& line) {
  if (run_.config.phoneDirConfigured) {
    const std::string& userDir = run_.config.userDir;
    if (!directory_.opened()) {
      const platform::Outcome opened = directory_.open(run_.platform.files.resolve(userDir));
      if (!opened) return abortUnopened(run_, "USERDIR", userDir, opened.why());
    }
    if (directory_.scan(line)) return endAsDuplicate(run_, directory_);
  }
  if (run_.config.badNumberConfigured) return refuseBadNumber(line);
  return {};
}

// Under a dial plan the number tells whether it is long distance; in
// North America dialling whole, the local and toll-free ones do.
DialOne Screening::askLongDistance(const std::string& number) {
  if (run_.plan.dialPlan()) return isLongDistance(number, run_.plan) ? DialOne::Yes : DialOne::No;
  if (plannedWithoutAsking(number, run_.config)) return DialOne::No;
  DialOne answer = DialOne::Unanswered;
  while (answer == DialOne::Unanswered) {
    run_.io.show(kCRLF + kCRLF + "Will I need to dial a 1- to call you from " +
                 run_.config.yourCitySt + "? <Y/N>");
    answer = dialOneAnswered(run_.io.readAnswer());
  }
  return answer;
}

StepOutcome<> Screening::refuseBadNumber(const bbsfiles::ChosenLine& line) {
  using Result = bbsfiles::BadNumberResult;
  const std::string& badNumber = run_.config.badNumber;
  const bbsfiles::BadNumberCheck check =
      bbsfiles::checkBadNumber(run_.platform.files.resolve(badNumber), line, util::kVersionText);
  if (check.result == Result::Unusable) {
    return abortUnopened(run_, "BADNUMBER", badNumber, check.outcome.why());
  }
  if (check.result == Result::Passed) return {};
  run_.io.printBoth(kCRLF + "Your number has been flagged as a BAD number..." + kCRLF);
  reportAbort(run_, {.abortDetail = run_.record.userName() + " at " + line.canonical(),
                     .errorText = "Bad Number Detection"});
  run_.io.releasePort();
  return RunEnd{term::errorLevel::kBadNumber};
}

RunEnd endAsDuplicate(const RunParts& run, bbsfiles::PhoneDirectory& directory) {
  run.io.waitOutputDrained();
  run.io.show(kCRLF + "This Phone Number is already in use.  Please leave a note to" + kCRLF);
  run.io.show("the Sysop informing him if there is a problem." + kCRLF);
  run.io.show(kCRLF + "Returning you to the BBS..." + kCRLF);
  run.log.writeCallerLine('#', "Phone Dupe - ");
  directory.close();
  run.io.releasePort();
  return {term::errorLevel::kDuplicateNumber};
}

}  // namespace door
