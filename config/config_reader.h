// The configuration file's line syntax and the keyword table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/door_config.h"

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
std::int16_t readInteger(std::string_view value);  // half to even, saturating
float readSeconds(std::string_view value);

// The new flag byte for a pattern of "X"/"1" (set), "-"/"0" (clear) and
// "N" (kept from current), position 1 being bit 0.
std::uint8_t applyFlagPattern(std::string pattern, std::uint8_t current);

// The keywords, in the order a line's keyword is compared with them.
std::vector<std::string_view> keywordNames();

// Fills a DoorConfig from lines. A flag line asks flagByte for the caller's
// current byte of that set (0 = A), read from the EXITINFOPATH known at
// that line; flagByte may end the run.
class ConfigReader {
 public:
  using FlagByteSource = std::function<std::uint8_t(int set, const std::string& exitInfoPath)>;

  ConfigReader(DoorConfig& config, FlagByteSource flagByte);
  // One line of the file, without its ending.
  void applyLine(std::string_view line);
  void applySetting(const std::string& key, const std::string& value);

 private:
  DoorConfig& config_;
  FlagByteSource flagByte_;
};

}  // namespace config
