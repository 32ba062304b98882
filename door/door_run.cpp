#include "door/door_run.h"

#include "config/config_reader.h"
#include "config/keywords.h"
#include "config/words.h"
#include "door/aborts.h"
#include "door/caller_record.h"
#include "door/command_line.h"
#include "door/dial_rules.h"
#include "door/selection.h"
#include "door/verification.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/waits.h"
#include "term/door_exit.h"
#include "util/characters.h"
#include "util/text.h"
#include "util/version.h"

namespace door {

using util::kCRLF;

DoorRun::DoorRun(platform::Platform& platform)
    : platform_(platform),
      hotKeys_(platform.keyboard),
      log_(config_, platform.files, platform.clock, record_),
      port_(platform, hotKeys_),
      io_(platform, config_, record_, port_, log_, hotKeys_),
      screen_(platform, config_, record_, io_, log_),
      modem_(config_, port_, platform, hotKeys_,
             [this](std::string_view text) { io_.printLocal(text); }),
      parts_{.platform = platform,
             .config = config_,
             .plan = plan_,
             .record = record_,
             .hotKeys = hotKeys_,
             .log = log_,
             .port = port_,
             .io = io_,
             .screen = screen_,
             .modem = modem_,
             .reasons = reasons_,
             .configPath = state_.configPath},
      sysopKeys_(parts_, state_.comspecPath) {}

// A verified caller's run ends on the thanks, the directory closed by the
// store; every other ending closes it and clears the text region.
int DoorRun::run(std::string_view commandTail) {
  const RunEnd end = visit(commandTail);
  if (end.errorLevel != term::errorLevel::kVerified) {
    state_.phoneDirectory.close();
    screen_.clearTextRegion();
  }
  return end.errorLevel;
}

RunEnd DoorRun::visit(std::string_view commandTail) {
  try {
    if (StepOutcome<> started = startUp(commandTail); started.ended()) return started.end();
    return mainFlow();
  } catch (const term::DoorExit& exit) {
    return {exit.errorLevel};
  }
}

StepOutcome<> DoorRun::startUp(std::string_view commandTail) {
  sysopKeys_.bindHotKeys();
  screen_.homeCursor();
  if (StepOutcome<> read = readCommandLine(commandTail); read.ended()) return read;
  state_.comspecPath = findComspec(platform_.environment);
  if (StepOutcome<> read = readConfig(); read.ended()) return read;
  if (StepOutcome<> named = checkSysopName(); named.ended()) return named;
  screen_.showBanner();
  if (StepOutcome<> opened = openPort(); opened.ended()) return opened;
  platform::waitSeconds(platform_.clock, 1);
  screen_.clearTextRegion();
  return {};
}

StepOutcome<> DoorRun::readCommandLine(std::string_view commandTail) {
  CommandWords words = splitCommandTail(commandTail);
  if (words.count <= kMaxArgs) {
    state_.configPath = words.count == 0 ? "ts.cfg" : words.first;
    return {};
  }
  // The port is not open and the display mode not known yet: straight to
  // the console, and nothing to release. A door without a terminal shows
  // no console, so standard error tells it too.
  reasons_.push_back("more than one word on the command line (" + std::string(commandTail) +
                     "): the door takes one, the configuration file's name");
  screen_.teletype(kCRLF + "Invalid # of Command Line Arguments... Aborting" + kCRLF);
  platform::waitSeconds(platform_.clock, 3);
  return RunEnd{term::errorLevel::kTooManyArguments};
}

// A flag line reads the caller's record; one that cannot be read ends the
// run at that line.
StepOutcome<> DoorRun::readConfig() {
  StepOutcome<platform::File> file = openOrAbort(parts_, "configuration", state_.configPath);
  if (file.ended()) return file.end();
  const std::string text = file->readAll();
  file->close();
  StepOutcome<> loaded;
  config::ConfigReader reader(config_, [&](int set, const std::string& exitInfoPath) {
    loaded = loadCallerRecord(parts_, exitInfoPath);
    return record_.flagSet(set);
  });
  for (const std::string& line : config::configLines(text)) {
    const std::optional<std::string> refused = reader.applyLine(line);
    if (loaded.ended()) return loaded;
    if (refused) return refuseConfigValue(*refused);
  }
  port_.setPortNumber(config_.port);
  takeCountryPlan(config_);
  plan_ = numberPlanOf(config_);
  return refuseNulInFileNames();
}

// A value the door cannot use (a 100 KB DIALPREFIX would keep the modem
// busy for minutes) ends the run at its line, before anyone is called, as
// an unreadable configuration does: no abort report, no log line.
RunEnd DoorRun::refuseConfigValue(const std::string& refusal) {
  const std::string why = state_.configPath + " " + refusal;
  reasons_.push_back(why);
  io_.printLocal(kCRLF + why + " - aborting run." + kCRLF);
  io_.releasePort();
  return {term::errorLevel::kFileMissing};
}

// The system ends a file name at a NUL byte, so such a name would lead to
// a file other than the one written (USERS.DIR for USERS.DIR<NUL>.junk):
// it names no file, and the run ends as for a file that cannot be opened,
// before anyone is called.
StepOutcome<> DoorRun::refuseNulInFileNames() {
  for (const config::FileSetting& setting : config::fileSettings(config_)) {
    if (platform::holdsNul(setting.name)) {
      return abortUnopened(parts_, setting.keyword, setting.name, platform::kNulInName);
    }
  }
  return {};
}

StepOutcome<> DoorRun::checkSysopName() {
  if (!config_.sysopName.empty()) return {};
  reasons_.push_back(state_.configPath + " has no SYSOPNAME, or an empty one (read " +
                     platform_.files.resolve(state_.configPath) + ")");
  reportAbort(parts_, {.errorText = "SysopName missing in " + state_.configPath});
  io_.releasePort();
  return RunEnd{term::errorLevel::kNoSysopName};
}

StepOutcome<> DoorRun::openPort() {
  if (port_.openPort()) return {};
  io_.printLocal(kCRLF + "Tessaly could not Initialize FOSSIL driver." + kCRLF);
  reportAbort(parts_, {.errorText = "NO FOSSIL"});
  io_.releasePort();
  return RunEnd{term::errorLevel::kNoFossil};
}

RunEnd DoorRun::mainFlow() {
  if (StepOutcome<> read = loadCallerRecord(parts_, config_.exitInfoPath); read.ended()) {
    return read.end();
  }
  if (StepOutcome<> checked = checkCallerRecord(parts_); checked.ended()) return checked.end();
  screen_.showStatusBar();
  state_.lineSettingCode = modem::lineSettingCode(record_.baudRate());
  state_.expectedPassword = util::upperCased(record_.password());
  hotKeys_.arm();
  serveHotKeys();
  greetCaller();
  serveHotKeys();
  resolveOfferedNumbers();
  serveHotKeys();
  return validationSteps();
}

// Each step takes what the one before it found; none goes back.
RunEnd DoorRun::validationSteps() {
  StepOutcome<bbsfiles::ChosenNumber> chosen =
      NumberMenu(parts_, state_.offeredNumbers).selectPhoneNumber();
  if (chosen.ended()) return chosen.end();
  serveHotKeys();
  StepOutcome<ScreenedLine> line =
      Screening(parts_, state_.phoneDirectory).screenChosenNumber(*chosen);
  if (line.ended()) return line.end();
  keepScreenedLine(*line);
  serveHotKeys();
  StepOutcome<Connection> connection = CallBack(parts_, *line, state_.lineSettingCode).callBack();
  if (connection.ended()) return connection.end();
  keepConnection(*connection);
  serveHotKeys();
  return Verification(parts_, state_.phoneDirectory, *line, state_.expectedPassword,
                      state_.connected)
      .verifyCaller();
}

void DoorRun::keepScreenedLine(const ScreenedLine& line) {
  state_.chosenNumber = line.chosen.canonical();
  state_.dialNumber = line.chosen.canonical();
  state_.needsDialOne = line.needsDialOne;
  state_.phoneDirRecord = line.phoneDirRecord;
}

void DoorRun::keepConnection(const Connection& connection) {
  state_.dialNumber = connection.dialNumber;
  state_.attemptCount = connection.attemptCount;
  state_.connected = connection.connected;
}

void DoorRun::greetCaller() {
  io_.show(kCRLF + "Tessaly " + std::string(util::kVersionText) + kCRLF);
  io_.checkCarrier();
  io_.show(kCRLF);
  io_.checkCarrier();
}

void DoorRun::resolveOfferedNumbers() {
  state_.offeredNumbers.clear();
  for (const std::string& entry : config_.quickPhones) {
    if (entry == config::words::kHomePhone) {
      state_.offeredNumbers.push_back(bbsfiles::stripPhonePunctuation(record_.homePhone()));
    } else if (entry == config::words::kDataPhone) {
      state_.offeredNumbers.push_back(bbsfiles::stripPhonePunctuation(record_.dataPhone()));
    } else {
      state_.offeredNumbers.push_back(entry);
    }
  }
}

std::vector<std::string> DoorRun::reasons() const {
  std::vector<std::string> all = reasons_;
  if (const platform::Outcome written = log_.linesWritten(); !written) all.push_back(written.why());
  return all;
}

}  // namespace door
