// The modem strings as a Hayes modem executes them, and what tscheck says
// of the settings they leave: a modem that holds carrier detect on, one
// that does not hang up when DTR drops, one that answers calls.
#include "tscheck/modem_strings.h"

#include <cctype>
#include <string>

#include "tscheck/checker.h"
#include "util/text.h"

namespace tscheck {
namespace {

// Reads the digits at pos (none read as 0) and moves pos past them.
int number(const std::string& commands, std::size_t& pos) {
  int value = 0;
  while (pos < commands.size() && std::isdigit(static_cast<unsigned char>(commands[pos]))) {
    value = std::min(value * 10 + (commands[pos] - '0'), 9999);
    ++pos;
  }
  return value;
}

// Moves pos to the end of a command that runs to a ";" or the line's end.
void skipToSemicolon(const std::string& commands, std::size_t& pos) {
  pos = std::min(commands.find(';', pos), commands.size());
  if (pos < commands.size()) ++pos;
}

// The commands after a line's "AT", upper-cased and without blanks.
void executeLine(const std::string& commands, ModemSettings& settings) {
  std::size_t pos = 0;
  while (pos < commands.size()) {
    const char command = commands[pos++];
    if (command == 'A' || command == 'O') return;
    if (command == 'Z') {
      settings = {};
      return;
    }
    if (command == 'D' || command == '+') {
      skipToSemicolon(commands, pos);
    } else if (command == 'S') {
      const int reg = number(commands, pos);
      if (pos < commands.size() && commands[pos] == '=') {
        const int value = number(commands, ++pos);
        if (reg == 0) settings.autoAnswer = value;
      }
    } else if (command == '&') {
      const char letter = pos < commands.size() ? commands[pos++] : '\0';
      const int value = number(commands, pos);
      if (letter == 'C') settings.carrierDetect = value;
      if (letter == 'D') settings.dtr = value;
      if (letter == 'F') settings = {};
    } else {
      // A plain command, or one of an extended set (\N3, %C1): its letter
      // and its number change nothing checked here.
      if (std::string_view("\\%*#-):").find(command) != std::string_view::npos &&
          pos < commands.size()) {
        ++pos;
      }
      number(commands, pos);
    }
  }
}

}  // namespace

int applyModemCommands(std::string_view text, ModemSettings& settings) {
  int executed = 0;
  std::size_t start = 0;
  for (std::size_t end = text.find('\r'); end != std::string_view::npos;
       start = end + 1, end = text.find('\r', start)) {
    const std::string line = util::upperCased(std::string(text.substr(start, end - start)));
    const std::size_t at = line.find("AT");
    if (at == std::string::npos) continue;
    std::string commands;
    for (char ch : line.substr(at + 2)) {
      if (ch != ' ') commands += ch;
    }
    executeLine(commands, settings);
    ++executed;
  }
  return executed;
}

namespace {

// What the settings the strings leave do to the call-back; subject names
// the strings, plural when both are sent.
std::vector<std::pair<Severity, std::string>> settingFindings(const std::string& subject,
                                                              bool plural,
                                                              const ModemSettings& settings) {
  const std::string sets = plural ? " set " : " sets ";
  std::vector<std::pair<Severity, std::string>> findings;
  if (settings.carrierDetect == 0) {
    findings.emplace_back(Severity::error,
                          subject + sets +
                              "&C0: carrier detect is then on whether a call is up or not, so "
                              "the door refuses every call-back (set &C1)");
  }
  if (settings.dtr == 0 || settings.dtr == 1) {
    findings.emplace_back(
        Severity::warning,
        subject + sets + "&D" + std::to_string(*settings.dtr) +
            ": the modem does not hang up when DTR drops, so every hang-up needs the escape "
            "(+++ and ATH0), and fails on a modem whose escape is switched off (set &D2)");
  }
  if (!settings.autoAnswer) {
    findings.emplace_back(Severity::warning,
                          subject + (plural ? " do" : " does") +
                              " not set S0=0: a modem that answers calls may take one between "
                              "the hang-up and the dial, and a RING there fails that call-back "
                              "attempt");
  } else if (*settings.autoAnswer != 0) {
    findings.emplace_back(Severity::warning,
                          subject + sets + "S0=" + std::to_string(*settings.autoAnswer) +
                              ": the modem answers calls between the hang-up and the dial, and a "
                              "RING there fails that call-back attempt (set S0=0)");
  }
  return findings;
}

}  // namespace

void Checker::checkModemStrings() {
  const bool resetSent = given("MODEMRESET") && config_.modemReset != "NOATZ";
  const bool initSent = given("MODEMINIT");
  ModemSettings settings;
  int executed = 0;
  if (resetSent) executed += applyModemCommands(config_.modemReset, settings);
  if (initSent) executed += applyModemCommands(config_.modemInit, settings);
  const std::string key = initSent ? "MODEMINIT" : "MODEMRESET";
  const bool both = resetSent && initSent;
  const std::string subject = both ? "MODEMRESET and MODEMINIT"
                              : resetSent || initSent
                                  ? key + " " + quoted(occurrences(key).back().value)
                                  : "no MODEMINIT";
  if (executed == 0) {
    report(resetSent || initSent ? lastLine(key) : 0, Severity::note,
           subject +
               (!resetSent && !initSent ? ""
                : both                  ? " hold no command line"
                                        : " holds no command line") +
               ": the modem keeps the settings it has; it should answer no calls (S0=0), report "
               "carrier (&C1) and hang up when DTR drops (&D2)");
    return;
  }
  for (auto& [severity, text] : settingFindings(subject, both, settings)) {
    report(lastLine(key), severity, std::move(text));
  }
}

}  // namespace tscheck
