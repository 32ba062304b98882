// What the modem strings leave a Hayes modem set to: carrier detect (&C),
// the answer to DTR (&D) and auto-answer (S0), read from the commands the
// way a modem executes them.
#pragma once

#include <optional>
#include <string_view>

namespace tscheck {

// A setting the strings do not set is empty: the modem keeps what it had,
// its stored profile after a Z, its factory profile after an &F.
struct ModemSettings {
  std::optional<int> carrierDetect;  // &C
  std::optional<int> dtr;            // &D
  std::optional<int> autoAnswer;     // S0
  bool operator==(const ModemSettings&) const = default;
};

// Executes the command lines of text (each ended by a CR, as the door
// sends them) on settings. A line's command starts at its first "AT", in
// either case; what follows holds several commands, blanks between them;
// a command without its number takes 0 (&C is &C0). A, O and Z end the
// line, as on a modem: the rest of it is not executed. Text after the
// last CR waits in the modem for a CR and is not executed here. Returns
// the number of command lines executed.
int applyModemCommands(std::string_view text, ModemSettings& settings);

}  // namespace tscheck
