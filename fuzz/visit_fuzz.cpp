// Whole visits in the simulated world, from fuzzed files and a fuzzed
// caller (see visit_scenario.h). After every run, whatever happened:
// - the run ended with an ERRORLEVEL of the table, within the time its
//   waits allow (virtual time), and the log's last line tells that ending
//   (unless the log lost lines, which the run then tells the sysop, or
//   the run ended before it read ts.cfg);
// - EXITINFO.BBS changed only where the door writes: the upgrade's
//   security level, time limit and flags, the twit's security level, and
//   the data phone under EDITPHONE 2, which then holds a number as typed;
// - the phone directory kept its records and gained at most one, whole,
//   at its place, holding the caller's name and a number of digits only;
// - an upgraded caller's number is stored, and a stored one upgraded (a
//   local caller's never);
// - the bad-number file gained at most the number a voice answer locked out;
// - every log line is whole, without a control character;
// - every dial command the modem sees is the prefix, digits and suffix,
//   and the digits reach no emergency, service or premium-rate number.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bbsfiles/bad_numbers.h"
#include "bbsfiles/exit_info.h"
#include "bbsfiles/number_facts.h"
#include "bbsfiles/phone_directory.h"
#include "config/door_config.h"
#include "door/dial_rules.h"
#include "door/door_run.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/visit_scenario.h"
#include "platform/clock.h"
#include "platform/date_text.h"
#include "platform/tests/file_size_limit.h"
#include "sim/visit.h"
#include "util/text.h"
#include "util/version.h"

namespace {

using bbsfiles::ExitInfoRecord;
using bbsfiles::PhoneDirRecord;
using config::DoorConfig;

bool isDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// The longest a visit may take: every answer waited for ends within
// USERTIMEOUT (or the minute after which a frozen line is given up), and
// every dial within MODEMTIMEOUT and the hang-ups around it.
double longestVisit(const DoorConfig& config, std::size_t typedBytes) {
  const double perAnswer = config.userTimeout + 65;
  const double perDial = config.modemTimeout + config.waitTime + 8 + 65;
  return (typedBytes + 4) * perAnswer + (2 * config.maxAttempts + 1) * perDial + 120;
}

void checkLastLine(int errorLevel, const std::vector<std::string>& log) {
  struct LastLine {
    int errorLevel;
    const char* lastLine;
  };
  static const LastLine kEndings[] = {
      {0, "User Validated - "},
      {1, "ERROR: "},
      {2, "NO CONNECT - "},
      {2, "User NOT Validated - "},
      {3, "ERROR: SysopName missing in "},
      {4, "Phone Dupe - "},
      {5, "User Abort - "},
      {7, "Long Distance - "},
      {8, "Inactivity - "},
      {9, "Lost Carrier "},
      {10, "ERROR: Voice Connection - "},
      {11, "ERROR: Bad Number Detection"},
      {11, "Number Refused - "},
      {14, "Twitted User "},
  };
  bool known = false;
  for (const LastLine& ending : kEndings) {
    if (ending.errorLevel != errorLevel) continue;
    known = known || (!log.empty() && log.back().find(ending.lastLine) != std::string::npos);
  }
  fuzz::require(known, "the run ends with an ERRORLEVEL of the table, and the log tells it");
}

// How the run ended, and what it told the sysop.
struct Ending {
  int errorLevel;
  std::vector<std::string> reasons;
};

bool linesLost(const Ending& ending) {
  return std::any_of(ending.reasons.begin(), ending.reasons.end(), [](const std::string& reason) {
    return reason.find(" lost") != std::string::npos && reason.starts_with("LOGPATH ");
  });
}

// The ends that leave no log line: too many words on the command line,
// and a configuration file that is missing.
bool endsUnlogged(int errorLevel, const fuzz::VisitScenario& scenario) {
  return (errorLevel == 13 && scenario.commandTail == "ts.cfg two") ||
         (errorLevel == 1 && scenario.commandTail == "missing.cfg");
}

void checkEnding(const Ending& ending, const fuzz::VisitScenario& scenario,
                 const std::vector<std::string>& log) {
  if (endsUnlogged(ending.errorLevel, scenario)) {
    fuzz::require(log.empty(), "a run that ends before reading ts.cfg logs nothing");
    return;
  }
  // A log that cannot take a line loses it and says so.
  if (linesLost(ending)) return;
  checkLastLine(ending.errorLevel, log);
}

void checkLog(const std::string& log) {
  fuzz::require(log.empty() || log.ends_with("\r\n"), "the log ends with a whole line");
  for (std::size_t at = 0; at < log.size(); ++at) {
    const auto ch = static_cast<unsigned char>(log[at]);
    const bool lineEnd = (ch == '\r' && at + 1 < log.size() && log[at + 1] == '\n') ||
                         (ch == '\n' && at > 0 && log[at - 1] == '\r');
    fuzz::require(lineEnd || (ch >= 32 && ch != 127),
                  "a log line holds no CR, LF or other control character");
  }
}

// The log's lines, without the header block (empty lines, and rules and
// titles indented by five blanks).
std::vector<std::string> logEvents(const std::string& log) {
  std::vector<std::string> events;
  for (const std::string& line : platform::splitLines(log)) {
    if (!line.empty() && !line.starts_with("     %")) events.push_back(line);
  }
  return events;
}

// A dial command is a command line that starts with ATD, as the modem
// reads it. Dialogue that reached command mode (the line in flight when
// the caller hung up) is no command of the door's.
void checkDialCommands(const sim::SimModem& modem, const DoorConfig& config) {
  std::vector<std::string> stray = modem.strayCommands();
  for (const std::string& command : modem.commands()) {
    if (auto found = std::find(stray.begin(), stray.end(), command); found != stray.end()) {
      stray.erase(found);
      continue;
    }
    if (!util::upperCased(command).starts_with("ATD")) continue;
    fuzz::require(command.starts_with(config.dialPrefix) && command.ends_with(config.modemSuffix),
                  "a dial command is the dial prefix, the number and the suffix");
    const std::string number =
        command.substr(config.dialPrefix.size(),
                       command.size() - config.dialPrefix.size() - config.modemSuffix.size());
    fuzz::require(!number.empty() && std::all_of(number.begin(), number.end(), isDigit),
                  "a dial command dials digits only, at least one");
    const bbsfiles::NumberPlan plan = door::numberPlanOf(config);
    fuzz::require(
        door::dialReachesService(number, plan).empty() &&
            bbsfiles::numberType(number, plan.region) != bbsfiles::NumberType::premiumRate,
        "a dial command reaches no emergency, service or premium-rate number");
  }
}

ExitInfoRecord recordOf(const std::string& bytes, const bbsfiles::ExitInfoLayout& layout) {
  ExitInfoRecord record(layout);
  std::copy_n(bytes.begin(), layout.size, record.bytes().begin());
  return record;
}

ExitInfoRecord upgradedRecord(ExitInfoRecord record, const DoorConfig& config) {
  if (config.secLevelConfigured) {
    record.setSecurityLevel(static_cast<std::uint16_t>(config.secLevel));
    if (config.timeLimit != 0) record.setTimeLimit(static_cast<std::uint16_t>(config.timeLimit));
  }
  for (int set = 0; set < config::kFlagSets; ++set) {
    if (config.flagSetConfigured[set]) record.setFlagSet(set, config.newFlagBytes[set]);
  }
  return record;
}

ExitInfoRecord twitted(ExitInfoRecord record) {
  record.setSecurityLevel(0);
  return record;
}

// A data phone the caller typed under EDITPHONE 2 (as much of it as the
// area holds): the length byte within the area, the characters a number
// may be typed with, blanks after them.
bool typedDataPhone(const ExitInfoRecord& record) {
  const bbsfiles::ExitInfoLayout& layout = record.layout();
  const std::uint8_t length = record.bytes()[layout.dataPhone];
  if (length == 0 || length > layout.phoneWidth) return false;
  const std::string area(record.bytes().begin() + layout.dataPhone + 1,
                         record.bytes().begin() + layout.dataPhone + 1 + layout.phoneWidth);
  return area.find_first_not_of("0123456789 -()") >= length &&
         area.find_first_not_of(' ', length) == std::string::npos;
}

struct RecordOutcome {
  bool upgraded;  // the upgrade can be told from the record as it was
  bool visible;
};

// EXITINFO.BBS after the run is the record as the BBS left it, upgraded,
// twitted, or both, with the data phone the caller typed under EDITPHONE
// 2; its size never changes.
RecordOutcome checkExitInfo(const std::string& before, const std::string& after,
                            const DoorConfig& config) {
  fuzz::require(after.size() == before.size(), "EXITINFO.BBS keeps its size");
  const bbsfiles::ExitInfoLayout* layout = bbsfiles::layoutForSize(before.size());
  if (!layout) {
    fuzz::require(after == before, "a record too short is never written");
    return {false, false};
  }
  fuzz::require(after.substr(layout->size) == before.substr(layout->size),
                "the bytes after the record stay as they were");
  ExitInfoRecord was = recordOf(before, *layout);
  const ExitInfoRecord now = recordOf(after, *layout);
  if (config.replaceDataPhone && typedDataPhone(now)) {
    std::copy_n(now.bytes().begin() + layout->dataPhone, 1 + layout->phoneWidth,
                was.bytes().begin() + layout->dataPhone);
  }
  const ExitInfoRecord upgraded = upgradedRecord(was, config);
  fuzz::require(now == was || now == upgraded || now == twitted(was) || now == twitted(upgraded),
                "EXITINFO.BBS changes only where the door writes, to what it writes");
  const bool visible = !(upgraded == was) && !(twitted(upgraded) == twitted(was));
  return {visible && (now == upgraded || now == twitted(upgraded)), visible};
}

// The directory after the run is the one before, or that with the
// caller's record at the place its length gives.
bool checkDirectory(const std::string& before, const std::string& after,
                    const std::string& exitInfo) {
  fuzz::require(after.size() % PhoneDirRecord::kSize == 0,
                "the phone directory holds whole records");
  if (after == before) return false;
  fuzz::require(after.size() == before.size() + PhoneDirRecord::kSize && after.starts_with(before),
                "a record is added after the ones stored, which stay as they were");
  const std::string added = after.substr(before.size());
  const std::string number = added.substr(0, PhoneDirRecord::kNumberWidth);
  const std::size_t digits = number.find_first_not_of("0123456789");
  fuzz::require(digits > 0 && (digits == std::string::npos ||
                               number.find_first_not_of(' ', digits) == std::string::npos),
                "a stored number is digits only, blank-filled");
  const bbsfiles::ExitInfoLayout* layout = bbsfiles::layoutForSize(exitInfo.size());
  fuzz::require(layout != nullptr && added.substr(12, 36) == exitInfo.substr(layout->userName, 36),
                "the record holds the caller's name field");
  return true;
}

// The directory the door's record is added to: the one the visit began
// with, converted when dirscrub ran meanwhile (which leaves the door's
// digits-only record as it is, whenever it ran).
std::string directoryBefore(const fuzz::VisitScenario& scenario,
                            const fuzz::DirectoryChange& change) {
  const bool converted = change.happened && scenario.fault == fuzz::FileFault::DirectoryConverted;
  return converted ? fuzz::convertedDirectory(scenario.directory) : scenario.directory;
}

// The directory after the run without the record another node stored
// meanwhile, which comes after the records the visit began with, before or
// after the door's own.
std::string directoryAfter(const fuzz::VisitScenario& scenario, const fuzz::DirectoryChange& change,
                           std::string after) {
  if (!change.happened || scenario.fault != fuzz::FileFault::StoredMeanwhile) return after;
  for (std::size_t at = scenario.directory.size(); at + PhoneDirRecord::kSize <= after.size();
       at += PhoneDirRecord::kSize) {
    if (after.compare(at, PhoneDirRecord::kSize, scenario.storedMeanwhile) == 0) {
      return after.erase(at, PhoneDirRecord::kSize);
    }
  }
  fuzz::require(false, "the record another node stored stays");
  return after;
}

// A text as a line of the report: control characters and bytes above
// 126 as \xHH, each CR LF kept as a line break.
std::string shown(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto ch = static_cast<unsigned char>(text[at]);
    if (ch == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      out += "\\r\\n\n  ";
      ++at;
    } else if (ch < 32 || ch > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", ch);
      out += hex;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

// What a finding shows of the visit: the set-up, the caller's script,
// and what came of it.
void reportVisit(const fuzz::VisitScenario& scenario, const sim::Visit& visit, int errorLevel) {
  std::fprintf(stderr, "ERRORLEVEL %d, the run ended at %s (virtual time)\nts.cfg:\n", errorLevel,
               platform::timeOfDay(visit.world.clock.now()).c_str());
  for (const std::string& line : scenario.config)
    std::fprintf(stderr, "  %s\n", shown(line).c_str());
  for (const sim::CallerStep& step : scenario.callerSteps) {
    std::fprintf(stderr, "caller: on \"%s\" %s \"%s\"\n", shown(step.expect).c_str(),
                 step.dropCarrier   ? "hangs up"
                 : step.stopReading ? "freezes the line"
                                    : "types",
                 shown(step.type).c_str());
  }
  for (const std::string& command : visit.world.modem.commands()) {
    std::fprintf(stderr, "modem command: %s\n", shown(command).c_str());
  }
  std::fprintf(stderr, "the caller saw:\n  %s\nthe log:\n  %s\n",
               shown(visit.world.modem.transcript()).c_str(),
               shown(visit.readFile("tessaly.log")).c_str());
}

// The bad-number file is only ever added to: its title when the check
// creates it, and after a voice answer the number locked out, digits only,
// as an entry of its own.
void checkBadNumbers(const std::string& before, const std::string& after, int errorLevel) {
  const std::string title = bbsfiles::badNumberTitle(util::kVersionText) + "\r\n";
  const std::string kept = before.empty() && after.starts_with(title) ? title : before;
  fuzz::require(after.starts_with(kept), "the bad-number file keeps what it held");
  std::string added = after.substr(kept.size());
  if (added.starts_with("\r\n") || added.starts_with("\n")) added.erase(0, added.find('\n') + 1);
  if (added.empty()) return;
  fuzz::require(errorLevel == 10, "a number is locked out only after a voice answer");
  fuzz::require(added.ends_with("\r\n") && added.size() > 2 &&
                    std::all_of(added.begin(), added.end() - 2, isDigit),
                "the number locked out is one entry of digits");
}

// Runs the door in the visit's world, on a full disk when the scenario
// says so; the settings it read come back in config.
Ending runDoor(sim::Visit& visit, const fuzz::VisitScenario& scenario, DoorConfig& config) {
  door::DoorRun door(visit.world.platform());
  std::optional<platform::testing::FileSizeLimit> full;
  if (scenario.fault == fuzz::FileFault::DiskFull) full.emplace(scenario.sizeLimit);
  const int errorLevel = door.run(scenario.commandTail);
  full.reset();
  config = door.config();
  return {errorLevel, door.reasons()};
}

// The report holds references to this input's visit; it goes with it.
struct ReportEnds {
  ~ReportEnds() { fuzz::setFindingReport(nullptr); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const fuzz::VisitScenario scenario = fuzz::takeVisitScenario(in);
  sim::Visit visit;
  fuzz::DirectoryChange change;
  fuzz::setUp(scenario, visit, change);

  DoorConfig config;
  const double start = visit.world.clock.seconds();
  const Ending ending = runDoor(visit, scenario, config);
  const int errorLevel = ending.errorLevel;
  fuzz::setFindingReport([&] { reportVisit(scenario, visit, errorLevel); });
  const ReportEnds reportEnds;
  const std::string log = visit.readFile("tessaly.log");
  checkEnding(ending, scenario, logEvents(log));
  fuzz::require(visit.world.clock.seconds() - start <= longestVisit(config, scenario.typedBytes),
                "the visit ends within the time its waits allow");
  checkLog(log);
  checkDialCommands(visit.world.modem, config);

  if (scenario.fault == fuzz::FileFault::ExitInfoMissing) {
    fuzz::require(!visit.exists("exitinfo.bbs") && errorLevel != 0,
                  "without EXITINFO.BBS nobody is verified and nothing makes one");
    return 0;
  }
  const RecordOutcome record =
      checkExitInfo(scenario.exitInfo, visit.readFile("exitinfo.bbs"), config);
  const bool stored = checkDirectory(directoryBefore(scenario, change),
                                     directoryAfter(scenario, change, visit.readFile("phone.dir")),
                                     scenario.exitInfo);
  checkBadNumbers(scenario.badNumbers, visit.readFile("bad.num"), errorLevel);
  if (errorLevel == 14) return 0;  // the sysop's twit may come after the store
  fuzz::require(!stored || errorLevel == 0 || errorLevel == 8 || errorLevel == 9,
                "a number is stored only for a verified caller");
  fuzz::require(!stored || !scenario.localCaller, "a local caller is never stored");
  const bool storing = config.phoneDirConfigured && !scenario.localCaller;
  if (record.visible && storing) {
    fuzz::require(record.upgraded == stored, "an upgraded caller is stored, a stored one upgraded");
  }
  if (errorLevel == 0) {
    fuzz::require(record.upgraded || !record.visible, "a verified caller is upgraded");
    fuzz::require(stored || !storing, "a verified caller's number is stored");
  }
  return 0;
}
