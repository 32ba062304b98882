// What tscheck says of the settings the modem strings leave the modem at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tscheck/config_check.h"

namespace tscheck {
namespace {

// The reports on the modem strings of a configuration holding them.
std::vector<Report> modemReports(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  // The probe ignores its port and gives one fixed outcome, so the result depends on the strings
  // alone.
  std::vector<Report> reports = checkConfig(text, {}, [](const platform::PortSetting&) {
    return PortOutcome{true, false, ""};
  });
  // These configurations hold little but modem strings, so reports on anything else are dropped
  // here. A modem report reworded to start differently would vanish too, and a test expecting an
  // empty list would still pass.
  std::erase_if(reports, [](const Report& r) {
    return !r.text.starts_with("MODEMRESET") && !r.text.starts_with("MODEMINIT") &&
           !r.text.starts_with("no MODEMINIT");
  });
  return reports;
}

TEST(ModemStringsCheck, SaysWhatTheSettingsDoToTheCallBack) {
  EXPECT_EQ(modemReports({"MODEMINIT AT&C1&D2S0=0|"}), std::vector<Report>{});
  EXPECT_EQ(modemReports({"MODEMRESET ATZ|", "MODEMINIT AT&C1&D2S0=0|"}), std::vector<Report>{});
  // Small letters count like capitals, and a command without its digit counts as 0: "&c" is
  // reported as &C0. The report quotes the string as it was written.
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
  // The first 31 characters reach just past "&C0: ", enough to tell which setting is reported and
  // that MODEMRESET is judged without a MODEMINIT.
  EXPECT_EQ(modemReports({"MODEMRESET AT&C0|"}).at(0).text.substr(0, 31),
            "MODEMRESET \"AT&C0|\" sets &C0: c");
  // Without a leading AT the settings are not read from the string, good as they look, and one
  // note names what the modem should have.
  EXPECT_EQ(modemReports({"MODEMINIT &C1&D2S0=0|"}).at(0),
            (Report{1, Severity::note,
                    "MODEMINIT \"&C1&D2S0=0|\" holds no command line: the modem keeps the "
                    "settings it has; it should answer no calls (S0=0), report carrier (&C1) and "
                    "hang up when DTR drops (&D2)"}));
  // The commands after the first bar count as well. &C1, &D2 and S0=0 are as wanted, so only Q1,
  // X0 and V0 are reported, each quoting the whole string.
  EXPECT_EQ(modemReports({"MODEMINIT ATZ|AT&C1&D2S0=0Q1X0V0|"}),
            (std::vector<Report>{
                {1, Severity::error,
                 "MODEMINIT \"ATZ|AT&C1&D2S0=0Q1X0V0|\" sets Q1: the modem then answers "
                 "nothing, so the door cannot hear an incoming call (RING) or a busy line (set "
                 "Q0)"},
                {1, Severity::warning,
                 "MODEMINIT \"ATZ|AT&C1&D2S0=0Q1X0V0|\" sets X0: the modem then reports "
                 "neither BUSY nor NO DIALTONE, so a busy line takes the whole MODEMTIMEOUT (set "
                 "X4)"},
                {1, Severity::note,
                 "MODEMINIT \"ATZ|AT&C1&D2S0=0Q1X0V0|\" sets V0: the modem answers in numbers "
                 "(2 RING, 3 NO CARRIER, 7 BUSY), and the door reads them so"}}));
  // ATZ undoes what came before it: V0 and Q1 are gone by the last command line, so nothing is
  // reported.
  EXPECT_EQ(modemReports({"MODEMINIT ATV0Q1|ATZ|AT&C1&D2S0=0|"}), std::vector<Report>{});
  EXPECT_EQ(modemReports({"MODEMRESET NOATZ"}),
            (std::vector<Report>{
                {0, Severity::note,
                 "no MODEMINIT: the modem keeps the settings it has; it should answer no calls "
                 "(S0=0), report carrier (&C1) and hang up when DTR drops (&D2)"}}));
}

}  // namespace
}  // namespace tscheck
