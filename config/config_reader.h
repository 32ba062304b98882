// The configuration file's line syntax, the value forms, and the reader
// that applies a file's lines through the keyword table (keywords.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/door_config.h"
#include "config/keywords.h"

namespace config {

// The lines of the configuration file. A line ends at LF, and a CR right
// before the LF belongs to the ending. A CR anywhere else ends a line as
// well, the way DOS read text lines (and old editors still write them), so
// no CR ever reaches a keyword or a value.
std::vector<std::string> configLines(std::string_view text);

// One line, without its ending, split at its first blank: the keyword
// upper-cased, the value exactly as written. A comment ("%" first) or a
// line without a blank gives no split.
struct ConfigLine {
  std::string key;
  std::string value;
};
bool splitConfigLine(std::string_view line, ConfigLine& out);

// Value forms of the keyword table.
std::string pipeToCR(std::string text);
// A decimal number read the way BASIC's VAL reads one: leading blanks, an
// optional sign, digits with at most one decimal point, up to the first
// character that cannot continue it; no digit gives 0. used, when given,
// gets the count of characters read (0 when no number was found).
double readNumber(std::string_view value, std::size_t* used = nullptr);
// The whole number nearest to x, a half going to the even neighbour.
double roundHalfEven(double x);
std::int16_t readInteger(std::string_view value);  // half to even, saturating
float readSeconds(std::string_view value);

// The new flag byte for a pattern of "X"/"1" (set), "-"/"0" (clear) and
// "N" (kept from current), position 1 being bit 0.
std::uint8_t applyFlagPattern(std::string pattern, std::uint8_t current);

// The longest value the door takes: no modem string, text or file name it
// sends, shows or opens is longer.
inline constexpr std::size_t kLongestValue = 255;

// Why the door cannot use a keyword's value, so that it refuses it before
// anyone is called (a value over kLongestValue characters, a WAITTIME
// beyond what it can hold); none when it can.
std::optional<std::string> refusedValue(std::string_view key, std::string_view value);

// Fills a DoorConfig from lines. A flag line asks flagByte for the caller's
// current byte of that set (0 = A), read from the EXITINFOPATH known at
// that line; flagByte may end the run.
class ConfigReader {
 public:
  using FlagByteSource = config::FlagByteSource;

  ConfigReader(DoorConfig& config, FlagByteSource flagByte);
  // One line of the file, without its ending, the lines given in their
  // order. When it holds a value the door cannot use, the line is not
  // applied and the refusal tells which line it is and why ("line 12: "
  // and refusedValue's text); none when the line is applied or ignored.
  std::optional<std::string> applyLine(std::string_view line);
  void applySetting(const std::string& key, const std::string& value);

 private:
  DoorConfig& config_;
  FlagByteSource flagByte_;
  int lineNumber_ = 0;
};

}  // namespace config
