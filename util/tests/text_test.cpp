// The text routines: upper-casing, character removal and classes,
// reversal, and numbers in a base from 2 to 35.
#include "util/text.h"

#include <gtest/gtest.h>

#include <optional>

namespace util {
namespace {

// The backtick and the brace sit right beside a and z, so they catch a range that is one too wide.
// The text with an explicit length of 3 holds a zero byte, which must not end the work.
TEST(Text, UpperCaseChangesOnlyTheLettersAToZ) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc-XYZ\xE9", "ABC-XYZ\xE9"},
      {"`az{", "`AZ{"},
      {std::string("a\0b", 3), std::string("A\0B", 3)},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(upperCased(text), expected) << text;
}

// The phone text has 14 characters, and each call takes out one: 13, 12, 11.
TEST(Text, RemoveCharClosesTheGaps) {
  std::string phone = "(555) 123-4567";
  EXPECT_EQ(removeChar(phone, '-'), 13u);
  EXPECT_EQ(removeChar(phone, '('), 12u);
  EXPECT_EQ(removeChar(phone, ')'), 11u);
  EXPECT_EQ(phone, "555 1234567");
  std::string empty;
  EXPECT_EQ(removeChar(empty, '-'), 0u);
}

// The bytes are mostly the borders of the classes, such as 0x2F, 0x30, 0x39 and 0x3A around the
// digits.
TEST(Text, EveryByteHasItsClass) {
  using namespace charClass;
  const std::pair<int, int> cases[] = {
      {0x00, kControl},        {0x09, kControl},        {0x1F, kControl}, {0x20, kBlank},
      {0x21, kOtherPrintable}, {0x2F, kOtherPrintable}, {0x30, kDigit},   {0x39, kDigit},
      {0x3A, kOtherPrintable}, {0x40, kOtherPrintable}, {0x41, kLetter},  {0x5A, kLetter},
      {0x5B, kOtherPrintable}, {0x60, kOtherPrintable}, {0x61, kLetter},  {0x7A, kLetter},
      {0x7B, kOtherPrintable}, {0x7E, kOtherPrintable}, {0x7F, kControl}, {0x80, kHigh},
      {0xFF, kHigh},
  };
  for (const auto& [byte, expected] : cases) EXPECT_EQ(classOf(byte), expected) << byte;
}

TEST(Text, FindCharClassGivesTheFirstMatchingPosition) {
  using namespace charClass;
  struct Case {
    const char* text;
    int mask;
    int position;
  };
  // Eleven letters put the blank of the first text at position 12. Mask 63 is the sum of all six
  // classes, so the 0 there comes from the empty text.
  const Case cases[] = {
      {"MAXATTEMPTS 30", kBlank, 12},
      {"PORT", kBlank, 0},
      {"a1", kDigit, 2},
      {"", 63, 0},
      {"\t x", kBlank, 2},  // a tab is no blank
      {"!a", kLetter | kDigit, 2},
      {"ab\x80", kHigh | kControl, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(findCharClass(c.text, c.mask), c.position) << c.text;
}

TEST(Text, ReverseText) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"a", "a"}, {"ab", "ba"}, {"abc", "cba"}};
  // Copies each pair, since reverseText changes its argument and the table is const.
  for (auto [text, expected] : cases) {
    reverseText(text);
    EXPECT_EQ(text, expected);
  }
}

TEST(Text, ParseInBase) {
  struct Case {
    const char* text;
    int base;
    std::optional<std::int16_t> value;  // none: an error
  };
  // Without a sign anything up to 65535 is accepted, and 65535 comes back as -1. With a minus the
  // limit is 32768. In base 35 the highest digit is y, so z fails.
  const Case cases[] = {
      {"11111111", 2, 255},   {"ff", 16, 255},   {"FFFF", 16, -1},   {"65535", 10, -1},
      {"-32768", 10, -32768}, {"-0", 10, 0},     {"y", 35, 34},      {"-", 10, {}},
      {"12a", 10, {}},        {"65536", 10, {}}, {"-32769", 10, {}}, {"FFFF0", 16, {}},
      {"z", 35, {}},          {"1", 1, {}},      {"1", 36, {}},      {"", 10, {}},
      {"+1", 10, {}},         {" 1", 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " base " + std::to_string(c.base));
    // 77 is no expected result, so a failed parse that wrote to value would show.
    std::int16_t value = 77;
    EXPECT_EQ(parseInBase(c.text, c.base, value), c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(77));  // left alone on an error
  }
}

TEST(Text, FormatInBaseWritesIntoTheRightEndOfTheBuffer) {
  struct Case {
    std::uint16_t value;
    int base;
    std::string buffer, after;
    int count;
  };
  // 5 is 101 in base 2 and replaces just the last three of the eight ones. 256 needs nine binary
  // digits, so eight zeros are written and -1 is returned.
  const Case cases[] = {
      {5, 2, "11111111", "11111101", 3},
      {0, 2, "00000000", "00000000", 1},
      {255, 2, "........", "11111111", 8},
      {256, 2, "........", "00000000", -1},  // the lowest digits that fitted
      {0xFFFF, 16, "......", "..FFFF", 4},
      {34, 35, "..", ".Y", 1},
      {5, 1, "..", "..", -1},
      {5, 36, "..", "..", -1},
      {5, 10, "", "", -1},
  };
  // Taken by value because the call writes into c.buffer.
  for (Case c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " base " + std::to_string(c.base));
    EXPECT_EQ(formatInBase(c.value, c.base, c.buffer), c.count);
    EXPECT_EQ(c.buffer, c.after);
  }
}

}  // namespace
}  // namespace util
