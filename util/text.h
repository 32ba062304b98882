// Text routines shared by both programs. Texts are byte strings; any byte
// value may occur in them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace util {

// Character classes for findCharClass; a mask is the sum of classes.
namespace charClass {
constexpr int kLetter = 1;
constexpr int kDigit = 2;
constexpr int kOtherPrintable = 4;
constexpr int kControl = 8;
constexpr int kHigh = 16;
constexpr int kBlank = 32;
}  // namespace charClass

// The class bit of one byte.
int classOf(std::uint8_t ch);

// "a" to "z" become "A" to "Z"; every other byte stays.
void upperCase(std::string& text);
std::string upperCased(std::string text);

// Removes every occurrence of ch; returns the length left.
std::size_t removeChar(std::string& text, char ch);

// The 1-based position of the first byte whose class is in mask, or 0.
int findCharClass(std::string_view text, int mask);

void reverseText(std::string& text);

// A signed number in a base from 2 to 35. False on failure, and value is
// then left as it was.
bool parseInBase(std::string_view text, int base, std::int16_t& value);

// Writes value, taken as unsigned 16-bit, as digits into the right-hand
// end of buffer (which keeps its length); returns the digit count, or -1
// when the base is outside 2 to 35, the buffer is empty or too short.
int formatInBase(std::uint16_t value, int base, std::string& buffer);

}  // namespace util
