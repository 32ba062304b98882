// The table runner of the number-path visits: one way of giving the door
// a number per row, run as a whole visit against a phone directory and a
// bad-number file, with what is refused, dialled, stored and written back
// as the data phone.
#pragma once

#include <algorithm>

#include "bbsfiles/bad_numbers.h"
#include "bbsfiles/phone_directory.h"
#include "door/tests/visit_fixture.h"
#include "term/caller_io.h"
#include "util/version.h"

namespace number_path {

using namespace visit_fixture;

inline const CallerStep kAbort{"Option: <1,A,E>: ", "a\r"};

// One way of giving the door a number, and what must come of it.
struct Row {
  std::string entry;
  bool listed;          // the caller record's data phone, else typed at "E"
  std::string refusal;  // the text that refuses it at once, or empty
  int errorLevel;
  std::string dialled;    // the digits dialled, or what the log names for a refusal
  std::string stored;     // the new directory record's number field, or empty
  std::string dataPhone;  // the caller record's data phone afterwards, or empty: unchanged
  // In North America the answer to the long-distance question, or 0 for a
  // number the door dials without asking.
  char answer = 'N';
};

// The files and settings a table of rows runs against.
struct Node {
  std::vector<std::string> settings;
  std::vector<std::string> directory;  // number fields of another account's records
  std::string badNumbers;
  bool plan = false;         // a dial plan: no AREACODE 555, no long-distance question
  bool ownAreaCode = false;  // North America with area codes of its own, no AREACODE 555
};

inline std::string directoryOf(const std::vector<std::string>& numbers) {
  std::string file;
  for (const std::string& number : numbers) {
    const auto record = bbsfiles::PhoneDirRecord::prepare(number, sim::makeCallerRecord({}), "x");
    file += std::string(record.bytes().begin(), record.bytes().end());
  }
  return file;
}

inline bool asks(const Row& row, const Node& node) {
  return !node.plan && row.answer != 0;
}

inline std::vector<CallerStep> scriptFor(const Row& row, const Node& node) {
  std::vector<CallerStep> script;
  if (row.listed) {
    script.push_back(kPickFirst);
  } else {
    // An entry that fills the line ends it without Enter.
    const bool fills =
        row.entry.size() >= (node.plan ? term::CallerIo::kMaxPlanNumber : term::CallerIo::kMaxLine);
    script = {{"Option: <1,A,E>: ", "e\r"},
              {"Enter New Phone Number: ", row.entry + (fills ? "" : "\r")},
              {"Is this correct? ", "y\r"}};
  }
  if (!row.refusal.empty()) {
    script.push_back({row.refusal, ""});
    // Out of the dialogue with an empty entry, then out of the menu.
    if (!row.listed) {
      script.push_back({"Enter New Phone Number: ", "\r"});
      script.push_back({"Is this correct? ", "y\r"});
    }
    script.push_back(kAbort);
    return script;
  }
  if (asks(row, node)) script.push_back({"? <Y/N>", std::string(1, row.answer) + "\r"});
  script.push_back(kReady);
  script.push_back(kPassword);
  return script;
}

inline std::string firstDial(const sim::Visit& visit) {
  for (const std::string& command : visit.world.modem.commands()) {
    if (command.rfind("ATDT", 0) == 0) return command.substr(4);
  }
  return "";
}

// The number the log names, for a run that ended before a dial.
inline std::string loggedNumber(const sim::Visit& visit) {
  for (const std::string& entry : visit.logEntries()) {
    const std::size_t at = entry.rfind(" at ");
    if (at != std::string::npos) return entry.substr(at + 4);
  }
  return "";
}

inline void runRows(const Node& node, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE((row.listed ? "listed '" : "typed '") + row.entry + "'");
    sim::Visit visit;
    std::vector<std::string> lines = kBaseConfig;
    if (node.plan || node.ownAreaCode) std::erase(lines, "AREACODE 555");
    lines.insert(lines.end(), node.settings.begin(), node.settings.end());
    visit.writeConfig(lines);
    sim::CallerFields caller;
    if (row.listed) caller.dataPhone = row.entry;
    visit.writeCaller(caller);
    visit.writeFile("valid.txt", "Welcome aboard!\r\n");
    visit.writeFile("ld.txt", "No long distance.\r\n");
    const std::string directory = directoryOf(node.directory);
    visit.writeFile("phone.dir", directory);
    visit.writeFile("bad.num", node.badNumbers);
    visit.world.modem.setCallerScript(scriptFor(row, node));
    visit.world.modem.setDialOutcomes({DialOutcome::Connect});

    EXPECT_EQ(visit.run(), row.errorLevel);
    // Under a plan the number tells long distance; the caller is not asked.
    // A duplicate or bad number is found before the question, or after it
    // as the line the answer dials.
    const bool asked =
        visit.world.modem.transcript().find("Will I need to dial a 1-") != std::string::npos;
    if (!asks(row, node) || !row.refusal.empty()) {
      EXPECT_FALSE(asked);
    } else if (row.errorLevel != 4 && row.errorLevel != 11) {
      EXPECT_TRUE(asked);
    }
    const std::string dialled = firstDial(visit);
    EXPECT_EQ(dialled.empty() ? loggedNumber(visit) : dialled, row.dialled);
    const std::string after = visit.readFile("phone.dir");
    EXPECT_EQ(after.size() > directory.size() ? after.substr(directory.size(), 12) : "",
              row.stored);
    bbsfiles::ExitInfoRecord record;
    platform::File file;
    ASSERT_TRUE(file.open(visit.dir() + "/exitinfo.bbs", platform::File::Mode::Read));
    ASSERT_TRUE(bbsfiles::readExitInfo(file, record));
    EXPECT_EQ(record.dataPhone(), row.dataPhone.empty() ? caller.dataPhone : row.dataPhone);
  }
}

inline const std::string kTitle = bbsfiles::badNumberTitle(util::kVersionText) + "\r\n";

}  // namespace number_path
