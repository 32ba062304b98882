// The fuzz input taken apart into a visit: settings, files and scripts.
#include "fuzz/visit_scenario.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>

#include "bbsfiles/exit_info.h"
#include "bbsfiles/phone_directory.h"
#include "bbsfiles/phone_numbers.h"
#include "platform/keyboard.h"

namespace fuzz {
namespace {

constexpr std::uint8_t kIac = 255;

// The texts a caller's step may wait for, the prompts of the door first.
constexpr std::array<const char*, 14> kPrompts = {
    "",
    "Option: ",
    "Enter New Phone Number: ",
    "Is this correct? ",
    "? <Y/N>",
    "Press <ENTER>.",
    "password carefully: ",
    "Hit Any Key...",
    "Returning you to Tessaly - Hit <ENTER> to continue!",
    "Here's ",
    "Click!",
    "Tessaly - Automatic Validation System",
    "Welcome aboard!",
    "Tessaly ",
};

// The texts on the local screen a sysop's hot key may wait for.
constexpr std::array<const char*, 8> kScreens = {
    "Select a Phone Number or Option: ",
    "Enter New Phone Number: ",
    "? <Y/N>",
    "Press <ENTER>.",
    "Calling ",
    "password carefully: ",
    "Hit Any Key...",
    "Validation Successful",
};

// Indexed with two bits of a switch byte, so it must keep exactly four entries; kSuffixes and
// kCommandTails are bound in the same way.
constexpr std::array<std::uint16_t, 4> kSpeeds = {2400, 1200, 9600, 19200};
constexpr std::array<const char*, 4> kSuffixes = {"", "W", ";", ","};
// Three entries suffice because the loop in takeConfig runs at most s.c & 3 times, which is 3.
constexpr std::array<const char*, 3> kAreaCodes = {"555", "217", "309"};

struct Switches {
  std::uint8_t a, b, c, d;
};

bool bit(std::uint8_t byte, int number) {
  return (byte >> number) & 1;
}

// Takes a length byte, then that many bytes. The remainder keeps the length within 0 to most: with
// most 20, a byte of 41 gives 20 and a byte of 21 gives 0.
std::string sized(Input& in, std::size_t most) {
  return in.take(in.byte() % (most + 1));
}

// A CR or LF inside a value would break its configuration line in two, so both are dropped.
std::string withoutLineEnds(std::string text) {
  std::erase(text, '\r');
  std::erase(text, '\n');
  return text;
}

// One character per bit, bit 0 first; a bit present in both bytes counts as set. With set 0x05 and
// cleared 0x06 the result is "X-XNNNNN".
std::string flagPattern(std::uint8_t set, std::uint8_t cleared) {
  std::string pattern;
  for (int bit = 0; bit < 8; ++bit) {
    if ((set >> bit) & 1) {
      pattern += 'X';
    } else {
      pattern += ((cleared >> bit) & 1) ? '-' : 'N';
    }
  }
  return pattern;
}

// Numeric values are read from the input whether or not their switch is on, so flipping a switch
// changes one setting without shifting the meaning of the bytes after it. Some lines are later
// looked up by their exact text in takeFileFault, so a change of wording here must be made there
// too.
std::vector<std::string> takeConfig(Input& in, const Switches& s) {
  std::vector<std::string> lines = {
      "SYSOPNAME Sam Sysop",    "SYSNAME1 The Board",
      "SYSNAME2 Somewhere BBS", "LOGPATH tessaly.log",
      "DIALPREFIX ATDT",        "MODEMINIT AT&C1|",
      "OFFHOOK ATH1|",          "ONHOOK ATH0|",
      "VALIDGOODBYE valid.txt", "INVALIDGOODBYE invalid.txt",
      "LDGOODBYE ld.txt",       "YOURCITYST Springfield",
  };
  const auto add = [&](bool given, const std::string& line) {
    if (given) lines.push_back(line);
  };
  add(bit(s.a, 1), "HITANYKEY YES");
  add(bit(s.a, 2), "DISPLAY DIRECT");
  add(bit(s.a, 4), "LOGSTYLE FD");
  add(bit(s.a, 5), "YOURCODELD NOSTRIP");
  add(bit(s.a, 6), "LONGDISTANCE NOLDCALL");
  add(bit(s.a, 7), "SLOWMODEM OFF");
  const int editPhone = s.b & 3;
  // The value 3 stands for no EDITPHONE line at all.
  add(editPhone < 3, "EDITPHONE " + std::to_string(editPhone));
  add(bit(s.b, 4), "USERDIR phone.dir");
  add(bit(s.b, 5), "BADNUMBER bad.num");
  for (int i = 0; i < (s.c & 3); ++i) lines.push_back(std::string("AREACODE ") + kAreaCodes[i]);
  lines.push_back(bit(s.c, 2) ? "MODEMRESET ATZ|" : "MODEMRESET NOATZ");
  lines.push_back(std::string("MODEMSUFFIX ") + kSuffixes[(s.c >> 3) & 3]);
  lines.push_back("USERTIMEOUT " + std::to_string(in.byte() % 21));
  lines.push_back("MODEMTIMEOUT " + std::to_string(in.byte() % 21));
  // One byte serves both settings: 43 gives WAITTIME 3 from its low two bits, and MAXATTEMPTS 0,
  // since 43 >> 2 is 10 and 10 % 5 is 0.
  const std::uint8_t counts = in.byte();
  lines.push_back("WAITTIME " + std::to_string(counts & 3));
  lines.push_back("MAXATTEMPTS " + std::to_string((counts >> 2) % 5));
  const int secLevel = in.word() % 32768, timeLimit = in.word() % 32768;
  add(bit(s.a, 3), "SECLEVEL " + std::to_string(secLevel));
  add(bit(s.b, 7), "TIMELIMIT " + std::to_string(timeLimit));
  const int ldStart = in.word() % 2400, ldStop = in.word() % 2400;
  add(bit(s.b, 6), "LDSTART " + std::to_string(ldStart));
  add(bit(s.b, 6), "LDSTOP " + std::to_string(ldStop));
  for (const char* keyword : {"AFLAG ", "BFLAG ", "CFLAG ", "DFLAG "}) {
    const std::uint8_t set = in.byte(), cleared = in.byte();
    // Both bytes are consumed even when they are zero and the line is left out.
    add(set != 0 || cleared != 0, keyword + flagPattern(set, cleared));
  }
  return lines;
}

// Runs apart from takeConfig because the literal only becomes known once the caller's record has
// been read from the input.
void addQuickPhones(std::vector<std::string>& lines, const Switches& s,
                    const std::string& literal) {
  switch ((s.b >> 2) & 3) {
    case 0:
      lines.push_back("QUICKPHONE DATAPHONE");
      break;
    case 1:
      lines.push_back("QUICKPHONE HOMEPHONE");
      break;
    case 2:
      lines.push_back("QUICKPHONE HOMEPHONE");
      lines.push_back("QUICKPHONE DATAPHONE");
      break;
    default:
      lines.push_back("QUICKPHONE DATAPHONE");
      lines.push_back("QUICKPHONE " + withoutLineEnds(literal));
  }
}

std::vector<sim::DialOutcome> takeDials(Input& in) {
  std::vector<sim::DialOutcome> dials(in.byte() % 8);
  for (sim::DialOutcome& dial : dials) dial = static_cast<sim::DialOutcome>(in.byte() % 8);
  return dials;
}

struct CallerRecord {
  std::string bytes;
  std::string password;  // as stored, which the caller may type
  std::string quickLiteral;
  std::string dataPhone;  // as stored
};

// EXITINFO.BBS as the BBS left it, with the caller's fields from the
// input and every other byte the BBS's own.
CallerRecord takeCallerRecord(Input& in, const Switches& s) {
  // Read first, as the input's layout demands, though it is applied only after the record has been
  // built.
  const std::uint8_t tail = in.byte();
  const std::uint16_t securityLevel = in.word();
  sim::CallerFields fields;
  fields.layout = bit(s.a, 0) ? &bbsfiles::kRemoteAccess2 : &bbsfiles::kRemoteAccess1;
  // Speed 0 marks the local caller, by the same bit that sets localCaller. Otherwise the top two
  // bits choose: 0x80 in s.c gives index 2, which is 9600.
  fields.baudRate = bit(s.d, 3) ? 0 : kSpeeds[s.c >> 6];
  fields.userName = sized(in, 40);
  fields.password = sized(in, 20);
  fields.dataPhone = sized(in, 20);
  fields.homePhone = sized(in, 20);
  // The literal follows the home phone in the input; it goes into the configuration and not into
  // the record.
  CallerRecord caller{{}, {}, sized(in, 20), {}};
  bbsfiles::ExitInfoRecord record = sim::makeCallerRecord(fields);
  record.setSecurityLevel(securityLevel);
  // Read back from the record rather than copied from the input, so that a scripted caller types
  // what the record really holds.
  caller.password = record.password();
  caller.dataPhone = record.dataPhone();
  caller.bytes.assign(record.bytes().begin(), record.bytes().end());
  // One byte below the minimum size makes the file too short in either layout. Extra bytes go only
  // after a 1.x record, 0 to 63 of them: a tail of 70 adds 6.
  if (tail == 255) {
    caller.bytes.resize(bbsfiles::ExitInfoRecord::kMinSize - 1);
  } else if (!record.remoteAccess2()) {
    caller.bytes += std::string(tail % 64, '\xEE');
  }
  return caller;
}

std::string takeDirectory(Input& in) {
  std::string directory;
  const bbsfiles::ExitInfoRecord other = sim::makeCallerRecord({});
  for (int records = in.byte() % 5; records > 0; --records) {
    // Each record starts out as a properly prepared one, and then the raw input bytes overwrite
    // the number field at its start, so only that field is arbitrary.
    bbsfiles::PhoneDirRecord record = bbsfiles::PhoneDirRecord::prepare("", other, "01-01-26");
    const std::string field = in.take(bbsfiles::PhoneDirRecord::kNumberWidth);
    std::copy(field.begin(), field.end(), record.bytes().begin());
    directory.append(record.bytes().begin(), record.bytes().end());
  }
  return directory;
}

// The fault's details, and the settings it changes.
void takeFileFault(Input& in, const Switches& s, const CallerRecord& caller,
                   VisitScenario& scenario) {
  // Three bits reach all eight enumerators by position, 5 being DiskFull. Reordering FileFault
  // would change what existing inputs mean.
  scenario.fault = static_cast<FileFault>(s.d & 7);
  scenario.sizeLimit = in.word() % 2048;
  scenario.changeScreen = kScreens[in.byte() % kScreens.size()];
  // Taken even when the caller's own data phone is used instead, which keeps the later bytes in
  // place.
  const std::string field = in.take(bbsfiles::PhoneDirRecord::kNumberWidth);
  bbsfiles::PhoneDirRecord record =
      bbsfiles::PhoneDirRecord::prepare(bit(s.d, 7) ? bbsfiles::digitsOf(caller.dataPhone) : field,
                                        sim::makeCallerRecord({}), "12-20-26");
  scenario.storedMeanwhile.assign(record.bytes().begin(), record.bytes().end());
  // Compares whole lines, so it does nothing when the line is absent: without the USERDIR switch,
  // UserDirUnopenable leaves the configuration as it was.
  const auto replace = [&](const std::string& line, const std::string& by) {
    std::replace(scenario.config.begin(), scenario.config.end(), line, by);
  };
  if (scenario.fault == FileFault::UserDirUnopenable) {
    replace("USERDIR phone.dir", "USERDIR nodir/phone.dir");
  } else if (scenario.fault == FileFault::LogUnwritable) {
    replace("LOGPATH tessaly.log", "LOGPATH nodir/tessaly.log");
  } else if (scenario.fault == FileFault::BadNumberUnopenable) {
    scenario.badNumbers.clear();
  }
  if (bit(s.d, 6)) std::erase(scenario.config, "SYSOPNAME Sam Sysop");
}

// A full disk tears a record written in place, which no write can undo;
// with room for less than the caller record it is never written.
void keepCallerRecordUnwritten(VisitScenario& scenario) {
  std::erase_if(scenario.config, [](const std::string& line) {
    return line.starts_with("SECLEVEL ") || line.starts_with("TIMELIMIT ") ||
           (line.size() > 6 && line.substr(1, 5) == "FLAG ");
  });
  std::erase_if(scenario.sysopSteps, [](const sim::SysopStep& step) {
    return std::find(step.keys.begin(), step.keys.end(), platform::keys::kF10) != step.keys.end();
  });
}

constexpr std::array<const char*, 4> kCommandTails = {"", "TS.CFG", "ts.cfg two", "missing.cfg"};

std::vector<sim::SysopStep> takeSysop(Input& in) {
  using namespace platform::keys;
  // Rarely, since a sysop waiting for a text reads the whole screen each
  // time the door waits, which costs more than the rest of the visit.
  const std::uint8_t key = in.byte() % 16;
  // Consumed before the key is looked at, so a visit without a hot key uses up two bytes as well.
  const char* screen = kScreens[in.byte() % kScreens.size()];
  switch (key) {
    case 1:  // a chat the sysop ends
      return {{screen, {kF1}}, {"Press <ESC> to exit chat mode!", {'h', 'i', kEnter, kEscape}}};
    case 2:
      return {{screen, {kF2}}};
    case 3:
      return {{screen, {kF10}}};
    default:
      return {};
  }
}

// Telnet commands made of the bytes: option negotiations, a
// subnegotiation, and an escaped 255.
std::string iacSequences(const std::string& bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto code = static_cast<std::uint8_t>(ch);
    const char command = static_cast<char>(251 + code % 4);  // WILL, WONT, DO, DONT
    out += {static_cast<char>(kIac), command, ch};
    if (code % 5 == 0)
      out += {static_cast<char>(kIac), '\xFA', ch, static_cast<char>(kIac), '\xF0'};
    if (code % 7 == 0) out += {static_cast<char>(kIac), static_cast<char>(kIac)};
  }
  return out;
}

// Changes A to Z only, so bytes above 127 in a password stay as they are whatever the locale.
std::string lowerCased(std::string text) {
  for (char& ch : text) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return text;
}

sim::CallerStep takeCallerStep(Input& in, const std::string& password) {
  // The prompt byte comes before the kind byte. Kinds 4 and 5 leave the typed text empty, and kind
  // 0 is the one that types input bytes without a closing Enter.
  sim::CallerStep step{kPrompts[in.byte() % kPrompts.size()], ""};
  switch (in.byte() % 8) {
    case 0:
      step.type = sized(in, 23);
      break;
    case 1:
      step.type = sized(in, 23) + "\r";
      break;
    case 2:
      step.type = password + "\r";
      break;
    case 3:
      step.type = iacSequences(sized(in, 23)) + "\r";
      break;
    case 4:
      step.dropCarrier = true;
      break;
    case 5:
      step.stopReading = true;
      break;
    case 6:
      step.type = lowerCased(password) + "\r";
      break;
    default:
      step.type = iacSequences(sized(in, 7)) + sized(in, 23) + "\r";
  }
  return step;
}

}  // namespace

VisitScenario takeVisitScenario(Input& in) {
  // Braces guarantee evaluation from left to right, so the four bytes land in a, b, c and d in
  // input order.
  Switches s{in.byte(), in.byte(), in.byte(), in.byte()};
  VisitScenario scenario;
  scenario.goodbyeFiles = !bit(s.c, 5);
  scenario.localCaller = bit(s.d, 3);
  scenario.commandTail = kCommandTails[(s.d >> 4) & 3];
  scenario.config = takeConfig(in, s);
  scenario.dials = takeDials(in);
  const CallerRecord caller = takeCallerRecord(in, s);
  scenario.exitInfo = caller.bytes;
  addQuickPhones(scenario.config, s, caller.quickLiteral);
  scenario.directory = takeDirectory(in);
  // Must follow takeConfig and addQuickPhones, since it edits the finished lines, and
  // takeCallerRecord, whose stored data phone it may use.
  takeFileFault(in, s, caller, scenario);
  // With that fault the bytes stay unread and the sysop's part begins here instead; bad.num then
  // becomes a folder in setUp.
  if (scenario.fault != FileFault::BadNumberUnopenable) scenario.badNumbers = sized(in, 255);
  scenario.sysopSteps = takeSysop(in);
  // Decided last, when the record's true size, the settings and the sysop's steps are all known.
  if (scenario.fault == FileFault::DiskFull && scenario.sizeLimit < scenario.exitInfo.size()) {
    keepCallerRecordUnwritten(scenario);
  }
  constexpr std::size_t kMostSteps = 40;
  // Every step consumes at least two bytes, and the cap bounds the length of a visit however long
  // the input is.
  while (!in.empty() && scenario.callerSteps.size() < kMostSteps) {
    scenario.callerSteps.push_back(takeCallerStep(in, caller.password));
    scenario.typedBytes += scenario.callerSteps.back().type.size();
  }
  return scenario;
}

namespace {

// What dirscrub does: the converted copy put in the directory's place.
void convertDirectory(sim::Visit& visit, DirectoryChange& change) {
  // Returning here leaves change.happened false, which tells that no conversion took place.
  if (!visit.exists("phone.dir")) return;
  visit.writeFile("phone.dir.new", convertedDirectory(visit.readFile("phone.dir")));
  std::filesystem::rename(visit.dir() + "/phone.dir.new", visit.dir() + "/phone.dir");
  change.happened = true;
}

// The change of the directory at its screen text, and, for a local caller,
// the answers typed at the local keyboard ahead of the questions (the
// keyboard given up meanwhile, so that the answers that run out end the
// visit as an inactive one).
std::vector<sim::SysopStep> sysopSteps(const VisitScenario& scenario, sim::Visit& visit,
                                       DirectoryChange& change) {
  std::vector<sim::SysopStep> steps;
  if (scenario.fault == FileFault::DirectoryConverted) {
    steps.push_back({scenario.changeScreen, {}, [&] { convertDirectory(visit, change); }});
  } else if (scenario.fault == FileFault::StoredMeanwhile) {
    steps.push_back({scenario.changeScreen, {}, [&, record = scenario.storedMeanwhile] {
                       // Reads the directory at that moment and writes it back with the record at
                       // the end, so records added earlier in the visit are kept.
                       visit.writeFile("phone.dir", visit.readFile("phone.dir") + record);
                       change.happened = true;
                     }});
  }
  if (!scenario.localCaller) {
    steps.insert(steps.end(), scenario.sysopSteps.begin(), scenario.sysopSteps.end());
    return steps;
  }
  sim::SysopStep typing{"", {}, [&] { visit.world.keyboard.setAttached(false); }};
  // The sysop's keys go ahead of the caller's, and the screen texts they would have waited for are
  // dropped. From the caller's steps only the typed bytes are used.
  for (const sim::SysopStep& step : scenario.sysopSteps) {
    typing.keys.insert(typing.keys.end(), step.keys.begin(), step.keys.end());
  }
  for (const sim::CallerStep& step : scenario.callerSteps) {
    for (char ch : step.type)
      typing.keys.push_back(platform::keys::ofChar(static_cast<std::uint8_t>(ch)));
  }
  // Put at the front, before a directory change, so the keys are there from the start.
  steps.insert(steps.begin(), typing);
  return steps;
}

}  // namespace

std::string convertedDirectory(std::string directory) {
  // The bound admits whole records only: with two and a half records the loop runs twice and the
  // last half stays untouched.
  for (std::size_t at = 0; at + bbsfiles::PhoneDirRecord::kSize <= directory.size();
       at += bbsfiles::PhoneDirRecord::kSize) {
    bbsfiles::stripNumberField(reinterpret_cast<std::uint8_t*>(directory.data() + at));
  }
  return directory;
}

void setUp(const VisitScenario& scenario, sim::Visit& visit, DirectoryChange& change) {
  visit.writeConfig(scenario.config);
  if (scenario.fault != FileFault::ExitInfoMissing) {
    visit.writeFile("exitinfo.bbs", scenario.exitInfo);
  }
  // An empty directory means no file at all, rather than a file of length zero; the same goes for
  // the bad numbers.
  if (!scenario.directory.empty()) visit.writeFile("phone.dir", scenario.directory);
  if (!scenario.badNumbers.empty()) visit.writeFile("bad.num", scenario.badNumbers);
  if (scenario.fault == FileFault::BadNumberUnopenable) {
    std::filesystem::create_directory(visit.dir() + "/bad.num");
  }
  if (scenario.goodbyeFiles) {
    visit.writeFile("valid.txt", "Welcome aboard!\r\n");
    visit.writeFile("invalid.txt", "Sorry.\r\n");
    visit.writeFile("ld.txt", "No long distance.\r\n");
  }
  // A local caller's answers reach the door as keys through sysopSteps, so the modem gets no
  // script for them.
  if (!scenario.localCaller) visit.world.modem.setCallerScript(scenario.callerSteps);
  visit.world.modem.setDialOutcomes(scenario.dials);
  visit.world.setSysopScript(sysopSteps(scenario, visit, change));
}

}  // namespace fuzz
