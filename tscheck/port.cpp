// The serial line behind PORT: which TESSALY_COM<n> applies, and whether
// the line opens through the door's own back ends.
#include <memory>

#include "tscheck/checker.h"

namespace tscheck {

PortOutcome probePort(const platform::PortSetting& setting) {
  std::unique_ptr<platform::SerialLine> line = platform::makeSerialLine(setting);
  PortOutcome outcome;
  outcome.opened = line->open();
  if (outcome.opened) outcome.carrier = line->carrier();
  outcome.problem = line->problem();
  line->close();
  return outcome;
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
  const std::string com = "COM" + std::to_string(port + 1);
  const std::string variable = "TESSALY_" + com;
  const std::string value = platform::environmentValue(environment_, variable);
  const platform::PortSetting setting = platform::portSetting(port, environment_);
  report(line, Severity::note,
         "PORT " + std::to_string(port) + " is " + com + ": " +
             (value.empty() ? variable + " is not set, so the line is " + setting.target
                            : variable + "=" + value));
  const PortOutcome outcome = probe_(setting);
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
  if (!outcome.problem.empty()) report(line, Severity::warning, com + ": " + outcome.problem);
}

}  // namespace tscheck
