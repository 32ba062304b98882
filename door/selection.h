// The number menu: the caller picks an offered number, types a new one
// where the configuration allows it, or aborts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bbsfiles/phone_numbers.h"
#include "door/run_parts.h"
#include "door/step_outcome.h"

namespace door {

class NumberMenu {
 public:
  NumberMenu(const RunParts& run, const std::vector<std::string>& offeredNumbers)
      : run_(run), offeredNumbers_(offeredNumbers) {}
  // The chosen number as the menu judged it: callable, in its canonical
  // form, which the screening takes; or the caller's abort.
  StepOutcome<bbsfiles::ChosenNumber> selectPhoneNumber();

 private:
  char askMenu();
  RunEnd abortValidation();
  std::optional<bbsfiles::ChosenNumber> takeChoice(char choice);
  std::optional<bbsfiles::ChosenNumber> editPhoneNumber();
  bbsfiles::ChosenNumber judgedNumber(const std::string& number) const;
  void logRefusal(const bbsfiles::ChosenNumber& judged);

  const RunParts& run_;
  const std::vector<std::string>& offeredNumbers_;
};

}  // namespace door
