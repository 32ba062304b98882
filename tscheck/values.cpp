// What each value reads as: words whose meaning a blank or the letter case
// takes away, values outside the words a keyword knows, numbers that do
// not read as numbers or do not fit, flag patterns the door reads in part.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <sstream>

#include "config/config_reader.h"
#include "config/keywords.h"
#include "tscheck/checker.h"
#include "util/text.h"

namespace tscheck {
namespace {

using config::ValueForm;

// "blanks", "tabs" or "blanks and tabs": what a value has at its ends.
std::string blankKinds(const std::string& value) {
  const std::size_t first = value.find_first_not_of(kBlanksAndTabs);
  const std::string ends =
      value.substr(0, first) + value.substr(value.find_last_not_of(kBlanksAndTabs) + 1);
  const bool blanks = ends.find(' ') != std::string::npos;
  const bool tabs = ends.find('\t') != std::string::npos;
  return blanks && tabs ? "blanks and tabs" : tabs ? "tabs" : "blanks";
}

// The blanks and tabs around a word of the value, as the sysop reads them:
// "a blank after NOLDCALL belongs to the value".
std::string blanksAround(const std::string& value, std::string_view word) {
  const bool before = value.find_first_not_of(kBlanksAndTabs) > 0;
  const bool after = value.find_last_not_of(kBlanksAndTabs) + 1 < value.size();
  const std::string kinds = blankKinds(value);
  const std::string where = std::string(before && after ? " around "
                                        : before        ? " before "
                                                        : " after ") +
                            std::string(word);
  if ((before && after) || kinds == "blanks and tabs") {
    return "the " + kinds + where + " belong to the value";
  }
  return "a " + kinds.substr(0, kinds.size() - 1) + where + " belongs to the value";
}

std::string numberText(double number) {
  std::ostringstream text;
  text << number;
  return text.str();
}

}  // namespace

void Checker::checkValue(int line, const config::Keyword& keyword, const std::string& value) {
  const std::string key(keyword.name);
  if (checkRefused(line, key, value) || checkNulByte(line, keyword, value)) return;
  checkMeaningfulWords(line, keyword, value);
  if (keyword.isNumber()) checkNumber(line, keyword, value);
  if (keyword.form == ValueForm::flagPattern) checkFlagPattern(line, key, value);
  if (keyword.form == ValueForm::file) checkFileNameEnds(line, key, value);
  if (keyword.form == ValueForm::timeOfDay) checkTimeOfDay(line, key, value);
}

void Checker::checkFileNameEnds(int line, const std::string& key, const std::string& value) {
  const std::string trimmed = trimmedBlanks(value, kBlanksAndTabs);
  if (value.empty() || value == trimmed) return;
  report(line, Severity::warning,
         key + " " + quoted(value) + ": the " + blankKinds(value) +
             " at the ends belong to the file name, so the door uses a file whose name has them");
}

// A time written with a colon reads as its hours alone: LDSTART 18:00 is
// 00:18, and the refusal window is not the one the line means.
void Checker::checkTimeOfDay(int line, const std::string& key, const std::string& value) {
  std::size_t used = 0;
  const int hhmm = config::readInteger(value);
  config::readNumber(value, &used);
  const std::string rest = trimmedBlanks(value.substr(used));
  if (used == 0 || rest.empty()) return;
  std::string read = std::to_string(hhmm);
  if (hhmm >= 0 && hhmm <= 2359) {
    char time[8];
    std::snprintf(time, sizeof time, "%02d:%02d", hhmm / 100, hhmm % 100);
    read += std::string(", the time ") + time;
  }
  report(line, Severity::error,
         key + " " + quoted(value) + ": reads as " + read + "; the door ignores the rest, " +
             quoted(rest) + ": write the time as HHMM");
}

// A value the door refuses ends every run at its line: reported alone, and
// without the value, which may be kilobytes long.
bool Checker::checkRefused(int line, const std::string& key, const std::string& value) {
  const std::optional<std::string> refused = config::refusedValue(key, value);
  if (!refused) return false;
  report(line, Severity::error,
         *refused +
             ": the door ends every run at this line with ERRORLEVEL 1, before anyone is "
             "called");
  return true;
}

// A NUL byte in a value is never what the sysop meant (an editor's slip, a
// file written by a program): the door refuses a file name holding one and
// reads a number only up to it. Reported alone, since every other check
// would look at a value that is not what it seems.
bool Checker::checkNulByte(int line, const config::Keyword& keyword, const std::string& value) {
  if (value.find('\0') == std::string::npos) return false;
  std::string effect = "the door keeps it in the value";
  if (keyword.form == ValueForm::file) {
    effect =
        "a name holding one names no file, so the door ends every run with ERRORLEVEL 1 "
        "before the call-back";
  } else if (keyword.isNumber()) {
    effect = "the door reads the number only up to it";
  }
  report(line, Severity::error,
         std::string(keyword.name) + " " + quoted(value) + ": holds a NUL byte; " + effect);
  return true;
}

void Checker::checkMeaningfulWords(int line, const config::Keyword& keyword,
                                   const std::string& value) {
  const std::string looks = util::upperCased(trimmedBlanks(value, kBlanksAndTabs));
  const std::string prefix = std::string(keyword.name) + " " + quoted(value) + ": ";
  for (const config::MeaningfulWord& meaningful : keyword.words) {
    if (meaningful.otherwise.empty() || looks != meaningful.word) continue;
    std::string read = keyword.comparedUpperCased() ? util::upperCased(value) : value;
    if (read == meaningful.word) return;
    std::string why = read.size() != meaningful.word.size()
                          ? blanksAround(value, meaningful.word)
                          : "only " + std::string(meaningful.word) + " in capitals counts";
    report(line, Severity::error,
           prefix + why + ", so it is not " + std::string(meaningful.word) + " and " +
               std::string(meaningful.otherwise));
    return;
  }
  const std::span<const config::MeaningfulWord> set = keyword.words;
  if (keyword.otherValues.empty() || looks.empty()) return;
  if (std::any_of(set.begin(), set.end(), [&](const auto& known) { return known.word == looks; })) {
    return;
  }
  std::string words;
  for (std::size_t i = 0; i < set.size(); ++i) {
    words += (i == 0 ? "" : i + 1 == set.size() ? " nor " : ", ") + std::string(set[i].word);
  }
  report(line, Severity::warning,
         prefix + "neither " + words + ": " + std::string(keyword.otherValues));
}

void Checker::checkNumber(int line, const config::Keyword& keyword, const std::string& value) {
  const std::string key(keyword.name);
  const std::string prefix = key + " " + quoted(value) + ": ";
  std::size_t used = 0;
  const double number = config::readNumber(value, &used);
  if (used == 0) {
    // An empty value may mean the default; a word in place of a number
    // cannot.
    if (trimmedBlanks(value).empty()) {
      checkEmptyNumber(line, key, value);
    } else {
      report(line, Severity::error, prefix + "does not read as a number, so the door takes 0");
    }
    return;
  }
  const bool seconds = keyword.form == ValueForm::seconds;
  const double stored = seconds ? double{config::readSeconds(value)} : config::readInteger(value);
  const bool time = keyword.form == ValueForm::timeOfDay;  // see checkTimeOfDay
  if (std::string rest = trimmedBlanks(value.substr(used)); !rest.empty() && !time) {
    report(
        line, Severity::warning,
        prefix + "reads as " + numberText(stored) + "; the door ignores the rest, " + quoted(rest));
  }
  const double largest =
      seconds ? std::numeric_limits<float>::max() : std::numeric_limits<std::int16_t>::max();
  const double smallest = seconds ? -largest : std::numeric_limits<std::int16_t>::min();
  // An integer is held once rounded: 32767.4 fits.
  const double held = seconds ? number : config::roundHalfEven(number);
  if (held > largest || held < smallest) {
    report(line, Severity::error,
           prefix + "beyond what the door can hold, so it takes " + numberText(stored));
  } else if (!seconds && number != stored) {
    report(line, Severity::warning, prefix + "rounded to " + numberText(stored));
  }
  if ((key == "SECLEVEL" || key == "TIMELIMIT") && stored < 0) {
    report(line, Severity::warning,
           prefix + "the caller record holds no negative numbers: the door writes " +
               std::to_string(static_cast<std::uint16_t>(static_cast<std::int16_t>(stored))));
  }
}

// An empty value may mean the default, unless the 0 it reads as undoes
// what the line is for.
void Checker::checkEmptyNumber(int line, const std::string& key, const std::string& value) {
  const std::string prefix = key + " " + quoted(value) + ": no number, so the door takes 0";
  if (key == "SECLEVEL") {
    report(line, Severity::error, prefix + ": every verified caller gets security level 0");
  } else {
    report(line, Severity::warning, prefix);
  }
}

void Checker::checkFlagPattern(int line, const std::string& key, const std::string& value) {
  const std::string pattern = util::upperCased(value);
  if (pattern.size() == 8 && pattern.find_first_not_of("X1-0N") == std::string::npos) return;
  report(line, Severity::warning,
         key + " " + quoted(value) +
             ": a pattern is eight of X or 1 (set), - or 0 (clear) and N (kept); the door keeps "
             "the caller's flag for any other or missing character");
}

}  // namespace tscheck
