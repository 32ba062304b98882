// The quick look at a stored number's last digits: it lets through every
// written form that the full rules take for the chosen line, and its
// word-at-a-time looks at a record or a line decide as the plain one.
#include "bbsfiles/number_tail.h"

#include <gtest/gtest.h>

#include <random>

#include "bbsfiles/bad_numbers.h"
#include "bbsfiles/phone_directory.h"

namespace bbsfiles {
namespace {

using Kind = NumberPlan::Kind;

// North America's plan, or Germany's with a trunk prefix or closed.
NumberPlan planOf(Kind kind, std::vector<std::string> areaCodes, bool localWhole = false) {
  NumberPlan plan;
  plan.kind = kind;
  plan.areaCodes = std::move(areaCodes);
  plan.localWhole = localWhole;
  if (kind == Kind::northAmerica) return plan;
  plan.trunkPrefix = kind == Kind::trunk ? "0" : "";
  plan.intlPrefix = "00";
  plan.countryCode = "49";
  plan.region = "DE";
  return plan;
}

// With and without the own area code (Toronto's, Berlin's), and dialling
// local numbers whole.
const NumberPlan kPlans[] = {
    planOf(Kind::northAmerica, {"416"}),
    planOf(Kind::northAmerica, {}),
    planOf(Kind::northAmerica, {"416"}, true),
    planOf(Kind::trunk, {"30"}),
    planOf(Kind::trunk, {}),
    planOf(Kind::closed, {"30"}),
};

// The ways a sysop, an older tool or this door writes the digits of a
// number: as they are, grouped by blanks, hyphens, dots, slashes or
// parentheses, with blanks around, and with a blank or a sign between
// any two of the last digits.
std::vector<std::string> writtenForms(const std::string& digits) {
  std::vector<std::string> forms = {digits, " " + digits + "  ", digits + "\r", digits + "-)"};
  for (const char* mark : {" ", "-", ".", "/", ") "}) {
    for (std::size_t cut = 1; cut < digits.size(); ++cut) {
      forms.push_back(digits.substr(0, cut) + mark + digits.substr(cut));
    }
  }
  if (digits.size() > 4) {
    const std::size_t split = digits.size() - 4;
    forms.push_back("(" + digits.substr(0, split) + ") " + digits.substr(split, 2) + " " +
                    digits.substr(split + 2));
  }
  return forms;
}

// The digits a line's number may be written with: the canonical number,
// its part behind the own area code, the long-distance 1, the trunk
// prefix dropped, the country's code in front, and the same with one of
// the last digits changed (which the quick look may turn away).
std::vector<std::string> digitsOfALine(const std::string& canonical) {
  std::vector<std::string> all = {canonical,           "1" + canonical,   "+1" + canonical,
                                  "49" + canonical,    "+49" + canonical, "0049" + canonical,
                                  "+49(0)" + canonical};
  for (std::size_t drop : {1, 2, 3}) {
    if (canonical.size() > drop + 4) all.push_back(canonical.substr(drop));
  }
  for (std::size_t from_end = 1; from_end <= 5 && from_end <= canonical.size(); ++from_end) {
    std::string changed = canonical;
    char& digit = changed[changed.size() - from_end];
    digit = digit == '9' ? '0' : static_cast<char>(digit + 1);
    all.push_back(changed);
  }
  return all;
}

// A directory record (16 bytes can be read from its number field) and a
// bad-number line with digits in front of it, which the look at the line
// must not take for the line's.
bool fieldMayMatch(const NumberTail& tail, const std::string& text) {
  std::string record = text.substr(0, PhoneDirRecord::kNumberWidth);
  record.resize(PhoneDirRecord::kSize, ' ');
  return tail.mayMatchField(reinterpret_cast<const std::uint8_t*>(record.data()));
}

bool lineMayMatch(const NumberTail& tail, const std::string& text) {
  const std::string buffer = "1234567890123456" + text;
  return tail.mayMatchLine(buffer.data() + buffer.size(), text.size());
}

TEST(NumberTail, LetsThroughEveryFormTheFullRulesMatch) {
  const char* entries[] = {"416 555 1234",     "555-1234",       "905 555 0000", "030 1234567",
                           "1234567",          "+49 89 1234567", "0301234560",   "12345",
                           "0 30 12 34 56 78", "555 0909"};
  int matched = 0;
  int turnedAway = 0;
  for (const NumberPlan& plan : kPlans) {
    for (const char* entry : entries) {
      const ChosenNumber chosen = judgeChosenNumber(entry, plan);
      if (chosen.fault != NumberFault::none) continue;
      const NumberTail tail(chosen.canonical);
      const ChosenLine line(chosen.canonical, plan);
      for (const std::string& digits : digitsOfALine(chosen.canonical)) {
        for (const std::string& form : writtenForms(digits)) {
          SCOPED_TRACE(chosen.canonical + " / '" + form + "'");
          const std::string field = form.substr(0, PhoneDirRecord::kNumberWidth);
          const bool duplicate = line.matches(field);
          const bool flags = line.matches(form);
          EXPECT_TRUE(!duplicate || (tail.mayMatch(field) && fieldMayMatch(tail, field)));
          EXPECT_TRUE(!flags || (tail.mayMatch(form) && lineMayMatch(tail, form)));
          matched += duplicate + flags;
          turnedAway += !tail.mayMatch(form);
        }
      }
    }
  }
  // The forms hold both: lines the rules match, and others the look
  // turns away before the rules read them.
  EXPECT_GT(matched, 500);
  EXPECT_GT(turnedAway, 500);
}

TEST(NumberTail, ComparesTheLastFourDigitsPastBlanksAndPunctuation) {
  struct Case {
    const char* chosen;
    const char* text;
    bool mayMatch;
  };
  const Case cases[] = {
      {"4165551234", "5551234", true},
      {"4165551234", "(416) 555-12-34  ", true},
      {"4165551234", "555-1-2-3-4)", true},
      {"4165551234", "5551235", false},
      {"4165551234", "5550234", false},
      {"4165551234", "555 12 24", false},
      {"4165551234", "12345", false},  // the last four are 2345
      {"4165551234", "234", true},     // too few digits to tell
      {"4165551234", "", true},
      {"4165551234", "  -() ", true},
      {"234", "9234", true},  // a chosen number of fewer digits: those
      {"234", "9235", false},
      {"", "5551234", true},         // no digits to compare
      {"555123x", "5551234", true},  // not a canonical number: nothing to compare
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chosen) + " / '" + c.text + "'");
    const NumberTail tail(c.chosen);
    EXPECT_EQ(tail.mayMatch(c.text), c.mayMatch);
    if (std::string_view(c.text).size() <= PhoneDirRecord::kNumberWidth) {
      EXPECT_EQ(fieldMayMatch(tail, c.text), c.mayMatch);
    }
    EXPECT_EQ(lineMayMatch(tail, c.text), c.mayMatch);
  }
}

// The looks a word at a time at a record's field and at a line decide
// as the plain look back over the same bytes, whatever the bytes are.
TEST(NumberTail, RecordAndLineLooksDecideAsThePlainLook) {
  const std::string alphabet = "0123456789012345678901234  -().\r\n+x\xb4\xb9";
  std::mt19937 random(27);
  for (const char* chosen : {"4165551234", "5551234", "234"}) {
    const NumberTail tail(chosen);
    for (int i = 0; i < 20000; ++i) {
      std::string text(random() % 20, ' ');
      for (char& ch : text) ch = alphabet[random() % alphabet.size()];
      // Most texts end in the chosen number's last digits, so both
      // answers are looked at.
      if (i % 2 == 0) text.replace(text.size() - std::min<std::size_t>(text.size(), 3), 3, "234");
      SCOPED_TRACE(std::string(chosen) + " / '" + text + "'");
      ASSERT_EQ(lineMayMatch(tail, text), tail.mayMatch(text));
      const std::string field = text.substr(0, PhoneDirRecord::kNumberWidth);
      ASSERT_EQ(fieldMayMatch(tail, field), tail.mayMatch(field));
    }
  }
}

}  // namespace
}  // namespace bbsfiles
