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

#include "config/config_reader.h"
#include "config/keywords.h"
#include "util/text.h"

namespace config {
namespace {

TEST(KeywordTable, AFileKeywordStoresTheNameOfItsFileSetting) {
  for (const Keyword& keyword : keywords()) {
    SCOPED_TRACE(keyword.name);
    EXPECT_EQ(keyword.form == ValueForm::file, keyword.file != nullptr);
    if (!keyword.file) continue;
    DoorConfig config;
    ConfigReader(config, {}).applySetting(std::string(keyword.name), "Some.Fil");
    EXPECT_EQ(config.*keyword.file, "Some.Fil");
  }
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
