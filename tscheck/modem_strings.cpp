// What tscheck says of the settings the modem strings leave, read as a
// Hayes modem executes them: a modem that holds carrier detect on, one that
// does not hang up when DTR drops, one that answers calls, one that
// reports nothing or not all a dial meets, one that answers in numbers.
#include <string>

#include "modem/hayes.h"
#include "modem/modem.h"
#include "tscheck/checker.h"

namespace tscheck {

using modem::hayes::Settings;

namespace {

// What the result codes the strings leave do to the dial's reading:
// subjectSets is the strings and the verb.
void addResultFindings(const std::string& subjectSets, const Settings& settings,
                       std::vector<std::pair<Severity, std::string>>& findings) {
  if (settings.quiet == 1) {
    findings.emplace_back(Severity::error,
                          subjectSets +
                              "Q1: the modem then answers nothing, so the door cannot hear an "
                              "incoming call (RING) or a busy line (set Q0)");
  }
  if (settings.results == 0) {
    findings.emplace_back(Severity::warning,
                          subjectSets +
                              "X0: the modem then reports neither BUSY nor NO DIALTONE, so a busy "
                              "line takes the whole MODEMTIMEOUT (set X4)");
  }
  if (settings.verbose == 0) {
    findings.emplace_back(Severity::note,
                          subjectSets +
                              "V0: the modem answers in numbers (2 RING, 3 NO CARRIER, 7 BUSY), "
                              "and the door reads them so");
  }
}

// What the settings the strings leave do to the call-back; subject names
// the strings, plural when both are sent.
std::vector<std::pair<Severity, std::string>> settingFindings(const std::string& subject,
                                                              bool plural,
                                                              const Settings& settings) {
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
  addResultFindings(subject + sets, settings, findings);
  return findings;
}

}  // namespace

void Checker::checkModemStrings() {
  const std::optional<std::string_view> reset = modem::resetString(config_);
  const bool resetSent = given("MODEMRESET") && reset;
  const bool initSent = given("MODEMINIT");
  Settings settings;
  int executed = 0;
  if (resetSent) executed += modem::hayes::applyCommandLines(*reset, settings);
  if (initSent) executed += modem::hayes::applyCommandLines(config_.modemInit, settings);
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
