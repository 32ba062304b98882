// The table of the 50 keywords: how each line stores its value, the mark
// it sets, the file it names and the words the door gives a meaning to.
#include "config/keywords.h"

#include <algorithm>
#include <array>

#include "config/config_reader.h"
#include "util/text.h"

namespace config {
namespace {

using Target = KeywordTarget;

template <auto field>
void storeText(const Target& t, const std::string& value) {
  t.config.*field = value;
}
template <auto field>
void storeUpper(const Target& t, const std::string& value) {
  t.config.*field = util::upperCased(value);
}
template <auto field>
void storeModem(const Target& t, const std::string& value) {
  t.config.*field = pipeToCR(util::upperCased(value));
}
template <auto field>
void storeInteger(const Target& t, const std::string& value) {
  t.config.*field = readInteger(value);
}
template <auto field>
void storeSeconds(const Target& t, const std::string& value) {
  t.config.*field = readSeconds(value);
}

void areaCode(const Target& t, const std::string& value) {
  // Entries fill in order; a line beyond the sixteen entries changes nothing.
  if (t.config.areaCodeCount < kMaxAreaCodes) t.config.areaCodes[t.config.areaCodeCount++] = value;
}

void yourCodeLd(const Target& t, const std::string& value) {
  if (util::upperCased(value) == words::kNoStrip) t.config.stripLocalToSeven = false;
}

void localDial(const Target& t, const std::string& value) {
  t.config.localDialWhole = util::upperCased(value) == words::kWhole;
}

void editPhone(const Target& t, const std::string& value) {
  t.config.editPhone = value;
  // Once allowed, a later EDITPHONE line never takes it back.
  if (value == words::kEdit || value == words::kEditAndStore) t.config.editAllowed = true;
  if (value == words::kEditAndStore) t.config.replaceDataPhone = true;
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

using namespace words;
constexpr MeaningfulWord kLongDistanceWords[] = {
    {kNoLdCall, "long-distance call-backs are not refused"},
    {kLdCall, "the status lines show no long-distance mark"}};
constexpr MeaningfulWord kDisplayWords[] = {
    {kDirect, "the local screen is printed as plain lines, not drawn"}};
constexpr MeaningfulWord kYourCodeLdWords[] = {
    {kNoStrip, "the BBS's own area code is still stripped"}};
constexpr MeaningfulWord kLocalDialWords[] = {
    {kWhole, "local numbers are dialled by their local part"}};
constexpr MeaningfulWord kModemResetWords[] = {
    {kNoAtz, "the value itself is sent to the modem as its reset string"}};
constexpr MeaningfulWord kHitAnyKeyWords[] = {
    {kYes, "the door does not wait for a key before it ends"}};
constexpr MeaningfulWord kSlowModemWords[] = {{kOff, "MODEMINIT is sent one character at a time"}};
constexpr MeaningfulWord kQuickPhoneWords[] = {
    {kHomePhone, "the menu offers the text itself as a phone number"},
    {kDataPhone, "the menu offers the text itself as a phone number"}};
constexpr MeaningfulWord kLogStyleWords[] = {{kBink, ""}, {kFd, "the log gets the BINK layout"}};
constexpr MeaningfulWord kEditPhoneWords[] = {
    {kNoEdit, ""},
    {kEdit, "the caller may not type a new number"},
    {kEditAndStore, "the caller may not type a new number"}};

using C = DoorConfig;
using enum ValueForm;
constexpr std::array<Keyword, 50> kKeywords{{
    {"SYSOPNAME", text, storeText<&C::sysopName>},
    {"SYSNAME1", text, storeText<&C::sysName1>},
    {"SYSNAME2", text, storeText<&C::sysName2>},
    {"PORT", integer, storeInteger<&C::port>},
    {"DIALPREFIX", upper, storeUpper<&C::dialPrefix>},
    {"LONGDISTANCE", upper, storeUpper<&C::longDistanceMode>, nullptr, nullptr, kLongDistanceWords,
     "it has no effect"},
    {"MAXATTEMPTS", integer, storeInteger<&C::maxAttempts>},
    {"MODEMTIMEOUT", seconds, storeSeconds<&C::modemTimeout>},
    {"USERTIMEOUT", seconds, storeSeconds<&C::userTimeout>},
    {"MODEMINIT", modem, storeModem<&C::modemInit>},
    {"MODEMRESET", modem, storeModem<&C::modemReset>, nullptr, nullptr, kModemResetWords},
    {"LOGPATH", file, storeText<&C::logPath>, &C::logEnabled, &C::logPath},
    {"LOGSTYLE", text, storeText<&C::logStyle>, nullptr, nullptr, kLogStyleWords,
     "the log gets the BINK layout"},
    {"USERDIR", file, storeText<&C::userDir>, &C::phoneDirConfigured, &C::userDir},
    {"BADNUMBER", file, storeText<&C::badNumber>, &C::badNumberConfigured, &C::badNumber},
    {"MODEMSUFFIX", upper, storeUpper<&C::modemSuffix>},
    {"WAITTIME", integer, storeInteger<&C::waitTime>},
    {"OFFHOOK", modem, storeModem<&C::offHook>},
    {"ONHOOK", modem, storeModem<&C::onHook>},
    {"AREACODE", text, areaCode},
    {"YOURCODELD", upper, yourCodeLd, nullptr, nullptr, kYourCodeLdWords},
    {"EDITPHONE", text, editPhone, nullptr, nullptr, kEditPhoneWords,
     "the caller may not type a new number"},
    {"QUICKPHONE", upper, quickPhone, nullptr, nullptr, kQuickPhoneWords},
    {"VALIDGOODBYE", file, storeText<&C::validGoodbye>, nullptr, &C::validGoodbye},
    {"EXITINFOPATH", file, storeText<&C::exitInfoPath>, nullptr, &C::exitInfoPath},
    {"INVALIDGOODBYE", file, storeText<&C::invalidGoodbye>, nullptr, &C::invalidGoodbye},
    {"LDGOODBYE", file, storeText<&C::ldGoodbye>, nullptr, &C::ldGoodbye},
    {"YOURCITYST", text, storeText<&C::yourCitySt>},
    {"HITANYKEY", upper, storeUpper<&C::hitAnyKey>, nullptr, nullptr, kHitAnyKeyWords},
    {"SLOWMODEM", upper, storeUpper<&C::slowModem>, nullptr, nullptr, kSlowModemWords},
    {"DISPLAY", upper, storeUpper<&C::displayMode>, nullptr, nullptr, kDisplayWords},
    {"FOREGROUND", integer, storeInteger<&C::foreground>},
    {"BACKGROUND", integer, storeInteger<&C::background>},
    {"WINDOWFOREGROUND", integer, storeInteger<&C::windowForeground>},
    {"WINDOWBACKGROUND", integer, storeInteger<&C::windowBackground>},
    {"WINDOWFRAME", integer, storeInteger<&C::windowFrame>},
    {"SECLEVEL", integer, storeInteger<&C::secLevel>, &C::secLevelConfigured},
    {"AFLAG", flagPattern, flag<0>},
    {"BFLAG", flagPattern, flag<1>},
    {"CFLAG", flagPattern, flag<2>},
    {"DFLAG", flagPattern, flag<3>},
    {"TIMELIMIT", integer, storeInteger<&C::timeLimit>, &C::timeLimitConfigured},
    {"LDSTART", timeOfDay, storeInteger<&C::ldStart>, &C::ldWindowConfigured},
    {"LDSTOP", timeOfDay, storeInteger<&C::ldStop>},
    {"TWITLINE", text, storeText<&C::twitLine>},
    {"TRUNKPREFIX", upper, storeUpper<&C::trunkPrefix>, &C::dialPlanConfigured},
    {"INTLPREFIX", text, storeText<&C::intlPrefix>},
    {"COUNTRYCODE", text, storeText<&C::countryCode>},
    {"NEVERDIAL", upper, neverDial},
    {"LOCALDIAL", upper, localDial, nullptr, nullptr, kLocalDialWords},
}};

}  // namespace

std::span<const Keyword> keywords() {
  return kKeywords;
}

const Keyword* findKeyword(std::string_view name) {
  auto found = std::find_if(kKeywords.begin(), kKeywords.end(),
                            [&](const Keyword& keyword) { return keyword.name == name; });
  return found == kKeywords.end() ? nullptr : &*found;
}

std::vector<std::string_view> keywordNames() {
  std::vector<std::string_view> names;
  for (const Keyword& keyword : kKeywords) names.push_back(keyword.name);
  return names;
}

std::vector<FileSetting> fileSettings(const DoorConfig& config) {
  std::vector<FileSetting> settings;
  for (const Keyword& keyword : kKeywords) {
    if (keyword.file) settings.push_back({keyword.name, config.*keyword.file});
  }
  return settings;
}

}  // namespace config
