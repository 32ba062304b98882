// The simulated modem's Hayes command parser: in command mode a command
// line starts at any "AT" of what arrives (what came before it is not a
// command) and ends at CR; its commands run in order and the modem
// answers OK or ERROR, or with the result of a dial or an answer.
#include <cctype>

#include "sim/sim_modem.h"

namespace sim {
namespace {

int readNumber(const std::string& command, std::size_t& at) {
  int value = 0;
  while (at < command.size() && std::isdigit(static_cast<unsigned char>(command[at]))) {
    value = value * 10 + (command[at] - '0');
    ++at;
  }
  return value;
}

char upper(char ch) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
}

}  // namespace

void SimModem::commandByte(const Byte& byte) {
  const char ch = static_cast<char>(byte.value);
  if (!inCommand_) {
    if (upper(previous_) == 'A' && upper(ch) == 'T') {
      inCommand_ = true;
      lineStray_ = previousStray_ || byte.withCarrier;
      commandLine_ = {previous_, ch};
    }
    previous_ = ch;
    previousStray_ = byte.withCarrier;
    return;
  }
  lineStray_ = lineStray_ || byte.withCarrier;
  if (ch == '\r') {
    inCommand_ = false;
    previous_ = 0;
    const std::string line = commandLine_;
    commandLine_.clear();
    commands_.push_back(line);
    if (lineStray_) strayCommands_.push_back(line);
    execute(line);
  } else if (ch == '\b') {
    if (commandLine_.size() > 2) commandLine_.pop_back();
  } else if (ch != '\n') {
    commandLine_ += ch;
  }
}

// A dial, an answer or a return online answers for itself; the rest of
// the line after one of them is not read.
void SimModem::execute(const std::string& line) {
  std::string command;
  for (char ch : line.substr(2)) command += upper(ch);
  std::size_t at = 0;
  bool ok = true, replied = false;
  while (ok && !replied && at < command.size()) {
    const char letter = command[at];
    if (letter == 'D' || letter == 'A' || letter == 'O') {
      replied = true;
      if (letter == 'D' && !callUp_) {
        dial();
      } else if (letter == 'A') {
        answer();
      } else if (letter == 'O' && callUp_) {
        dataMode_ = true;
        reply("CONNECT 2400");
      } else {
        ok = replied = false;
      }
      continue;
    }
    ok = executeOne(command, at);
  }
  if (!replied) reply(ok ? "OK" : "ERROR");
}

// One command of a line that is not a dial, an answer or ATO; false for
// one this modem does not know.
bool SimModem::executeOne(const std::string& command, std::size_t& at) {
  const char letter = command[at++];
  switch (letter) {
    case ' ':
      return true;
    case 'H':
      if (readNumber(command, at) == 0) {
        hangUpCall();
      } else if (!callUp_) {
        offHook_ = true;
      }
      return true;
    case 'Z':
      readNumber(command, at);
      hangUpCall();
      active_ = stored_;
      return true;
    case '&': {
      if (at >= command.size()) return false;
      const char which = command[at++];
      setAmpersand(which, readNumber(command, at));
      return true;
    }
    case 'S': {
      const int reg = readNumber(command, at);
      if (at < command.size() && command[at] == '?') {
        ++at;
        return true;
      }
      if (at >= command.size() || command[at] != '=') return false;
      ++at;
      const int value = readNumber(command, at);
      if (reg == 0) active_.autoAnswer = value;
      return true;
    }
    case 'E':
    case 'V':
    case 'Q':
    case 'X':
    case 'M':
    case 'L':
      readNumber(command, at);
      return true;
    default:
      return false;
  }
}

void SimModem::setAmpersand(char letter, int value) {
  switch (letter) {
    case 'C':
      active_.carrierFollows = value != 0;
      break;
    case 'D':
      active_.dtrMode = value;
      break;
    case 'W':
      stored_ = active_;
      break;
    case 'F':
      active_ = ModemProfile{};
      break;
    default:
      break;
  }
}

}  // namespace sim
