#include <cmath>

#include "platform/console.h"
#include "term/caller_io.h"
#include "term/door_exit.h"
#include "util/characters.h"
#include "util/text.h"

namespace term {

namespace {

constexpr std::uint8_t kDel = 127;

}  // namespace

void CallerIo::restartInputTimer() {
  inputStartTime = platform_.clock.seconds();
}

bool CallerIo::pollLocalKeyboard(std::uint8_t& code) {
  bool waiting = false;
  while (port_.localKeyWaiting()) {
    code = port_.readLocalKey() & 0xFF;
    waiting = true;
  }
  return waiting;
}

void CallerIo::checkCarrier() {
  if (localCaller() || port_.carrierPresent()) return;
  endCarrierLost();
}

void CallerIo::endCarrierLost() {
  port_.noteCarrierLost();
  printLocal("Carrier Lost... Aborting.");
  hangUpAndExit('!', "Lost Carrier ", term::errorLevel::kCarrierLost, true);
}

void CallerIo::hangUpAndExit(char marker, const char* text, int errorLevel, bool carrierLost) {
  log_.writeCallerLine(marker, text);
  port_.hangUp();
  if (carrierLost) clearModemCommandLine();
  releasePort();
  term::exitDoor(errorLevel);
}

std::uint64_t CallerIo::inputDeadline() const {
  return platform::tickCount(
      std::ceil((inputStartTime + config_.userTimeout) * platform::kTicksPerSecond));
}

// A local caller's key is the console keyboard's, taken straight; a remote
// caller's comes from either side, the carrier watched before each one.
std::uint8_t CallerIo::nextKey(bool& fromLine) {
  fromLine = false;
  for (;;) {
    hook_.betweenSteps();
    checkCarrier();
    const std::uint64_t deadline = timeLimited() ? inputDeadline() : platform::Idler::kNoDeadline;
    if (platform_.clock.ticks() >= deadline) {
      hangUpAndExit(' ', "Inactivity - ", term::errorLevel::kInactivity);
    }
    if (localCaller()) {
      if (platform_.keyboard.keyWaiting()) return platform_.keyboard.takeKey() & 0xFF;
    } else {
      std::uint8_t key = 0;
      if (pollLocalKeyboard(key)) return key;
      if (takeLineKey(key)) {
        fromLine = true;
        if (key == '\r') confirmCallUp(true);
        return key;
      }
    }
    platform_.idler.idleUntil(deadline);
  }
}

// The caller's terminal gets a backspace that removes a character as
// backspace, blank, backspace, so the character (or its asterisk) goes
// from the screen on every terminal. Each echo byte is offered once; a
// refused one is lost with the rest of its echo. A key from the line is
// the caller's: its echo never forms the escape.
void CallerIo::echo(std::uint8_t key, bool fromLine) {
  lastKey.assign(1, static_cast<char>(key));
  printLocal(lastKey);
  if (!toLine()) return;
  checkCarrier();
  if (key == util::kBs && !inputLine.empty()) {
    for (char ch : {util::kBs, ' ', util::kBs}) {
      if (!port_.offer(static_cast<std::uint8_t>(ch))) return;
      sentToLine(static_cast<std::uint8_t>(ch), false);
    }
    return;
  }
  std::uint8_t remote = key;
  if (passwordEcho == kEchoMasked) remote = key == util::kBs ? util::kBs : '*';
  if (runsModemLine(remote) && callerTextOut_) confirmCallUp(false);
  if (fromLine ? port_.offerFromCaller(remote) : port_.offer(remote)) {
    sentToLine(remote, fromLine);
  }
}

const std::string& CallerIo::readLine(std::size_t maxLength) {
  restartInputTimer();
  inputLine.clear();
  lastKey.clear();
  purgeInput();
  for (;;) {
    bool fromLine = false;
    std::uint8_t key = nextKey(fromLine);
    if (key == kDel) key = util::kBs;  // what most terminals send for Backspace
    echo(key, fromLine);
    if (key == util::kBs) {
      if (!inputLine.empty()) inputLine.pop_back();
    } else {
      inputLine += static_cast<char>(key);
    }
    if (key == '\r' || inputLine.size() == maxLength) {
      // An entry the line filled may end in the modem's numeric NO CARRIER.
      if (key != '\r' && fromLine && endsInCode()) confirmCallUp(true);
      util::upperCase(inputLine);
      return inputLine;
    }
  }
}

char CallerIo::readAnswer() {
  const std::string& line = readLine();
  return line.empty() ? 0 : line[0];
}

void CallerIo::waitForAnyKey() {
  restartInputTimer();
  purgeInput();
  bool fromLine = false;
  nextKey(fromLine);
}

}  // namespace term
