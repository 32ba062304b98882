// ts.cfg(5) describes every keyword the door reads, each as an entry of its
// own with the keyword's value form and the words the door gives a meaning
// to, and no keyword the door does not read.
#include "config/keywords.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "config/config_reader.h"

namespace {

std::string page() {
  std::ifstream in(TS_CFG_PAGE);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The form word an entry's head shows after the keyword.
std::string formWord(config::ValueForm form) {
  using enum config::ValueForm;
  switch (form) {
    case text:
      return "text";
    case file:
      return "file";
    case upper:
    case flagPattern:
      return "upper";
    case modem:
      return "modem";
    case integer:
    case timeOfDay:
      return "number";
    case seconds:
      return "seconds";
  }
  return {};
}

// The keyword's entry: from its head to the next entry or section.
std::string entryOf(const std::string& text, std::string_view keyword) {
  const std::size_t head = text.find("\n.BI \"" + std::string(keyword) + " ");
  if (head == std::string::npos) return {};
  const std::size_t end = std::min(text.find("\n.TP", head + 1), text.find("\n.S", head + 1));
  return text.substr(head + 1, end - head - 1);
}

TEST(ConfigPage, HasAnEntryForEveryKeyword) {
  const std::string text = page();
  ASSERT_FALSE(text.empty());
  for (std::string_view keyword : config::keywordNames()) {
    EXPECT_NE(text.find("\n.BI \"" + std::string(keyword) + " "), std::string::npos) << keyword;
  }
}

TEST(ConfigPage, EachEntryShowsTheFormAndTheMeaningfulWords) {
  const std::string text = page();
  for (const config::Keyword& keyword : config::keywords()) {
    const std::string entry = entryOf(text, keyword.name);
    const std::string head = entry.substr(0, entry.find('\n'));
    EXPECT_EQ(head, ".BI \"" + std::string(keyword.name) + " \" " + formWord(keyword.form));
    for (const config::MeaningfulWord& word : keyword.words) {
      if (word.otherwise.empty() && keyword.otherValues.empty()) continue;
      EXPECT_NE(entry.find(word.word), std::string::npos) << keyword.name << " " << word.word;
    }
  }
}

TEST(ConfigPage, DescribesNoKeywordTheDoorDoesNotRead) {
  const std::string text = page();
  const std::string keywordsSection = text.substr(text.find("\n.SH KEYWORDS"));
  const std::regex head("\n\\.BI \"([A-Z0-9]+) \"");
  int entries = 0;
  for (auto it =
           std::sregex_iterator(keywordsSection.begin(),
                                keywordsSection.begin() + keywordsSection.find("\n.SH", 1), head);
       it != std::sregex_iterator(); ++it, ++entries) {
    EXPECT_NE(config::findKeyword((*it)[1].str()), nullptr) << (*it)[1];
  }
  EXPECT_EQ(entries, static_cast<int>(config::keywords().size()));
}

}  // namespace
