// The call-back: the number rewritten into the digits to dial, the
// long-distance refusal, the line dropped, the modem made ready, and up to
// MAXATTEMPTS dials.
#pragma once

#include <cstdint>
#include <string>

#include "door/run_parts.h"
#include "door/screening.h"
#include "door/step_outcome.h"

namespace door {

// What the call-back leaves: the digits it dialled, the attempts that
// counted, and whether the caller is on the new connection.
struct Connection {
  std::string dialNumber;
  int attemptCount = 0;
  bool connected = false;
};

class CallBack {
 public:
  CallBack(const RunParts& run, const ScreenedLine& line, std::uint16_t lineSettingCode)
      : run_(run), line_(line), lineSettingCode_(lineSettingCode) {}
  StepOutcome<Connection> callBack();

 private:
  // Across the attempts: those that heard no dial tone, and the rings
  // seen before this attempt.
  struct Tally {
    int uncounted = 0;
    int ringsBefore = 0;
  };

  void prepareDialNumber();
  bool longDistanceRefused();
  RunEnd refuseLongDistance();
  StepOutcome<> refuseNeverDialled();
  void askCallerToGetReady();
  void initModem();
  StepOutcome<> resetLine();
  StepOutcome<> hangUpOrRefuse();
  RunEnd refuseCallBack();
  StepOutcome<> dialAttempts();
  bool quietLine(int ringsBefore);
  StepOutcome<> ringBeforeDial(Tally& tally);
  StepOutcome<> dial(Tally& tally);
  StepOutcome<> incomingCallFails();
  RunEnd voiceLockout();

  const RunParts& run_;
  const ScreenedLine& line_;
  std::uint16_t lineSettingCode_;
  Connection connection_;
};

}  // namespace door
