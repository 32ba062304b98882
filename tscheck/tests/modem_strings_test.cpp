// The modem strings read as a Hayes modem executes them, and what tscheck
// says of the settings they leave the modem at.
#include "tscheck/modem_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tscheck/config_check.h"

namespace tscheck {
namespace {

struct Row {
  std::string commands;  // as written in ts.cfg: "|" is a CR
  ModemSettings settings;
};

ModemSettings executed(std::string commands) {
  for (char& ch : commands) {
    if (ch == '|') ch = '\r';
  }
  ModemSettings settings;
  applyModemCommands(commands, settings);
  return settings;
}

TEST(ModemCommands, ReadAsAModemExecutesThem) {
  const std::vector<Row> rows = {
      {"AT&C1&D2S0=0|", {1, 2, 0}},
      {"at &c1 &d2 s0=0|", {1, 2, 0}},
      {"AT&C&D|", {0, 0, {}}},
      {"ATS0=2|", {{}, {}, 2}},
      {"ATS0=1S0=0|", {{}, {}, 0}},
      {"ATS10=20S7=60|", {}},
      {"ATS0?|", {}},
      {"AT&C1|AT&D0|ATS0=0|", {1, 0, 0}},
      {"AT&C0|AT&C1|", {1, {}, {}}},
      {"ATE0V1X4&C1&D2\\N3%C1S0=0|", {1, 2, 0}},
      {"AT+MS=V34;&C1|", {1, {}, {}}},
      {"ATDT5551212;&C1|", {1, {}, {}}},
      {"AT&C1&D2S0=0", {}},          // no CR yet: not executed
      {"&C1&D2S0=0|", {}},           // no AT: no command
      {"XX AT&C1|", {1, {}, {}}},    // the command starts at the AT
      {"AT&C1&D2Z|", {}},            // Z takes the stored profile
      {"AT&F&C1|", {1, {}, {}}},     // &F the factory one, then &C1
      {"ATZ&C1|", {}},               // nothing after Z is executed
      {"ATS0=0A&C0|", {{}, {}, 0}},  // nor after A
      {"AT&C0|ATZ|AT&D2|", {{}, 2, {}}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(executed(row.commands), row.settings) << row.commands;
  }
}

// The reports on the modem strings of a configuration holding them.
std::vector<Report> modemReports(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  std::vector<Report> reports = checkConfig(text, {}, [](const platform::PortSetting&) {
    return PortOutcome{true, false, ""};
  });
  std::erase_if(reports, [](const Report& r) {
    return !r.text.starts_with("MODEMRESET") && !r.text.starts_with("MODEMINIT") &&
           !r.text.starts_with("no MODEMINIT");
  });
  return reports;
}

TEST(ModemStringsCheck, SaysWhatTheSettingsDoToTheCallBack) {
  EXPECT_EQ(modemReports({"MODEMINIT AT&C1&D2S0=0|"}), std::vector<Report>{});
  EXPECT_EQ(modemReports({"MODEMRESET ATZ|", "MODEMINIT AT&C1&D2S0=0|"}), std::vector<Report>{});
  EXPECT_EQ(
      modemReports({"MODEMINIT at&c&d1|"}),
      (std::vector<Report>{
          {1, Severity::error,
           "MODEMINIT \"at&c&d1|\" sets &C0: carrier detect is then on whether a call is up or "
           "not, so the door refuses every call-back (set &C1)"},
          {1, Severity::warning,
           "MODEMINIT \"at&c&d1|\" sets &D1: the modem does not hang up when DTR drops, so every "
           "hang-up needs the escape (+++ and ATH0), and fails on a modem whose escape is "
           "switched off (set &D2)"},
          {1, Severity::warning,
           "MODEMINIT \"at&c&d1|\" does not set S0=0: a modem that answers calls may take one "
           "between the hang-up and the dial, and a RING there fails that call-back attempt"}}));
  EXPECT_EQ(modemReports({"MODEMRESET AT&D0S0=2|", "MODEMINIT AT&C1|"}),
            (std::vector<Report>{
                {2, Severity::warning,
                 "MODEMRESET and MODEMINIT set &D0: the modem does not hang up when DTR drops, so "
                 "every hang-up needs the escape (+++ and ATH0), and fails on a modem whose "
                 "escape is switched off (set &D2)"},
                {2, Severity::warning,
                 "MODEMRESET and MODEMINIT set S0=2: the modem answers calls between the hang-up "
                 "and the dial, and a RING there fails that call-back attempt (set S0=0)"}}));
  // NOATZ sends no reset string; only MODEMRESET's own commands count then.
  EXPECT_EQ(modemReports({"MODEMRESET NOATZ", "MODEMINIT AT&C1&D2S0=0|"}), std::vector<Report>{});
  EXPECT_EQ(modemReports({"MODEMRESET AT&C0|"}).at(0).text.substr(0, 31),
            "MODEMRESET \"AT&C0|\" sets &C0: c");
  EXPECT_EQ(modemReports({"MODEMINIT &C1&D2S0=0|"}).at(0),
            (Report{1, Severity::note,
                    "MODEMINIT \"&C1&D2S0=0|\" holds no command line: the modem keeps the "
                    "settings it has; it should answer no calls (S0=0), report carrier (&C1) and "
                    "hang up when DTR drops (&D2)"}));
  EXPECT_EQ(modemReports({"MODEMRESET NOATZ"}),
            (std::vector<Report>{
                {0, Severity::note,
                 "no MODEMINIT: the modem keeps the settings it has; it should answer no calls "
                 "(S0=0), report carrier (&C1) and hang up when DTR drops (&D2)"}}));
}

}  // namespace
}  // namespace tscheck
