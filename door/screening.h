// Screening of the chosen number: duplicates and bad numbers refused, the
// long-distance question asked, the directory record prepared.
#pragma once

#include <string>

#include "bbsfiles/phone_directory.h"
#include "bbsfiles/phone_numbers.h"
#include "door/run_parts.h"
#include "door/step_outcome.h"

namespace door {

// Whether the caller's number is dialled with the long-distance "1": the
// caller's answer to the question, or what the number tells.
enum class DialOne : char { Unanswered = 0, Yes = 'Y', No = 'N' };

// The line the screening let through.
struct ScreenedLine {
  // The line checked, called, logged and stored; its canonical number is
  // the number to dial until the call-back writes out its digits. Made
  // once for the line, it is the one the scan, the bad-number check and
  // the store compare the stored numbers with.
  bbsfiles::ChosenLine chosen;
  DialOne needsDialOne = DialOne::Unanswered;
  bbsfiles::PhoneDirRecord phoneDirRecord = {};
};

class Screening {
 public:
  // The directory stays open after the scan, for the store at the end.
  Screening(const RunParts& run, bbsfiles::PhoneDirectory& directory)
      : run_(run), directory_(directory) {}
  StepOutcome<ScreenedLine> screenChosenNumber(const bbsfiles::ChosenNumber& chosen);

 private:
  StepOutcome<> followDialledLine(ScreenedLine& line);
  void showLine(const std::string& number);
  StepOutcome<> refuseKnownLine(const bbsfiles::ChosenLine& line);
  DialOne askLongDistance(const std::string& number);
  StepOutcome<> refuseBadNumber(const bbsfiles::ChosenLine& line);

  const RunParts& run_;
  bbsfiles::PhoneDirectory& directory_;
};

// A number someone else's account was verified at: also found by the
// store at the end when another node stored it meanwhile.
RunEnd endAsDuplicate(const RunParts& run, bbsfiles::PhoneDirectory& directory);

}  // namespace door
