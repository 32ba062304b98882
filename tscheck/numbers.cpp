// The phone numbers the settings lead to: bad-number entries that flag no
// number the door could call.
#include "bbsfiles/bad_numbers.h"
#include "door/dial_rules.h"
#include "platform/file.h"
#include "tscheck/checker.h"

namespace tscheck {
namespace {

// The title line the door writes, in this version or an earlier one.
bool isTitleLine(std::string_view line) {
  return line.starts_with("%%% Tessaly ") && line.ends_with(" Bad Number Control File %%%");
}

}  // namespace

// An entry is read by its digits as a line in the dial plan; one that
// denotes no line (a blank line, a short code, a number cut short) flags
// nobody, which a sysop who wrote it would not expect.
void Checker::checkBadNumberEntries() {
  if (!config_.badNumberConfigured || config_.badNumber.empty()) return;
  platform::File file;
  if (!file.open(files_.resolve(config_.badNumber), platform::File::Mode::Read)) return;
  const bbsfiles::NumberPlan plan = door::numberPlanOf(config_);
  const std::string what =
      plan.dialPlan() ? "a number the door could call" : "a 7 or 10 digit number";
  const std::vector<std::string> lines = platform::splitLines(file.readAll());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (isTitleLine(line) || !bbsfiles::storedLine(line, plan).empty()) continue;
    report(lastLine("BADNUMBER"), Severity::warning,
           "BADNUMBER " + quoted(config_.badNumber) + " line " + std::to_string(i + 1) + " " +
               quoted(line) + ": not " + what + ", so it flags no number");
  }
}

}  // namespace tscheck
