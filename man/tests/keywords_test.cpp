// ts.cfg(5) describes every keyword the door reads, each as an entry of its
// own with the keyword's value form and the words the door gives a meaning
// to, and no keyword the door does not read; its traps and tscheck(1) name
// every word a blank beside it takes the meaning from.
#include "config/keywords.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "config/config_reader.h"

namespace {

std::string page(const char* path = TS_CFG_PAGE) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The text of a page from the first place that holds `from` to the next
// line that starts with `to`.
std::string partOf(const std::string& text, std::string_view from, std::string_view to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return {};
  return text.substr(start, text.find("\n" + std::string(to), start + 1) - start);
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

// A word that only looks like itself with a blank beside it does something
// else; the pages that warn of that name each such word (the EDITPHONE
// digits by their keyword), as a word of its own: NOLDCALL does not name
// LDCALL.
void expectNamesTheWordsABlankChanges(const std::string& list, const char* page) {
  ASSERT_FALSE(list.empty()) << page;
  for (const config::Keyword& keyword : config::keywords()) {
    for (const config::MeaningfulWord& word : keyword.words) {
      if (word.otherwise.empty()) continue;
      const bool digits = word.word.find_first_not_of("0123456789") == std::string_view::npos;
      const std::string_view named = digits ? keyword.name : word.word;
      EXPECT_TRUE(std::regex_search(list, std::regex("\\b" + std::string(named) + "\\b")))
          << page << ": " << keyword.name << " " << named;
    }
  }
}

TEST(ConfigPage, TrapsNameEveryWordABlankChanges) {
  expectNamesTheWordsABlankChanges(
      partOf(page(), "The value is everything after the first blank", ".IP"), "ts.cfg.5");
  expectNamesTheWordsABlankChanges(
      partOf(page(TSCHECK_PAGE), "Values whose blanks, tabs or letter case", ".IP"), "tscheck.1");
}

}  // namespace
