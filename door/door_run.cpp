#include "door/door_run.h"

#include "config/config_reader.h"
#include "config/keywords.h"
#include "config/words.h"
#include "door/command_line.h"
#include "door/dial_rules.h"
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
             [this](std::string_view text) { io_.printLocal(text); }) {}

int DoorRun::run(std::string_view commandTail) {
  try {
    startUp(commandTail);
    mainFlow();
    return term::errorLevel::kVerified;
  } catch (const term::DoorExit& exit) {
    state_.phoneDirectory.close();
    screen_.clearTextRegion();
    return exit.errorLevel;
  }
}

void DoorRun::startUp(std::string_view commandTail) {
  bindHotKeys();
  screen_.homeCursor();
  readCommandLine(commandTail);
  state_.comspecPath = findComspec(platform_.environment);
  readConfig();
  checkSysopName();
  screen_.showBanner();
  openPort();
  platform::waitSeconds(platform_.clock, 1);
  screen_.clearTextRegion();
}

void DoorRun::readCommandLine(std::string_view commandTail) {
  CommandWords words = splitCommandTail(commandTail);
  if (words.count <= kMaxArgs) {
    state_.configPath = words.count == 0 ? "ts.cfg" : words.first;
    return;
  }
  // The port is not open and the display mode not known yet: straight to
  // the console, and nothing to release. A door without a terminal shows
  // no console, so standard error tells it too.
  reasons_.push_back("more than one word on the command line (" + std::string(commandTail) +
                     "): the door takes one, the configuration file's name");
  screen_.teletype(kCRLF + "Invalid # of Command Line Arguments... Aborting" + kCRLF);
  platform::waitSeconds(platform_.clock, 3);
  term::exitDoor(term::errorLevel::kTooManyArguments);
}

void DoorRun::readConfig() {
  platform::File file = openOrAbort("configuration", state_.configPath);
  const std::string text = file.readAll();
  file.close();
  config::ConfigReader reader(config_, [this](int set, const std::string& exitInfoPath) {
    loadCallerRecord(exitInfoPath);
    return record_.flagSet(set);
  });
  for (const std::string& line : config::configLines(text)) {
    if (!reader.applyLine(line)) refuseConfigValue(reader.refusal());
  }
  port_.setPortNumber(config_.port);
  takeCountryPlan(config_);
  plan_ = numberPlanOf(config_);
  refuseNulInFileNames();
}

// A value the door cannot use (a 100 KB DIALPREFIX would keep the modem
// busy for minutes) ends the run at its line, before anyone is called, as
// an unreadable configuration does: no abort report, no log line.
void DoorRun::refuseConfigValue(const std::string& refusal) {
  const std::string why = state_.configPath + " " + refusal;
  reasons_.push_back(why);
  io_.printLocal(kCRLF + why + " - aborting run." + kCRLF);
  io_.releasePort();
  term::exitDoor(term::errorLevel::kFileMissing);
}

// The system ends a file name at a NUL byte, so such a name would lead to
// a file other than the one written (USERS.DIR for USERS.DIR<NUL>.junk):
// it names no file, and the run ends as for a file that cannot be opened,
// before anyone is called.
void DoorRun::refuseNulInFileNames() {
  for (const config::FileSetting& setting : config::fileSettings(config_)) {
    if (platform::holdsNul(setting.name)) {
      abortUnopened(setting.keyword, setting.name, platform::kNulInName);
    }
  }
}

void DoorRun::checkSysopName() {
  if (!config_.sysopName.empty()) return;
  reasons_.push_back(state_.configPath + " has no SYSOPNAME, or an empty one (read " +
                     platform_.files.resolve(state_.configPath) + ")");
  reportAbort({.errorText = "SysopName missing in " + state_.configPath});
  io_.releasePort();
  term::exitDoor(term::errorLevel::kNoSysopName);
}

void DoorRun::openPort() {
  if (port_.openPort()) return;
  io_.printLocal(kCRLF + "Tessaly could not Initialize FOSSIL driver." + kCRLF);
  reportAbort({.errorText = "NO FOSSIL"});
  io_.releasePort();
  term::exitDoor(term::errorLevel::kNoFossil);
}

// A file too short to hold a record is refused like a missing one (read
// as zeros it would be a nameless local caller), and so is one whose size
// tells no layout for sure (read by the wrong offsets, a field the caller
// filled would be taken as the password).
void DoorRun::loadCallerRecord(const std::string& name) {
  platform::File file = openOrAbort("EXITINFOPATH", name);
  if (!bbsfiles::readExitInfo(file, record_)) {
    abortUnopened("EXITINFOPATH", name, bbsfiles::readableSize(file.size()).why());
  }
}

// What would only fail after the password is found now, before anyone is
// called: a password that cannot be checked, a record that cannot be
// written back.
void DoorRun::checkCallerRecord() {
  const std::string& name = config_.exitInfoPath;
  if (record_.remoteAccess2() && record_.password().empty()) {
    abortUnopened("EXITINFOPATH", name,
                  "a RemoteAccess 2.x record with an empty plain password (RA 2.0x keeps only a "
                  "CRC of it), so the caller's password cannot be checked");
  }
  if (!callerRecordWillBeWritten()) return;
  if (const platform::Outcome replace = bbsfiles::canReplaceExitInfo(platform_.files.resolve(name));
      !replace) {
    abortUnopened("EXITINFOPATH", name, replace.why());
  }
}

bool DoorRun::callerRecordWillBeWritten() const {
  return config_.secLevelConfigured || config_.flagPatternsConfigured;
}

// A record that cannot be written back ends the run like a missing file,
// with the old record in place, so the log never tells of an upgrade or a
// twit that did not happen.
void DoorRun::saveCallerRecord() {
  const std::string& name = config_.exitInfoPath;
  if (const platform::Outcome written =
          bbsfiles::writeExitInfo(platform_.files.resolve(name), record_);
      !written) {
    abortUnopened("EXITINFOPATH", name, written.why());
  }
}

void DoorRun::mainFlow() {
  loadCallerRecord(config_.exitInfoPath);
  checkCallerRecord();
  screen_.showStatusBar();
  state_.lineSettingCode = modem::lineSettingCode(record_.baudRate());
  state_.expectedPassword = util::upperCased(record_.password());
  hotKeys_.arm();
  serveHotKeys();
  greetCaller();
  serveHotKeys();
  resolveOfferedNumbers();
  serveHotKeys();
  const bbsfiles::ChosenNumber chosen = selectPhoneNumber();
  serveHotKeys();
  screenChosenNumber(chosen);
  serveHotKeys();
  callBack();
  serveHotKeys();
  verifyCaller();
}

void DoorRun::greetCaller() {
  io_.show(kCRLF + "Tessaly " + std::string(util::kVersionText) + kCRLF);
  io_.checkCarrier();
  io_.show(kCRLF);
  io_.checkCarrier();
}

void DoorRun::setDialNumber(const std::string& number) {
  state_.dialNumber = number;
  log_.setDialNumber(number);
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

}  // namespace door
