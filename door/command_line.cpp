/*
 * Joins the program's words into one DOS-style tail, splits such a tail into a word count and the
 * first word, and finds the command interpreter in the environment. The functions share no state.
 * Since the join leaves no mark between arguments, one argument holding a blank counts as two
 * words after the split.
 */
#include "door/command_line.h"

#include <algorithm>

#include "util/text.h"

namespace door {

const std::string_view kHelpText =
    "Usage: tessaly [CONFIG]\n"
    "The call-back verification door: run by the BBS while a new caller is online,\n"
    "it calls the caller back through the modem, asks for their password and\n"
    "upgrades their record in EXITINFO.BBS. The ERRORLEVEL it ends with tells the\n"
    "batch file how the visit ended (0: verified; see tessaly(1) for the others).\n"
    "\n"
    "  CONFIG         the configuration file, ts.cfg in the current directory when\n"
    "                 not given; a DOS name such as C:\\BBS\\TS.CFG works too\n"
    "  -h, --help     show this text and end\n"
    "  -V, --version  show the version and end\n"
    "  --             ends the options: what follows is the configuration file\n"
    "\n"
    "Environment: TESSALY_COM1, TESSALY_COM2, ... name the line of PORT 0, 1, ...\n"
    "(a device such as /dev/ttyUSB0, or rfc2217://HOST:PORT; @RATE locks the rate);\n"
    "TESSALY_DRIVE_C and the other letters map DOS drives to directories.\n"
    "Check a configuration with tscheck(1); its settings are in ts.cfg(5).\n";

std::string commandTail(const std::vector<std::string>& words) {
  std::string tail;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += words[i];
  }
  return tail;
}

CommandWords splitCommandTail(std::string_view tail) {
  // A terminator that is absent gives npos, the largest value, so the minimum picks whichever
  // comes first and keeps the whole tail when neither occurs.
  tail = tail.substr(0, std::min(tail.find('\r'), tail.find('\0')));
  std::string text = util::upperCased(std::string(tail));
  CommandWords words;
  std::size_t at = 0;
  for (;;) {
    at = text.find_first_not_of(" \t", at);
    if (at == std::string::npos) break;
    // Clamped to the size so that the last word ends the loop. " a.cfg b" gives count 2 and first
    // "A.CFG".
    std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
    if (words.count++ == 0) words.first = text.substr(at, end - at);
    at = end;
  }
  return words;
}

std::string findComspec(const platform::Environment& environment) {
  const std::size_t entries = std::min<std::size_t>(environment.size(), 100);
  for (std::size_t i = 0; i < entries; ++i) {
    std::string entry = util::upperCased(environment[i]);
    // An entry shorter than seven characters compares unequal, so the erase below has seven to
    // remove.
    if (entry.compare(0, 7, "COMSPEC") != 0) continue;
    entry.erase(0, 7);
    // "COMSPEC=C:\DOS\COMMAND.COM" ends as "C:\DOS\COMMAND.COM".
    util::removeChar(entry, ' ');
    util::removeChar(entry, '=');
    return entry;
  }
  return {};
}

}  // namespace door
