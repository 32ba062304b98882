// The number menu: the caller picks an offered number, types a new one
// where the configuration allows it, or aborts. A number is judged by its
// digits as soon as it is chosen, so one the door will not call is
// refused here.
#include <optional>

#include "door/dial_rules.h"
#include "door/door_run.h"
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

bbsfiles::ChosenNumber DoorRun::selectPhoneNumber() {
  char choice = 0;
  for (;;) {
    serveHotKeys();
    if (choice == 0) {
      choice = askMenu();
      continue;
    }
    if (std::optional<bbsfiles::ChosenNumber> chosen = takeChoice(choice)) return *chosen;
    choice = 0;
  }
}

// Shows the menu and reads a choice; 0 for anything that is not one.
char DoorRun::askMenu() {
  const std::size_t count = state_.offeredNumbers.size();
  io_.show(kCRLF + "I have" + countWords(count) + "for you:" + kCRLF);
  for (std::size_t i = 0; i < count; ++i) {
    io_.show(kCRLF + "<" + std::to_string(i + 1) + "> ",
             term::FromCaller{state_.offeredNumbers[i]});
  }
  io_.show(kCRLF + "<A> Abort Validation Procedure" + kCRLF);
  if (config_.editAllowed) io_.show("<E> Edit Phone #" + kCRLF);
  io_.show(kCRLF + "Select a Phone Number or Option: " + keyList(count) + " ");
  char choice = io_.readAnswer();
  const bool listed = choice >= '1' && choice <= static_cast<char>('0' + count);
  if (choice != 'A' && choice != 'E' && !listed) choice = 0;
  io_.printBoth(kCRLF);
  return choice;
}

// Acts on a valid choice; the chosen number's judgement once there is one.
std::optional<bbsfiles::ChosenNumber> DoorRun::takeChoice(char choice) {
  if (choice == 'A') {
    io_.show(kCRLF + kCRLF + "Returning you to the BBS..." + kCRLF);
    log_.writeCallerLine('*', "User Abort - ");
    io_.releasePort();
    term::exitDoor(term::errorLevel::kCallerAborted);
  }
  if (choice == 'E' && config_.editAllowed) return editPhoneNumber();
  if (choice == 'E') {
    io_.show("Option Not Available!");
    io_.sendToCaller(std::string(1, util::kBell));
    io_.waitOutputDrained();
    platform::waitSeconds(platform_.clock, 1);
    return std::nullopt;
  }
  const std::string& listed = state_.offeredNumbers[choice - '1'];
  const bbsfiles::ChosenNumber judged = judgedNumber(listed);
  if (judged.fault == bbsfiles::NumberFault::none) return choiceOf(listed, judged);
  logRefusal(judged);
  io_.printBoth(kCRLF + refusalFor(judged.fault, plan_).menu + "... Edit your number!!");
  return std::nullopt;
}

std::optional<bbsfiles::ChosenNumber> DoorRun::editPhoneNumber() {
  std::string entry;
  bbsfiles::ChosenNumber judged;
  char answer = 0;
  while (answer != 'Y') {
    io_.printBoth(kCRLF + "Enter New Phone Number: ");
    // A line ended by its length holds no CR: every character is the
    // caller's.
    entry = io_.readLine(config_.dialPlanConfigured ? term::CallerIo::kMaxPlanNumber
                                                    : term::CallerIo::kMaxLine);
    if (entry.ends_with(util::kCR)) entry.pop_back();
    io_.printBoth(kCRLF + "You entered ", term::FromCaller{entry});
    io_.printBoth(kCRLF + "Is this correct? ");
    answer = io_.readAnswer();
    judged = judgedNumber(entry);
    if (judged.fault != bbsfiles::NumberFault::none) {
      logRefusal(judged);
      io_.printBoth(kCRLF + refusalFor(judged.fault, plan_).edit + "... Try again.");
      answer = 'N';
    }
  }
  if (config_.replaceDataPhone && !entry.empty()) {
    // The number as typed where the field holds it whole; cut, it would be
    // a number nobody called. The canonical digits always fit.
    const bool fits = entry.size() <= record_.layout().phoneWidth;
    const std::string dataPhone = fits ? entry : judged.canonical;
    io_.show(kCRLF + "Your DATA Phone number will be changed permanently to ",
             term::FromCaller{dataPhone});
    record_.setDataPhone(dataPhone);
  }
  return choiceOf(entry, judged);
}

// An empty number is no choice yet and is not judged: the menu comes back.
bbsfiles::ChosenNumber DoorRun::judgedNumber(const std::string& number) const {
  if (number.empty()) return {};
  bbsfiles::ChosenNumber judged = bbsfiles::judgeChosenNumber(number, plan_);
  // No valid number, it is refused all the same; the log tells when its
  // digits would have reached what the door never dials.
  const bool invalid = judged.fault == bbsfiles::NumberFault::notValid;
  if (judged.fault != bbsfiles::NumberFault::none && (!invalid || judged.canonical.empty())) {
    return judged;
  }
  const std::string why = neverDialledBecause(judged.canonical, config_, plan_);
  if (why.empty()) return judged;
  return {bbsfiles::NumberFault::neverDialled, judged.canonical, why};
}

void DoorRun::logRefusal(const bbsfiles::ChosenNumber& judged) {
  if (judged.fault != bbsfiles::NumberFault::neverDialled) return;
  logNumberRefused(dialNumberFor(judged.canonical, false, config_, plan_), judged.why);
}

// The sysop learns why a number the door never dials was refused, and
// what it would have dialled.
void DoorRun::logNumberRefused(const std::string& dialled, const std::string& why) {
  log_.writeLogLine('!', "Number Refused - " + record_.userName() + " at " + dialled + ": " + why);
}

}  // namespace door
