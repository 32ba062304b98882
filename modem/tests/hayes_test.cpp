// The Hayes reading: the command lines and commands a modem takes, the
// settings modem strings leave, and the result codes, in texts and numbers.
#include "modem/hayes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace modem::hayes {
namespace {

// "&C1 &D2 S0=0 V0" as the settings it names.
Settings settingsNamed(const std::string& names) {
  // Starts from the defaults, so a row names just the settings its commands change.
  Settings settings;
  std::istringstream words(names);
  for (std::string word; words >> word;) {
    // A lone "-" stands for a row that leaves all settings at their defaults.
    if (word == "-") continue;
    // The value is the run of digits at the end: in "S0=0" the last non-digit is "=", so the 0 of
    // the register name is not read. A word without final digits makes stoi throw.
    const int value = std::stoi(word.substr(word.find_last_not_of("0123456789") + 1));
    if (word.starts_with("&C")) settings.carrierDetect = value;
    if (word.starts_with("&D")) settings.dtr = value;
    if (word.starts_with("S0=")) settings.autoAnswer = value;
    if (word[0] == 'V') settings.verbose = value;
    if (word[0] == 'Q') settings.quiet = value;
    if (word[0] == 'X') settings.results = value;
  }
  return settings;
}

// The shared table: the Python test modem reads the same strings the same way.
TEST(HayesReading, LeavesTheSettingsOfTheSharedTable) {
  std::ifstream cases(TESSALY_SOURCE_DIR "/modem/tests/hayes_cases.txt");
  ASSERT_TRUE(cases);
  int rows = 0;
  for (std::string row; std::getline(cases, row);) {
    if (row.empty() || row[0] == '#') continue;
    const std::size_t tab = row.find('\t');
    ASSERT_NE(tab, std::string::npos) << row;
    std::string commands = row.substr(0, tab);
    // The table spells a backspace as a backslash and a "b". The search can resume at the same
    // position, since the character put there cannot match again.
    for (std::size_t at = commands.find("\\b"); at != std::string::npos;
         at = commands.find("\\b", at)) {
      commands.replace(at, 2, "\b");
    }
    // Rows are read line by line, so a carriage return inside a command string is written as "|".
    for (char& ch : commands) {
      if (ch == '|') ch = '\r';
    }
    Settings settings;
    applyCommandLines(commands, settings);
    EXPECT_EQ(settings, settingsNamed(row.substr(tab + 1))) << row;
    ++rows;
  }
  // Without this, a table holding nothing but comments would pass with no row checked.
  EXPECT_GT(rows, 20);
}

TEST(HayesReading, SplitsLinesAndCommandsAsAModemRunsThem) {
  // Text before the "AT" is skipped, the case of the commands is kept, and the last line is left
  // out because no carriage return ended it.
  EXPECT_EQ(commandLines("xxATZ\rat&c1\r\nATDT12"), (std::vector<std::string>{"Z", "&c1"}));
  // Seven backspaces erase the seven characters of "&D0DT97", leaving a bare AT, which is still a
  // line but an empty one.
  EXPECT_EQ(commandLines("AT&D0DT97\b\b\b\b\b\b\b\r"), std::vector<std::string>{""});
  const std::vector<Command> line = commandsOf("dt555;s0=1 &d2 \\n3 h1 o e1");
  // The semicolon ends the dial string, so S0=1 is a command of its own. The size check also
  // guards the indexing below.
  ASSERT_EQ(line.size(), 6u);
  EXPECT_EQ(line[0].letter, 'D');
  EXPECT_EQ(line[0].text, "T555");
  EXPECT_EQ(line[1].value, 1);
  EXPECT_EQ(line[2].prefix, '&');
  EXPECT_EQ(line[3].prefix, '\\');
  EXPECT_EQ(line[4].number, 1);
  EXPECT_EQ(line[5].letter, 'O');  // the line ends there: E1 never runs
}

TEST(HayesResults, ReadsTextsAndNumericCodes) {
  // A bare number counts only when numeric is set, but texts are recognised either way. Words must
  // match whole: "CONNECT 2400/ARQ" is a connect because a space follows the word, "CONNECTED" is
  // not.
  const struct {
    const char* line;
    bool numeric;
    Result result;
  } rows[] = {
      {"RING", false, Result::Ring},
      {"ring", false, Result::Ring},
      {"RINGING", false, Result::Other},
      {"2", false, Result::Other},
      {"2", true, Result::Ring},
      {" 2 ", true, Result::Ring},
      {"0", true, Result::Ok},
      {"3", true, Result::NoCarrier},
      {"4", true, Result::Error},
      {"6", true, Result::NoDialTone},
      {"7", true, Result::Busy},
      {"8", true, Result::NoAnswer},
      {"1", true, Result::Connect},
      {"10", true, Result::Connect},
      {"NO DIALTONE", false, Result::NoDialTone},
      {"NO DIAL TONE", true, Result::NoDialTone},
      {"NO ANSWER", false, Result::NoAnswer},
      {"CONNECT 2400/ARQ", false, Result::Connect},
      {"CONNECTED", false, Result::Other},
      {"", true, Result::Other},
      {"12345", true, Result::Other},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(resultOf(row.line, row.numeric), row.result) << row.line << " " << row.numeric;
  }
}

}  // namespace
}  // namespace modem::hayes
