// The number menu: the caller picks an offered number, types a new one
// where the configuration allows it, or aborts.
#include "door/door_run.h"
#include "util/constants.h"
#include "util/door_exit.h"
#include "util/waits.h"

namespace door {
namespace {

using util::kCRLF;
const std::string crlf(kCRLF);

// A number that starts with 1 or 0 is never called back.
bool hasForbiddenFirstDigit(const std::string& number) {
  return !number.empty() && (number[0] == '1' || number[0] == '0');
}

// Letters and signs in a dial string are modem commands, and control
// characters would split a line of the bad-number file: a number holds
// only digits, blanks and the punctuation that screening removes, and at
// least one digit (a blank entry in the bad-number file flags everyone).
bool canBeDialled(const std::string& number) {
  return number.find_first_not_of("0123456789 -()") == std::string::npos &&
         number.find_first_of("0123456789") != std::string::npos;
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

}  // namespace

void DoorRun::selectPhoneNumber() {
  char choice = 0;
  for (;;) {
    step();
    if (choice == 0) {
      choice = askMenu();
      continue;
    }
    if (takeChoice(choice)) return;
    choice = 0;
  }
}

// Shows the menu and reads a choice; 0 for anything that is not one.
char DoorRun::askMenu() {
  const std::size_t count = state_.offeredNumbers.size();
  io_.show(crlf + "I have" + countWords(count) + "for you:" + crlf);
  for (std::size_t i = 0; i < count; ++i) {
    io_.show(crlf + "<" + std::to_string(i + 1) + "> ", term::FromCaller{state_.offeredNumbers[i]});
  }
  io_.show(crlf + "<A> Abort Validation Procedure" + crlf);
  if (config_.editAllowed) io_.show("<E> Edit Phone #" + crlf);
  io_.show(crlf + "Select a Phone Number or Option: " + keyList(count) + " ");
  io_.readLine();
  char choice = io_.inputLine.empty() ? 0 : io_.inputLine[0];
  const bool listed = choice >= '1' && choice <= static_cast<char>('0' + count);
  if (choice != 'A' && choice != 'E' && !listed) choice = 0;
  io_.printBoth(crlf);
  return choice;
}

// Acts on a valid choice; true once a number is chosen.
bool DoorRun::takeChoice(char choice) {
  state_.chosenNumber.clear();
  if (choice == 'A') {
    io_.show(crlf + crlf + "Returning you to the BBS..." + crlf);
    logEvent('*', "User Abort - ");
    io_.releasePort();
    util::exitDoor(util::errorLevel::kCallerAborted);
  }
  if (choice == 'E' && config_.editAllowed) {
    state_.chosenNumber = editPhoneNumber();
  } else if (choice == 'E') {
    io_.show("Option Not Available!");
    io_.sendToCaller(std::string(1, util::kBell));
    io_.waitOutputDrained();
    util::waitSeconds(platform_.clock, 1);
  } else {
    state_.chosenNumber = state_.offeredNumbers[choice - '1'];
    if (hasForbiddenFirstDigit(state_.chosenNumber)) {
      io_.printBoth(crlf + "Can't have 1 or 0 as a first digit... Edit your number!!");
      state_.chosenNumber.clear();
    } else if (!state_.chosenNumber.empty() && !canBeDialled(state_.chosenNumber)) {
      io_.printBoth(crlf + "Only digits can be dialled... Edit your number!!");
      state_.chosenNumber.clear();
    }
  }
  return !state_.chosenNumber.empty();
}

std::string DoorRun::editPhoneNumber() {
  std::string entry;
  char answer = 0;
  while (answer != 'Y') {
    io_.printBoth(crlf + "Enter New Phone Number: ");
    io_.readLine();
    entry = io_.inputLine.substr(0, io_.inputLine.size() - (io_.inputLine.empty() ? 0 : 1));
    io_.printBoth(crlf + "You entered ", term::FromCaller{entry});
    io_.printBoth(crlf + "Is this correct? ");
    io_.readLine();
    answer = io_.inputLine.empty() ? 0 : io_.inputLine[0];
    if (hasForbiddenFirstDigit(entry)) {
      io_.printBoth(crlf + "You can't enter a 1 or 0 as your first digit... Try again.");
      answer = 'N';
    } else if (!entry.empty() && !canBeDialled(entry)) {
      io_.printBoth(crlf + "You can only use digits... Try again.");
      answer = 'N';
    }
  }
  if (config_.replaceDataPhone && !entry.empty()) {
    io_.show(crlf + "Your DATA Phone number will be changed permanently to ",
             term::FromCaller{entry});
    record_.setDataPhone(entry);
  }
  return entry;
}

}  // namespace door
