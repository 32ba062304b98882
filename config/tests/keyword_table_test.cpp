// The keyword table against the other places that know the keywords: the
// reader's own cases, the settings that name files and the seeds of the
// configuration fuzz target. (ts.cfg(5) is held to it in man/tests, and
// tscheck's checks in tscheck/tests.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "config/config_reader.h"
#include "config/keywords.h"
#include "util/text.h"

namespace config {
namespace {

// Each keyword stores its value in a field of its form's type, or has a
// handler of its own; a file keyword's field is its file setting.
TEST(KeywordTable, EachFieldHoldsItsFormsValue) {
  using enum ValueForm;
  for (const Keyword& keyword : keywords()) {
    SCOPED_TRACE(keyword.name);
    const ValueForm form = keyword.form;
    if (keyword.apply) {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(keyword.field));
    } else if (form == integer || form == timeOfDay) {
      EXPECT_TRUE(std::holds_alternative<std::int16_t DoorConfig::*>(keyword.field));
    } else if (form == seconds) {
      EXPECT_TRUE(std::holds_alternative<float DoorConfig::*>(keyword.field));
    } else {
      EXPECT_NE(form, flagPattern);
      EXPECT_TRUE(std::holds_alternative<std::string DoorConfig::*>(keyword.field));
    }
  }
  DoorConfig config;
  ConfigReader reader(config, {});
  for (const Keyword& keyword : keywords()) {
    if (keyword.form == file)
      reader.applySetting(std::string(keyword.name), "F." + std::string(keyword.name));
  }
  std::vector<std::string> named;
  for (const FileSetting& setting : fileSettings(config)) {
    EXPECT_EQ(setting.name, "F." + std::string(setting.keyword));
    named.push_back(std::string(setting.keyword));
  }
  EXPECT_EQ(named, (std::vector<std::string>{"LOGPATH", "USERDIR", "BADNUMBER", "EXITINFOPATH",
                                             "VALIDGOODBYE", "INVALIDGOODBYE", "LDGOODBYE"}));
}

TEST(KeywordTable, WordsAreWrittenAsTheDoorComparesThem) {
  for (const Keyword& keyword : keywords()) {
    SCOPED_TRACE(keyword.name);
    EXPECT_TRUE(keyword.otherValues.empty() || keyword.words.size() > 1);
    for (const MeaningfulWord& word : keyword.words) {
      EXPECT_FALSE(word.word.empty());
      if (keyword.comparedUpperCased()) {
        EXPECT_EQ(util::upperCased(std::string(word.word)), word.word);
      }
    }
  }
}

// Every keyword is given on some line of the seeds, so that the fuzzer
// starts from each of them; the seeds are made by fuzz/make_seeds.py.
TEST(KeywordTable, EveryKeywordIsGivenInTheConfigSeeds) {
  std::set<std::string> given;
  for (const auto& seed : std::filesystem::directory_iterator(TESSALY_CONFIG_SEEDS)) {
    std::ifstream in(seed.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    for (const std::string& line : configLines(text)) {
      if (ConfigLine split; splitConfigLine(line, split)) given.insert(split.key);
    }
  }
  for (std::string_view name : keywordNames()) {
    EXPECT_TRUE(given.contains(std::string(name))) << name;
  }
}

}  // namespace
}  // namespace config
