// A number is judged by its digits as soon as it is chosen, so one the
// door will not call is refused here.
#include "door/selection.h"

#include "door/aborts.h"
#include "door/dial_rules.h"
#include "platform/waits.h"
#include "term/door_exit.h"
#include "util/characters.h"

namespace door {
namespace {

using util::kCRLF;

// What the caller is told about a number the door will not call, in the
// menu and in the edit dialogue; each is followed by the dialogue's own
// ending.
struct Refusal {
  std::string menu;
  std::string edit;
};

Refusal refusalFor(bbsfiles::NumberFault fault, const bbsfiles::NumberPlan& plan) {
  using Fault = bbsfiles::NumberFault;
  const std::string international = plan.intlPrefix.empty() ? "+" : plan.intlPrefix;
  switch (fault) {
    case Fault::forbiddenFirstDigit:
      return {"Can't have 1 or 0 as a first digit", "You can't enter a 1 or 0 as your first digit"};
    case Fault::notDigits:
      return {"Only digits can be dialled", "You can only use digits"};
    case Fault::notSevenOrTen:
      return {"That is not a 7 or 10 digit number", "That is not a 7 or 10 digit number"};
    case Fault::international:
      return {"Can't call a number that begins with " + international,
              "You can't enter a number that begins with " + international};
    case Fault::tooShort:
      return {"Can't call a number that short", "You can't enter a number that short"};
    case Fault::tooLong:
      return {"Can't call a number that long", "You can't enter a number that long"};
    case Fault::notLocal:
    case Fault::notValid:
    case Fault::neverDialled:
      return {"Can't call that number", "You can't enter that number"};
    case Fault::none:
      break;
  }
  return {};
}

std::string countWords(std::size_t count) {
  switch (count) {
    case 0:
      return " no phone numbers ";
    case 1:
      return " one phone number ";
    default:
      return " two phone numbers ";
  }
}

std::string keyList(std::size_t count) {
  switch (count) {
    case 0:
      return "<A,E>:";
    case 1:
      return "<1,A,E>:";
    default:
      return "<1,2,A,E>:";
  }
}

// A judged entry is a choice unless it is empty: then the menu comes back.
std::optional<bbsfiles::ChosenNumber> choiceOf(const std::string& entry,
                                               const bbsfiles::ChosenNumber& judged) {
  if (entry.empty()) return std::nullopt;
  return judged;
}

}  // namespace

StepOutcome<bbsfiles::ChosenNumber> NumberMenu::selectPhoneNumber() {
  char choice = 0;
  for (;;) {
    run_.hotKeys.betweenSteps();
    if (choice == 0) {
      choice = askMenu();
      continue;
    }
    if (choice == 'A') return abortValidation();
    if (std::optional<bbsfiles::ChosenNumber> chosen = takeChoice(choice)) return *chosen;
    choice = 0;
  }
}

// Shows the menu and reads a choice; 0 for anything that is not one.
char NumberMenu::askMenu() {
  const std::size_t count = offeredNumbers_.size();
  run_.io.show(kCRLF + "I have" + countWords(count) + "for you:" + kCRLF);
  for (std::size_t i = 0; i < count; ++i) {
    run_.io.show(kCRLF + "<" + std::to_string(i + 1) + "> ", term::FromCaller{offeredNumbers_[i]});
  }
  run_.io.show(kCRLF + "<A> Abort Validation Procedure" + kCRLF);
  if (run_.config.editAllowed) run_.io.show("<E> Edit Phone #" + kCRLF);
  run_.io.show(kCRLF + "Select a Phone Number or Option: " + keyList(count) + " ");
  char choice = run_.io.readAnswer();
  const bool listed = choice >= '1' && choice <= static_cast<char>('0' + count);
  if (choice != 'A' && choice != 'E' && !listed) choice = 0;
  run_.io.printBoth(kCRLF);
  return choice;
}

RunEnd NumberMenu::abortValidation() {
  run_.io.show(kCRLF + kCRLF + "Returning you to the BBS..." + kCRLF);
  run_.log.writeCallerLine('*', "User Abort - ");
  run_.io.releasePort();
  return {term::errorLevel::kCallerAborted};
}

// Acts on a listed number or E; the chosen number's judgement once there
// is one.
std::optional<bbsfiles::ChosenNumber> NumberMenu::takeChoice(char choice) {
  if (choice == 'E' && run_.config.editAllowed) return editPhoneNumber();
  if (choice == 'E') {
    run_.io.show("Option Not Available!");
    run_.io.sendToCaller(std::string(1, util::kBell));
    run_.io.waitOutputDrained();
    platform::waitSeconds(run_.platform.clock, 1);
    return std::nullopt;
  }
  const std::string& listed = offeredNumbers_[choice - '1'];
  const bbsfiles::ChosenNumber judged = judgedNumber(listed);
  if (judged.fault == bbsfiles::NumberFault::none) return choiceOf(listed, judged);
  logRefusal(judged);
  run_.io.printBoth(kCRLF + refusalFor(judged.fault, run_.plan).menu + "... Edit your number!!");
  return std::nullopt;
}

std::optional<bbsfiles::ChosenNumber> NumberMenu::editPhoneNumber() {
  std::string entry;
  bbsfiles::ChosenNumber judged;
  char answer = 0;
  while (answer != 'Y') {
    run_.io.printBoth(kCRLF + "Enter New Phone Number: ");
    // A line ended by its length holds no CR: every character is the
    // caller's.
    entry = run_.io.readLine(run_.config.dialPlanConfigured ? term::CallerIo::kMaxPlanNumber
                                                            : term::CallerIo::kMaxLine);
    if (entry.ends_with(util::kCR)) entry.pop_back();
    run_.io.printBoth(kCRLF + "You entered ", term::FromCaller{entry});
    run_.io.printBoth(kCRLF + "Is this correct? ");
    answer = run_.io.readAnswer();
    judged = judgedNumber(entry);
    if (judged.fault != bbsfiles::NumberFault::none) {
      logRefusal(judged);
      run_.io.printBoth(kCRLF + refusalFor(judged.fault, run_.plan).edit + "... Try again.");
      answer = 'N';
    }
  }
  if (run_.config.replaceDataPhone && !entry.empty()) {
    // The number as typed where the field holds it whole; cut, it would be
    // a number nobody called. The canonical digits always fit.
    const bool fits = entry.size() <= run_.record.layout().phoneWidth;
    const std::string dataPhone = fits ? entry : judged.canonical;
    run_.io.show(kCRLF + "Your DATA Phone number will be changed permanently to ",
                 term::FromCaller{dataPhone});
    run_.record.setDataPhone(dataPhone);
  }
  return choiceOf(entry, judged);
}

// An empty number is no choice yet and is not judged: the menu comes back.
bbsfiles::ChosenNumber NumberMenu::judgedNumber(const std::string& number) const {
  if (number.empty()) return {};
  bbsfiles::ChosenNumber judged = bbsfiles::judgeChosenNumber(number, run_.plan);
  // No valid number, it is refused all the same; the log tells when its
  // digits would have reached what the door never dials.
  const bool invalid = judged.fault == bbsfiles::NumberFault::notValid;
  if (judged.fault != bbsfiles::NumberFault::none && (!invalid || judged.canonical.empty())) {
    return judged;
  }
  const std::string why = neverDialledBecause(judged.canonical, run_.config, run_.plan);
  if (why.empty()) return judged;
  return {bbsfiles::NumberFault::neverDialled, judged.canonical, why};
}

void NumberMenu::logRefusal(const bbsfiles::ChosenNumber& judged) {
  if (judged.fault != bbsfiles::NumberFault::neverDialled) return;
  logNumberRefused(run_, dialNumberFor(judged.canonical, false, run_.config, run_.plan),
                   judged.why);
}

}  // namespace door
