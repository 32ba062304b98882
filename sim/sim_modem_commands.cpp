// The simulated modem's command mode: a command line starts at any "AT"
// of what arrives (what came before it is not a command) and ends at CR,
// each character read on seven bits as a modem that takes any parity does;
// its commands, read by the shared Hayes reading, run in order and the
// modem answers OK or ERROR, or with the result of a dial or an answer.
#include "modem/hayes.h"
#include "sim/sim_modem.h"

namespace sim {
// A line is stray when a byte of it, or the byte before its "AT", came
// while the call was up.
void SimModem::commandByte(const Byte& byte) {
  const bool inLine = lines_.inLine();
  const std::optional<std::string> line =
      lines_.take(modem::hayes::commandCharacter(static_cast<char>(byte.value)));
  if (!inLine) {
    if (lines_.inLine()) lineStray_ = previousStray_ || byte.withCarrier;
    previousStray_ = byte.withCarrier;
    return;
  }
  lineStray_ = lineStray_ || byte.withCarrier;
  if (!line) return;
  commands_.push_back(*line);
  if (lineStray_) strayCommands_.push_back(*line);
  execute(*line);
}

// The line's commands as the shared Hayes reading gives them. A dial, an
// answer or a return online answers for itself.
void SimModem::execute(const std::string& line) {
  bool ok = true, replied = false;
  for (const modem::hayes::Command& command : modem::hayes::commandsOf(line.substr(2))) {
    if (!ok) break;
    if (!command.prefix &&
        (command.letter == 'D' || command.letter == 'A' || command.letter == 'O')) {
      replied = runsOnline(command.letter);
      ok = replied;
      if (replied) break;
      continue;
    }
    ok = executeOne(command);
  }
  if (!replied) reply(ok ? "OK" : "ERROR");
}

// D, A and O; false for one that cannot run now (a dial with a call up,
// ATO without one).
bool SimModem::runsOnline(char letter) {
  if (letter == 'D' && !callUp_) {
    dial();
  } else if (letter == 'A') {
    answer();
  } else if (letter == 'O' && callUp_) {
    dataMode_ = true;
    reply("CONNECT 2400");
  } else {
    return false;
  }
  return true;
}

// One command of a line that is not a dial, an answer or ATO; false for
// one this modem does not know.
bool SimModem::executeOne(const modem::hayes::Command& command) {
  if (command.prefix == '&') return setAmpersand(command.letter, command.number);
  if (command.prefix) return true;
  switch (command.letter) {
    case 'H':
      if (command.number == 0) {
        hangUpCall();
      } else if (!callUp_) {
        goOffHook();
      }
      return true;
    case 'Z':
      hangUpCall();
      active_ = stored_;
      return true;
    case 'S':
      if (command.value && command.number == 0) active_.autoAnswer = *command.value;
      if (command.value && command.number == 10) active_.carrierLossDelay = *command.value;
      return true;
    case 'V':
      active_.verbose = command.number != 0;
      return true;
    case 'Q':
      active_.quiet = command.number == 1;
      return true;
    case 'E':
    case 'X':
    case 'M':
    case 'L':
      return true;
    default:
      return false;
  }
}

bool SimModem::setAmpersand(char letter, int value) {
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
  return true;
}

}  // namespace sim
