// The settings as the door holds them once it has read the file: keywords
// given twice, settings whose absence ends every visit, the long-distance
// hours and the number menu.
#include <string>

#include "tscheck/checker.h"

namespace tscheck {
namespace {

// Ordinals for the lines beyond a keyword's limit.
std::string ordinal(std::size_t count) {
  // Counts from 1, so callers pass their index plus one; 0 would read outside the array. 6 gives
  // sixth, 7 gives 7th.
  static const char* const kWords[] = {"first", "second", "third", "fourth", "fifth", "sixth"};
  return count <= 6 ? kWords[count - 1] : std::to_string(count) + "th";
}

bool isTimeOfDay(int hhmm) {
  // The last two digits are minutes: 1875 fails on its 75, 2400 on the upper limit, and 0 passes
  // as midnight.
  return hhmm >= 0 && hhmm <= 2359 && hhmm % 100 <= 59;
}

}  // namespace

// Index 0 is the keyword's first line, so a keyword given once gets no report. Keywords whose
// repeats do not simply replace each other have their own branches ahead of the general one.
void Checker::checkRepeats() {
  for (const auto& [key, lines] : given_) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const int line = lines[i].line;
      const std::string first = " (first at line " + std::to_string(lines[0].line) + ")";
      if (key == "AREACODE") {
        // The index counts from 0: with five area codes in use, index 4 is the fifth and passes,
        // index 5 is the sixth and the first to be reported.
        if (i < static_cast<std::size_t>(config_.areaCodesInUse())) continue;
        report(line, Severity::warning,
               "a " + ordinal(i + 1) + " AREACODE: " +
                   (i < config::kMaxAreaCodes
                        ? "dialling local numbers by their local part the door uses five and "
                          "ignores this one; LOCALDIAL WHOLE uses sixteen"
                        : "the door keeps sixteen and ignores this one"));
      } else if (key == "QUICKPHONE") {
        if (i < config::kMaxQuickPhones) continue;
        report(line, Severity::warning,
               "a " + ordinal(i + 1) + " QUICKPHONE: the menu offers the first two only");
      } else if (key == "EDITPHONE") {
        report(line, Severity::warning,
               "EDITPHONE given again" + first +
                   ": the status lines show the last value, but a 1 or 2 on any EDITPHONE line "
                   "allows editing");
      } else if (key == "NEVERDIAL") {
        continue;  // every line adds its words
      } else if (key == "YOURCODELD") {
        report(line, Severity::warning,
               "YOURCODELD given again" + first + ": a NOSTRIP on any of its lines holds");
      } else {
        // Names the line just before this one, not the first: a third line is said to replace the
        // second.
        report(line, Severity::warning,
               key + " given again: this line replaces line " + std::to_string(lines[i - 1].line));
      }
    }
  }
}

void Checker::checkRequired() {
  // An unusable value is quoted, as in MAXATTEMPTS "0", and an absent keyword becomes "no
  // MAXATTEMPTS". The given test comes first because back() needs at least one occurrence.
  auto require = [this](const std::string& key, bool present, const std::string& otherwise) {
    if (present) return;
    std::string what = given(key) ? key + " " + quoted(occurrences(key).back().value) : "no " + key;
    report(lastLine(key), Severity::error, what + ": " + otherwise);
  };
  require("SYSOPNAME", !config_.sysopName.empty(),
          "the door ends every run with ERRORLEVEL 3 (\"SysopName missing\")");
  require("USERTIMEOUT", config_.userTimeout > 0,
          "the caller has no time for an answer, so every visit ends at the first question with "
          "ERRORLEVEL 8");
  require("MAXATTEMPTS", config_.maxAttempts > 0,
          "the door never dials, so every caller but a local one ends unverified with "
          "ERRORLEVEL 2");
  require("MODEMTIMEOUT", config_.modemTimeout > 0,
          "each dial gives up one clock tick after it starts, before a modem can connect");
  if (config_.dialPrefix.empty()) {
    std::string what = given("DIALPREFIX") ? "DIALPREFIX is empty" : "no DIALPREFIX";
    report(lastLine("DIALPREFIX"), Severity::warning,
           what + ": the modem is sent the bare number, which a Hayes modem does not dial");
  }
}

void Checker::checkLongDistanceWindow() {
  // Only a time the file itself gives is tested, so a default value is not reported.
  for (auto [key, hhmm] : {std::pair{"LDSTART", config_.ldStart}, {"LDSTOP", config_.ldStop}}) {
    if (given(key) && !isTimeOfDay(hhmm)) {
      report(lastLine(key), Severity::warning,
             std::string(key) + " " + std::to_string(hhmm) + " is not a time of day as HHMM");
    }
  }
  // A call is refused strictly after LDSTOP and strictly before LDSTART. With LDSTART 2300 and
  // LDSTOP 700 that is 701 to 2259; with 900 and 1700 no time fits. LDSTART 701 with LDSTOP 700
  // leaves no time between them either, hence the 1 added.
  if (config_.ldWindowConfigured && config_.ldStart <= config_.ldStop + 1) {
    report(lastLine("LDSTART"), Severity::warning,
           "LDSTART " + std::to_string(config_.ldStart) + " and LDSTOP " +
               std::to_string(config_.ldStop) +
               " never refuse a long-distance call-back: the door refuses one only after LDSTOP "
               "and before LDSTART");
  } else if (!config_.ldWindowConfigured && given("LDSTOP")) {
    report(lastLine("LDSTOP"), Severity::warning, "LDSTOP has no effect without LDSTART");
  }
}

void Checker::checkMenu() {
  if (!config_.quickPhones.empty() || config_.editAllowed) return;
  report(0, Severity::error,
         "no QUICKPHONE and no EDITPHONE 1 or 2: the menu offers no number, so a caller can only "
         "abort (ERRORLEVEL 5)");
}

}  // namespace tscheck
