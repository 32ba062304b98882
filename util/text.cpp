/*
 * Works on single bytes with fixed ASCII ranges, so the locale plays no part. findCharClass
 * searches by the class bits of classOf, and parseInBase and formatInBase share one base check and
 * the digit order 0 to 9, then letters from A.
 */
#include "util/text.h"

#include <algorithm>

namespace util {
namespace {

// The value of a digit character, or -1.
int digitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 10;
  return -1;
}

bool validBase(int base) {
  return base >= 2 && base <= 35;
}

}  // namespace

// Each byte gets exactly one bit, so a result can be tested against a mask of several classes.
int classOf(std::uint8_t ch) {
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return charClass::kLetter;
  if (ch >= '0' && ch <= '9') return charClass::kDigit;
  if (ch == ' ') return charClass::kBlank;
  if (ch < 0x20 || ch == 0x7F) return charClass::kControl;
  if (ch >= 0x80) return charClass::kHigh;
  return charClass::kOtherPrintable;
}

void upperCase(std::string& text) {
  for (char& ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
}

std::string upperCased(std::string text) {
  upperCase(text);
  return text;
}

std::size_t removeChar(std::string& text, char ch) {
  // std::remove just moves the kept bytes forward; erase cuts off the leftover tail.
  text.erase(std::remove(text.begin(), text.end(), ch), text.end());
  return text.size();
}

int findCharClass(std::string_view text, int mask) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (classOf(static_cast<std::uint8_t>(text[i])) & mask) return static_cast<int>(i) + 1;
  }
  return 0;
}

void reverseText(std::string& text) {
  std::reverse(text.begin(), text.end());
}

bool parseInBase(std::string_view text, int base, std::int16_t& value) {
  if (text.empty() || !validBase(base)) return false;
  bool negative = text[0] == '-';
  if (negative) {
    text.remove_prefix(1);
    if (text.empty()) return false;
  }
  std::uint32_t accumulator = 0;
  for (char ch : text) {
    int digit = digitValue(ch);
    if (digit < 0 || digit >= base) return false;
    // The accumulator is at most 65535 here, so even times 35 it fits 32 bits and the range checks
    // see the true product.
    accumulator = accumulator * base;
    if (accumulator > 0xFFFF) return false;
    accumulator += digit;
    if (accumulator > 0xFFFF) return false;
  }
  if (negative) {
    // -32768 passes and -32769 fails. Unsigned input above 32767 wraps below: 65535 gives -1.
    if (accumulator > 32768) return false;
    value = static_cast<std::int16_t>(-static_cast<std::int32_t>(accumulator));
  } else {
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(accumulator));
  }
  return true;
}

int formatInBase(std::uint16_t value, int base, std::string& buffer) {
  if (!validBase(base) || buffer.empty()) return -1;
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::uint32_t rest = value;
  int count = 0;
  // Fills from the right, lowest digit first. The test comes after the first write, so 0 still
  // yields one digit.
  for (std::size_t at = buffer.size(); at-- > 0;) {
    buffer[at] = kDigits[rest % base];
    rest /= base;
    ++count;
    if (rest == 0) return count;
  }
  // Digits were left over; the buffer now holds the lowest ones.
  return -1;
}

}  // namespace util
