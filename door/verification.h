// The caller's verification on the new connection: three tries at the
// password, the record upgrade, the goodbye file, and the end of the run.
#pragma once

#include <cstddef>
#include <string>

#include "bbsfiles/phone_directory.h"
#include "door/run_parts.h"
#include "door/screening.h"
#include "door/step_outcome.h"

namespace door {

class Verification {
 public:
  // The directory the screening scanned, still open for the store.
  Verification(const RunParts& run, bbsfiles::PhoneDirectory& directory, const ScreenedLine& line,
               const std::string& expectedPassword, bool connected)
      : run_(run),
        directory_(directory),
        line_(line),
        expectedPassword_(expectedPassword),
        connected_(connected) {}
  // How the visit ends: verified, not verified, or a file that failed on
  // the way.
  RunEnd verifyCaller();

 private:
  bool askPassword();
  void greetOnConnection();
  StepOutcome<> tellOutcome(bool validated);
  void sayGoodbye();
  StepOutcome<> upgradeCaller();
  StepOutcome<> updateCallerRecord();
  StepOutcome<> storeNumber();
  void notePartialRecord(std::size_t bytes);

  const RunParts& run_;
  bbsfiles::PhoneDirectory& directory_;
  const ScreenedLine& line_;
  const std::string& expectedPassword_;
  bool connected_;
};

}  // namespace door
