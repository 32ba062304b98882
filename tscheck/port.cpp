// The serial line behind PORT: which TESSALY_COM<n> applies, and whether
// the line opens through the door's own back ends.
#include <memory>

#include "tscheck/checker.h"

namespace tscheck {

// The console test runs before a line object is made, so a line named as the system console is
// neither opened nor has its settings touched.
PortOutcome probePort(const platform::PortSetting& setting, const platform::LinePlaces& places,
                      const WhileOpen& whileOpen) {
  // Only a named local line is looked up among the consoles; an empty target or an RFC 2217
  // address goes straight on to probeLine.
  if (!setting.target.empty() && !setting.isRfc2217() &&
      platform::isSystemConsole(setting.target, places)) {
    return {
        .problem = setting.target + " is the system console (named in " + places.consoleList + ")",
        .leftAlone = LeftAlone::console};
  }
  return probeLine(*platform::makeSerialLine(setting, places), whileOpen);
}

// Carrier and whileOpen need an open line, so after a failed open the outcome gets only the reason
// and is otherwise left at its defaults.
PortOutcome probeLine(platform::SerialLine& line, const WhileOpen& whileOpen) {
  PortOutcome outcome;
  outcome.opened = line.open().done();
  if (outcome.opened) outcome.carrier = line.carrier();
  if (outcome.opened && whileOpen) whileOpen(line, outcome);
  // Read after whileOpen and before close: it covers trouble met while the line was in use, and
  // after a failed open it gives the reason for that.
  outcome.problem = line.health().why();
  line.close();
  return outcome;
}

// A line not opened at all: asked so, or the system console.
void Checker::checkLineLeftAlone(int line, const std::string& com, const PortOutcome& outcome) {
  if (outcome.leftAlone == LeftAlone::asked) {
    report(line, Severity::note, com + " is left alone (--no-port): the line is not opened");
    return;
  }
  report(line, Severity::error,
         com + ": " + outcome.problem +
             ": tscheck leaves it alone, and the door refuses it (ERRORLEVEL 6): the BBS "
             "dialogue would go to the console");
}

void Checker::checkPort() {
  const int line = lastLine("PORT");
  const int port = config_.port;
  if (port < 0) {
    report(line, Severity::error,
           "PORT " + std::to_string(port) +
               ": FOSSIL ports count from 0 for COM1, so the door cannot open it (ERRORLEVEL 6)");
    return;
  }
  // PORT counts from 0 and COM from 1: PORT 1 gives COM2 and the variable TESSALY_COM2.
  const std::string com = "COM" + std::to_string(port + 1);
  const std::string variable = "TESSALY_" + com;
  const std::string value = platform::environmentValue(environment_, variable);
  const platform::PortSetting setting = platform::portSetting(port, environment_);
  report(line, Severity::note,
         "PORT " + std::to_string(port) + " is " + com + ": " +
             (value.empty() ? variable + " is not set, so the line is " + setting.target
                            : variable + "=" + value));
  // When modemProbe_ is set it replaces probe_, and modemRate is worked out only then.
  const PortOutcome outcome =
      modemProbe_ ? modemProbe_(setting, modemRate(line, com, setting), config_) : probe_(setting);
  if (outcome.leftAlone != LeftAlone::no) {
    checkLineLeftAlone(line, com, outcome);
    return;
  }
  if (!outcome.opened) {
    report(
        line, Severity::error,
        com + " does not open: " + (outcome.problem.empty() ? "no reason given" : outcome.problem) +
            "; the door would end with \"Tessaly could not Initialize FOSSIL driver.\" "
            "(ERRORLEVEL 6)");
    return;
  }
  report(line, Severity::note,
         com + " opens; carrier detect is " + (outcome.carrier ? "on" : "off"));
  // A line can open and still have a problem, so this is a warning and the modem's result is
  // checked all the same.
  if (!outcome.problem.empty()) report(line, Severity::warning, com + ": " + outcome.problem);
  if (outcome.modem) checkModem(line, com, *outcome.modem);
}

}  // namespace tscheck
