// The configuration file's line syntax, the value forms and the reading of
// a file's lines through the keyword table.
#include "config/config_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "util/text.h"

namespace config {

double readNumber(std::string_view value, std::size_t* used) {
  if (used) *used = 0;
  std::size_t at = value.find_first_not_of(' ');
  if (at == std::string_view::npos) return 0;
  bool negative = value[at] == '-';
  if (value[at] == '-' || value[at] == '+') ++at;
  std::size_t start = at;
  bool point = false;
  bool nonZeroWhole = false;  // tells a huge number from a tiny one
  bool digits = false;
  for (; at < value.size(); ++at) {
    char ch = value[at];
    if (ch == '.' && !point) {
      point = true;
    } else if (ch >= '0' && ch <= '9') {
      digits = true;
      if (!point && ch != '0') nonZeroWhole = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  // The count includes leading blanks and the sign: " -12x" gives 4.
  if (used) *used = at;
  double number = 0;
  // The sign is left out because from_chars takes no "+". The scan above ends at an "e", so "1e5"
  // reads as 1.
  auto [end, error] = std::from_chars(value.data() + start, value.data() + at, number);
  // On this error from_chars leaves number untouched, so the digits before the point decide: a 1
  // with 400 zeros after it becomes infinity, a point with 400 zeros and a 1 becomes 0.
  if (error == std::errc::result_out_of_range) {
    number = nonZeroWhole ? std::numeric_limits<double>::infinity() : 0;
  }
  return negative ? -number : number;
}

double roundHalfEven(double x) {
  double below = std::floor(x);
  double rest = x - below;
  if (rest > 0.5) return below + 1;
  if (rest < 0.5) return below;
  // An exact half goes to the even side: 2.5 gives 2, 3.5 gives 4, and -2.5, whose floor is -3,
  // gives -2. An infinity also ends here, its rest being no number, and stays infinite.
  return std::fmod(below, 2) == 0 ? below : below + 1;
}

std::vector<std::string> configLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) end = text.size();
    // Empty lines are kept, so that applyLine's count matches the file; an ending at the very end
    // of the text adds no further line.
    lines.emplace_back(text.substr(0, end));
    std::size_t ending = end < text.size() ? 1 : 0;
    if (text.substr(end, 2) == "\r\n") ending = 2;
    text.remove_prefix(end + ending);
  }
  return lines;
}

bool splitConfigLine(std::string_view line, ConfigLine& out) {
  if (line.empty() || line.front() == '%') return false;
  int blank = util::findCharClass(line, util::charClass::kBlank);
  if (blank == 0) return false;
  // The position counts from 1: in "PORT 2" it is 5, so the key is the 4 characters before it and
  // the value starts right after the blank.
  out.key = util::upperCased(std::string(line.substr(0, blank - 1)));
  out.value = std::string(line.substr(blank));
  return true;
}

std::string pipeToCR(std::string text) {
  for (char& ch : text) {
    if (ch == '|') ch = '\r';
  }
  return text;
}

std::int16_t readInteger(std::string_view value) {
  double number = readNumber(value);
  // Clamped before the cast, since converting a double outside the 16-bit range is undefined;
  // 40000 and infinity both give 32767.
  number = std::clamp(number, double{std::numeric_limits<std::int16_t>::min()},
                      double{std::numeric_limits<std::int16_t>::max()});
  return static_cast<std::int16_t>(roundHalfEven(number));
}

float readSeconds(std::string_view value) {
  double largest = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(readNumber(value), -largest, largest));
}

std::uint8_t applyFlagPattern(std::string pattern, std::uint8_t current) {
  util::upperCase(pattern);
  std::uint8_t result = current;
  // With current 0x06, "x-N1" sets bit 0, clears bit 1, keeps bit 2 and sets bit 3, giving 0x0D.
  // Characters after the eighth are ignored.
  for (std::size_t p = 0; p < 8 && p < pattern.size(); ++p) {
    auto bit = static_cast<std::uint8_t>(1u << p);
    char ch = pattern[p];
    if (ch == 'X' || ch == '1') result |= bit;
    if (ch == '-' || ch == '0') result &= static_cast<std::uint8_t>(~bit);
    // Any other character, and a position the pattern does not reach,
    // keeps the caller's bit as "N" does.
  }
  return result;
}

// A WAITTIME of more seconds than a signed 16-bit number holds would be
// held as 32767 (nine hours off-hook) where the sysop meant another time.
std::optional<std::string> refusedValue(std::string_view key, std::string_view value) {
  if (value.size() > kLongestValue) {
    return std::string(key) + " holds a value of " + std::to_string(value.size()) +
           " characters; the door takes at most " + std::to_string(kLongestValue);
  }
  // This tests the number before readInteger would saturate it, but rounded the same way: 32767.4
  // passes as 32767, 32767.5 rounds to 32768 and is refused.
  if (key == "WAITTIME" &&
      roundHalfEven(readNumber(value)) > std::numeric_limits<std::int16_t>::max()) {
    return "WAITTIME holds more seconds than the door can hold (" +
           std::to_string(std::numeric_limits<std::int16_t>::max()) + " at most)";
  }
  return std::nullopt;
}

ConfigReader::ConfigReader(DoorConfig& config, FlagByteSource flagByte)
    : config_(config), flagByte_(std::move(flagByte)) {}

std::optional<std::string> ConfigReader::applyLine(std::string_view line) {
  // Counted before anything can return, so comments, empty lines and unknown keywords keep the
  // reported number right.
  ++lineNumber_;
  ConfigLine split;
  if (!splitConfigLine(line, split) || !findKeyword(split.key)) return std::nullopt;
  if (std::optional<std::string> refused = refusedValue(split.key, split.value)) {
    return "line " + std::to_string(lineNumber_) + ": " + *refused;
  }
  applySetting(split.key, split.value);
  return std::nullopt;
}

// Applies without refusedValue's check and without counting a line; the key must already be
// upper-cased, as findKeyword compares it exactly.
void ConfigReader::applySetting(const std::string& key, const std::string& value) {
  const Keyword* keyword = findKeyword(key);
  if (!keyword) return;
  applyKeyword(*keyword, KeywordTarget{config_, flagByte_}, value);
}

}  // namespace config
