// The keywords of the configuration file, one descriptor each: the name,
// the value form, the field a line stores its value in (or the handler of
// a keyword that does more), the mark it sets and the words its value may
// hold that the door gives a meaning to. The reader, tscheck, the config
// fuzz target and the tests of the manual page and the seeds all read this
// one table; the words are named in words.h.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/door_config.h"
#include "config/words.h"

namespace config {

// How a line's value is read. file is text that names a file; timeOfDay an
// integer read as HHMM; flagPattern the eight characters of a flag line.
enum class ValueForm { text, file, upper, modem, integer, timeOfDay, seconds, flagPattern };

// A word the door gives a meaning to. otherwise says what a value that
// only looks like the word (another case, a blank before or after it)
// does instead; empty for a word such a value does the same as.
struct MeaningfulWord {
  std::string_view word;
  std::string_view otherwise;
};

// What a line's handler works on: the settings and, for the flag lines,
// the caller's current flag byte of a set (0 = A), read from the
// EXITINFOPATH known at that line.
using FlagByteSource = std::function<std::uint8_t(int set, const std::string& exitInfoPath)>;
struct KeywordTarget {
  DoorConfig& config;
  const FlagByteSource& flagByte;
};

// The setting a line stores its value in, in the keyword's form: a text
// for text, file, upper and modem, a 16-bit integer for integer and
// timeOfDay, a single-precision number for seconds.
using Field = std::variant<std::monostate, std::string DoorConfig::*, std::int16_t DoorConfig::*,
                           float DoorConfig::*>;

struct Keyword {
  std::string_view name;
  ValueForm form;
  Field field = {};
  // For a keyword that does more than store its value in a field.
  void (*apply)(const KeywordTarget&, const std::string& value) = nullptr;
  // Set by every line of the keyword, one with an empty value included.
  bool DoorConfig::*mark = nullptr;
  std::span<const MeaningfulWord> words = {};
  // Not empty when the value is meant to be one of the words: what any
  // other value does.
  std::string_view otherValues = {};

  bool isNumber() const {
    return form == ValueForm::integer || form == ValueForm::timeOfDay || form == ValueForm::seconds;
  }
  // The value is compared with the words upper-cased, else as written.
  bool comparedUpperCased() const { return form == ValueForm::upper || form == ValueForm::modem; }
};

// One line's value stored as the keyword says, its mark set.
void applyKeyword(const Keyword& keyword, const KeywordTarget& target, const std::string& value);

// Every keyword, in the order a line's keyword is compared with them.
std::span<const Keyword> keywords();
// The keyword of that name (upper-cased), or null.
const Keyword* findKeyword(std::string_view name);
// The names alone, in the same order.
std::vector<std::string_view> keywordNames();

// A setting that names a file: its keyword and its value.
struct FileSetting {
  std::string_view keyword;
  const std::string& name;
};

// Every setting that names a file, the ones the door would use only late
// in a visit included, in the order of the keywords.
std::vector<FileSetting> fileSettings(const DoorConfig& config);

}  // namespace config
