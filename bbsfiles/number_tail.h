// The quick look that turns most stored numbers away before they are read
// as numbers. Every form a line's number is stored or written in ends in
// the last four digits of that line's canonical number, so a stored number
// (a directory record's number field, a bad-number entry) whose digits,
// read back from its end past blanks and punctuation, end otherwise than
// the chosen number denotes another line. One that passes goes on to the
// full rule, which alone decides.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "bbsfiles/byte_words.h"

namespace bbsfiles {

class NumberTail {
 public:
  static constexpr std::size_t kDigits = 4;
  static constexpr std::size_t kWindow = 12;  // bytes looked at a time: a number field

  // chosen is the canonical number, taken once: its last four characters
  // (all of a shorter one) are the digits a stored number must end in.
  // With anything but a digit among them, every stored number passes.
  explicit NumberTail(std::string_view chosen);

  // Whether text may denote the chosen line: false only when its last
  // digits differ from the chosen number's. Text with fewer digits passes.
  bool mayMatch(std::string_view text) const;

  // The same on the kWindow-byte number field at the start of a record, of
  // which 16 bytes can be read: its last four digits in a row are compared
  // at once.
  bool mayMatchField(const std::uint8_t* record) const {
    const std::string_view field(reinterpret_cast<const char*>(record), kWindow);
    return mayMatchWindow(record, words::digitPlaces16(record) & kWindowBits, field);
  }

  // The same on the length bytes before end, a line of which the 16 bytes
  // before end can be read whatever its length: the last kWindow bytes of
  // the line are looked at first.
  bool mayMatchLine(const char* end, std::size_t length) const {
    const std::string_view line(end - length, length);
    unsigned digits = words::digitPlaces16(end - 16) >> (16 - kWindow);
    if (length < kWindow) digits &= kWindowBits << (kWindow - length);  // not the line's bytes
    return mayMatchWindow(reinterpret_cast<const std::uint8_t*>(end - kWindow), digits, line);
  }

 private:
  static constexpr unsigned kWindowBits = (1u << kWindow) - 1;
  // For every set of digit places in a window (bit i for byte i), where
  // its last four digits begin when they stand in a row.
  static constexpr std::uint8_t kNotInARow = 0xFF;
  static constexpr auto kLastFourAt = [] {
    std::array<std::uint8_t, 1 << kWindow> at{};
    constexpr unsigned kInARow = (1u << kDigits) - 1;
    for (unsigned digits = 0; digits < at.size(); ++digits) {
      const int first = std::bit_width(digits) - static_cast<int>(kDigits);
      at[digits] = first >= 0 && (digits >> first & kInARow) == kInARow
                       ? static_cast<std::uint8_t>(first)
                       : kNotInARow;
    }
    return at;
  }();

  // window: the last kWindow bytes of text, digits the places of its
  // digits there.
  bool mayMatchWindow(const std::uint8_t* window, unsigned digits, std::string_view text) const {
    const std::uint8_t first = kLastFourAt[digits];
    if (!fourDigits_ || first == kNotInARow) return mayMatch(text);
    std::uint32_t four;
    std::memcpy(&four, window + first, sizeof four);
    return four == tail_;
  }

  char tailText_[kDigits] = {};
  std::size_t tailLength_ = 0;  // 0: every number passes
  bool fourDigits_ = false;
  std::uint32_t tail_ = 0;  // the four digits' bytes, as memcpy reads them
};

}  // namespace bbsfiles
