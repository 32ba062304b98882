// One caller's run of the door: start-up, then the four validation steps
// in order, the sysop's hot keys served between them; the run stops at
// the first step that ends it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bbsfiles/exit_info.h"
#include "bbsfiles/phone_directory.h"
#include "bbsfiles/phone_numbers.h"
#include "config/door_config.h"
#include "door/call_back.h"
#include "door/hot_keys.h"
#include "door/run_parts.h"
#include "door/screening.h"
#include "door/step_outcome.h"
#include "door/sysop_keys.h"
#include "logging/activity_log.h"
#include "modem/fossil_port.h"
#include "modem/modem.h"
#include "platform/platform.h"
#include "term/caller_io.h"
#include "term/local_screen.h"

namespace door {

// The run's own state; the output, input and log fields live with the
// subsystems that own them. The steps take what they need from it and
// give back what they found, which is kept here.
struct DoorState {
  std::string configPath;
  std::string comspecPath;
  std::uint16_t lineSettingCode = 0;
  std::string expectedPassword;
  std::vector<std::string> offeredNumbers;
  std::string chosenNumber;  // canonical, set by the screening
  std::string dialNumber;
  DialOne needsDialOne = DialOne::Unanswered;
  int attemptCount = 0;
  bool connected = false;
  bbsfiles::PhoneDirRecord phoneDirRecord;
  bbsfiles::PhoneDirectory phoneDirectory;
};

class DoorRun {
 public:
  explicit DoorRun(platform::Platform& platform);
  // Serves one caller; returns the ERRORLEVEL the run ended with.
  int run(std::string_view commandTail);

  const DoorState& state() const { return state_; }
  const config::DoorConfig& config() const { return config_; }
  // What the sysop must mend, a line each, for standard error once the
  // terminal is given back: a file that stopped the run (what names it,
  // the Linux path tried, the system's error text), a missing SYSOPNAME,
  // log lines that could not be written.
  std::vector<std::string> reasons() const;

 private:
  RunEnd visit(std::string_view commandTail);
  StepOutcome<> startUp(std::string_view commandTail);
  StepOutcome<> readCommandLine(std::string_view commandTail);
  StepOutcome<> readConfig();
  RunEnd refuseConfigValue(const std::string& refusal);
  StepOutcome<> refuseNulInFileNames();
  StepOutcome<> checkSysopName();
  StepOutcome<> openPort();
  RunEnd mainFlow();
  void greetCaller();
  void resolveOfferedNumbers();
  RunEnd validationSteps();
  void keepScreenedLine(const ScreenedLine& line);
  void keepConnection(const Connection& connection);
  // Serves the hot keys the sysop pressed since the last step.
  void serveHotKeys() { hotKeys_.betweenSteps(); }

  platform::Platform& platform_;
  config::DoorConfig config_;
  // The dial plan config_ describes, built once it is read.
  bbsfiles::NumberPlan plan_;
  bbsfiles::ExitInfoRecord record_;
  DoorState state_;
  HotKeys hotKeys_;
  logging::ActivityLog log_;
  modem::FossilPort port_;
  term::CallerIo io_;
  term::LocalScreen screen_;
  modem::Modem modem_;
  std::vector<std::string> reasons_;
  RunParts parts_;
  SysopKeys sysopKeys_;
};

}  // namespace door
