// The configuration file's line syntax, the value forms and the table of
// the 48 keywords, each with the way its value is stored.
#include "config/config_reader.h"

#include <algorithm>
#include <array>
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
  if (used) *used = at;
  double number = 0;
  auto [end, error] = std::from_chars(value.data() + start, value.data() + at, number);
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
  return std::fmod(below, 2) == 0 ? below : below + 1;
}

namespace {

// What a keyword's handler works on: the settings and, for the flag
// lines, the caller's current flag byte.
struct Target {
  DoorConfig& config;
  const ConfigReader::FlagByteSource& flagByte;
};
using Apply = void (*)(const Target&, const std::string& value);

template <auto field>
void text(const Target& t, const std::string& value) {
  t.config.*field = value;
}
template <auto field>
void upper(const Target& t, const std::string& value) {
  t.config.*field = util::upperCased(value);
}
template <auto field>
void modem(const Target& t, const std::string& value) {
  t.config.*field = pipeToCR(util::upperCased(value));
}
template <auto field>
void integer(const Target& t, const std::string& value) {
  t.config.*field = readInteger(value);
}
template <auto field>
void seconds(const Target& t, const std::string& value) {
  t.config.*field = readSeconds(value);
}
// A store that also sets the keyword's mark, an empty value included.
template <Apply store, auto mark>
void marked(const Target& t, const std::string& value) {
  store(t, value);
  t.config.*mark = true;
}

void areaCode(const Target& t, const std::string& value) {
  // Entries fill in order; a line beyond the sixteen entries changes nothing.
  if (t.config.areaCodeCount < kMaxAreaCodes) t.config.areaCodes[t.config.areaCodeCount++] = value;
}

void yourCodeLd(const Target& t, const std::string& value) {
  if (util::upperCased(value) == "NOSTRIP") t.config.stripLocalToSeven = false;
}

void localDial(const Target& t, const std::string& value) {
  t.config.localDialWhole = util::upperCased(value) == "WHOLE";
}

void editPhone(const Target& t, const std::string& value) {
  t.config.editPhone = value;
  // Once allowed, a later EDITPHONE line never takes it back.
  if (value == "1" || value == "2") t.config.editAllowed = true;
  if (value == "2") t.config.replaceDataPhone = true;
}

void quickPhone(const Target& t, const std::string& value) {
  if (t.config.quickPhones.size() < kMaxQuickPhones) {
    t.config.quickPhones.push_back(util::upperCased(value));
  }
}

// The caller's byte is read at this very line, from the EXITINFOPATH
// known so far, before the set is marked. A reader given no source (one
// that only wants the file names) starts from an empty byte.
template <int set>
void flag(const Target& t, const std::string& value) {
  std::uint8_t current = t.flagByte ? t.flagByte(set, t.config.exitInfoPath) : 0;
  t.config.flagPatternsConfigured = true;
  t.config.flagSetConfigured[set] = true;
  t.config.newFlagBytes[set] = applyFlagPattern(value, current);
}

// Each NEVERDIAL line adds its words, upper-cased, so the sysop may list
// them over as many lines as he likes.
void neverDial(const Target& t, const std::string& value) {
  const std::string words = util::upperCased(value);
  for (std::size_t at = 0; (at = words.find_first_not_of(" \t", at)) != std::string::npos;) {
    const std::size_t end = std::min(words.find_first_of(" \t", at), words.size());
    t.config.neverDial.push_back(words.substr(at, end - at));
    at = end;
  }
}

struct Keyword {
  std::string_view name;
  Apply apply;
};

using C = DoorConfig;
constexpr std::array<Keyword, 50> kKeywords{{
    {"SYSOPNAME", text<&C::sysopName>},
    {"SYSNAME1", text<&C::sysName1>},
    {"SYSNAME2", text<&C::sysName2>},
    {"PORT", integer<&C::port>},
    {"DIALPREFIX", upper<&C::dialPrefix>},
    {"LONGDISTANCE", upper<&C::longDistanceMode>},
    {"MAXATTEMPTS", integer<&C::maxAttempts>},
    {"MODEMTIMEOUT", seconds<&C::modemTimeout>},
    {"USERTIMEOUT", seconds<&C::userTimeout>},
    {"MODEMINIT", modem<&C::modemInit>},
    {"MODEMRESET", modem<&C::modemReset>},
    {"LOGPATH", marked<text<&C::logPath>, &C::logEnabled>},
    {"LOGSTYLE", text<&C::logStyle>},
    {"USERDIR", marked<text<&C::userDir>, &C::phoneDirConfigured>},
    {"BADNUMBER", marked<text<&C::badNumber>, &C::badNumberConfigured>},
    {"MODEMSUFFIX", upper<&C::modemSuffix>},
    {"WAITTIME", integer<&C::waitTime>},
    {"OFFHOOK", modem<&C::offHook>},
    {"ONHOOK", modem<&C::onHook>},
    {"AREACODE", areaCode},
    {"YOURCODELD", yourCodeLd},
    {"EDITPHONE", editPhone},
    {"QUICKPHONE", quickPhone},
    {"VALIDGOODBYE", text<&C::validGoodbye>},
    {"EXITINFOPATH", text<&C::exitInfoPath>},
    {"INVALIDGOODBYE", text<&C::invalidGoodbye>},
    {"LDGOODBYE", text<&C::ldGoodbye>},
    {"YOURCITYST", text<&C::yourCitySt>},
    {"HITANYKEY", upper<&C::hitAnyKey>},
    {"SLOWMODEM", upper<&C::slowModem>},
    {"DISPLAY", upper<&C::displayMode>},
    {"FOREGROUND", integer<&C::foreground>},
    {"BACKGROUND", integer<&C::background>},
    {"WINDOWFOREGROUND", integer<&C::windowForeground>},
    {"WINDOWBACKGROUND", integer<&C::windowBackground>},
    {"WINDOWFRAME", integer<&C::windowFrame>},
    {"SECLEVEL", marked<integer<&C::secLevel>, &C::secLevelConfigured>},
    {"AFLAG", flag<0>},
    {"BFLAG", flag<1>},
    {"CFLAG", flag<2>},
    {"DFLAG", flag<3>},
    {"TIMELIMIT", marked<integer<&C::timeLimit>, &C::timeLimitConfigured>},
    {"LDSTART", marked<integer<&C::ldStart>, &C::ldWindowConfigured>},
    {"LDSTOP", integer<&C::ldStop>},
    {"TWITLINE", text<&C::twitLine>},
    {"TRUNKPREFIX", marked<upper<&C::trunkPrefix>, &C::dialPlanConfigured>},
    {"INTLPREFIX", text<&C::intlPrefix>},
    {"COUNTRYCODE", text<&C::countryCode>},
    {"NEVERDIAL", neverDial},
    {"LOCALDIAL", localDial},
}};

bool isKeyword(std::string_view key) {
  return std::any_of(kKeywords.begin(), kKeywords.end(),
                     [&](const Keyword& keyword) { return keyword.name == key; });
}

}  // namespace

std::vector<std::string> configLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) end = text.size();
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
std::string refusedValue(std::string_view key, std::string_view value) {
  if (value.size() > kLongestValue) {
    return std::string(key) + " holds a value of " + std::to_string(value.size()) +
           " characters; the door takes at most " + std::to_string(kLongestValue);
  }
  if (key == "WAITTIME" &&
      roundHalfEven(readNumber(value)) > std::numeric_limits<std::int16_t>::max()) {
    return "WAITTIME holds more seconds than the door can hold (" +
           std::to_string(std::numeric_limits<std::int16_t>::max()) + " at most)";
  }
  return {};
}

std::vector<std::string_view> keywordNames() {
  std::vector<std::string_view> names;
  for (const Keyword& keyword : kKeywords) names.push_back(keyword.name);
  return names;
}

ConfigReader::ConfigReader(DoorConfig& config, FlagByteSource flagByte)
    : config_(config), flagByte_(std::move(flagByte)) {}

bool ConfigReader::applyLine(std::string_view line) {
  ++lineNumber_;
  ConfigLine split;
  if (!splitConfigLine(line, split) || !isKeyword(split.key)) return true;
  if (std::string refused = refusedValue(split.key, split.value); !refused.empty()) {
    refusal_ = "line " + std::to_string(lineNumber_) + ": " + refused;
    return false;
  }
  applySetting(split.key, split.value);
  return true;
}

void ConfigReader::applySetting(const std::string& key, const std::string& value) {
  for (const Keyword& keyword : kKeywords) {
    if (keyword.name == key) {
      keyword.apply(Target{config_, flagByte_}, value);
      return;
    }
  }
}

}  // namespace config
