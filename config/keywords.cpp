// The table of the 50 keywords: the field each line stores its value in,
// or the handler of one that does more, the mark it sets and the words
// the door gives a meaning to.
#include "config/keywords.h"

#include <algorithm>
#include <array>

#include "config/config_reader.h"
#include "util/text.h"

namespace config {
namespace {

using Target = KeywordTarget;

// A text value as its form stores it.
std::string textOfForm(ValueForm form, const std::string& value) {
  // Only upper and modem change the value: as modem, "atz|" is stored as "ATZ" and a carriage
  // return. Text and file names keep their case.
  if (form == ValueForm::upper) return util::upperCased(value);
  if (form == ValueForm::modem) return pipeToCR(util::upperCased(value));
  return value;
}

void areaCode(const Target& t, const std::string& value) {
  // Entries fill in order; a line beyond the sixteen entries changes nothing.
  if (t.config.areaCodeCount < kMaxAreaCodes) t.config.areaCodes[t.config.areaCodeCount++] = value;
}

// Works one way only: a later line with another value does not turn the stripping on again.
void yourCodeLd(const Target& t, const std::string& value) {
  if (util::upperCased(value) == words::kNoStrip) t.config.stripLocalToSeven = false;
}

// Unlike YOURCODELD, each line decides afresh, so the last LOCALDIAL line wins and any other value
// switches whole dialling off.
void localDial(const Target& t, const std::string& value) {
  t.config.localDialWhole = util::upperCased(value) == words::kWhole;
}

void editPhone(const Target& t, const std::string& value) {
  // The field holds the last line's text, while the two marks below gather over all lines, so they
  // can come from an earlier line than the text does. The words are compared as written, without
  // upper-casing.
  t.config.editPhone = value;
  // Once allowed, a later EDITPHONE line never takes it back.
  if (value == words::kEdit || value == words::kEditAndStore) t.config.editAllowed = true;
  if (value == words::kEditAndStore) t.config.replaceDataPhone = true;
}

void quickPhone(const Target& t, const std::string& value) {
  // The first two lines are kept in their order; later ones are dropped without a message.
  if (t.config.quickPhones.size() < kMaxQuickPhones) {
    t.config.quickPhones.push_back(util::upperCased(value));
  }
}

// The caller's byte is read at this very line, from the EXITINFOPATH
// known so far, before the set is marked. A reader given no source (one
// that only wants the file names) starts from an empty byte.
template <int set>
void flag(const Target& t, const std::string& value) {
  // Every line starts again from the caller's byte, not from newFlagBytes, so of two AFLAG lines
  // the second replaces the first instead of adding to it. The source may end the run, in which
  // case nothing has been marked yet. The set is a template parameter because Keyword::apply is a
  // plain function pointer and can carry no data of its own.
  std::uint8_t current = t.flagByte ? t.flagByte(set, t.config.exitInfoPath) : 0;
  t.config.flagPatternsConfigured = true;
  t.config.flagSetConfigured[set] = true;
  t.config.newFlagBytes[set] = applyFlagPattern(value, current);
}

// Each NEVERDIAL line adds its words, upper-cased, so the sysop may list
// them over as many lines as he likes.
void neverDial(const Target& t, const std::string& value) {
  const std::string words = util::upperCased(value);
  // For "1 22" the first pass takes "1" from 0 to 1, the second "22" from 2 to 4; the search from
  // 4 then finds nothing and ends the loop. A value of blanks alone adds no word.
  for (std::size_t at = 0; (at = words.find_first_not_of(" \t", at)) != std::string::npos;) {
    // The last word has no blank after it, so the search gives npos, which min turns into the
    // length of the text.
    const std::size_t end = std::min(words.find_first_of(" \t", at), words.size());
    t.config.neverDial.push_back(words.substr(at, end - at));
    at = end;
  }
}

using namespace words;
// These arrays must stay at namespace scope: each Keyword holds only a span of its words, and that
// span has to remain valid as long as the table. The second text of an entry must be kept in step
// with the code that compares the value, since nothing here ties the two together.
constexpr MeaningfulWord kLongDistanceWords[] = {
    {kNoLdCall, "long-distance call-backs are not refused"},
    {kLdCall, "the status lines show no long-distance mark"}};
constexpr MeaningfulWord kDisplayWords[] = {
    {kDirect, "the local screen is printed as plain lines, not drawn"}};
constexpr MeaningfulWord kYourCodeLdWords[] = {
    {kNoStrip, "the BBS's own area code is still stripped"}};
constexpr MeaningfulWord kLocalDialWords[] = {
    {kWhole, "local numbers are dialled by their local part"}};
// MODEMRESET has no otherValues in its row, because any other value is a legitimate reset string
// and not a mistyped word.
constexpr MeaningfulWord kModemResetWords[] = {
    {kNoAtz, "the value itself is sent to the modem as its reset string"}};
constexpr MeaningfulWord kHitAnyKeyWords[] = {
    {kYes, "the door does not wait for a key before it ends"}};
constexpr MeaningfulWord kSlowModemWords[] = {{kOff, "MODEMINIT is sent one character at a time"}};
constexpr MeaningfulWord kQuickPhoneWords[] = {
    {kHomePhone, "the menu offers the text itself as a phone number"},
    {kDataPhone, "the menu offers the text itself as a phone number"}};
// The text is empty for the first word because a near miss of it ends in the BINK layout anyway.
constexpr MeaningfulWord kLogStyleWords[] = {{kBink, ""}, {kFd, "the log gets the BINK layout"}};
// A near miss of the first word leaves editAllowed as it was, just as the word itself does, so
// there is nothing to tell. The other two are lost by a near miss, since editPhone compares them
// exactly.
constexpr MeaningfulWord kEditPhoneWords[] = {
    {kNoEdit, ""},
    {kEdit, "the caller may not type a new number"},
    {kEditAndStore, "the caller may not type a new number"}};

using C = DoorConfig;
using enum ValueForm;
// A row gives either a field or an apply handler; with both, applyKeyword would use the handler
// and leave the field alone. A file row needs a string field, which fileSettings relies on. The
// count must change with the rows: one row too many does not compile, while one too few leaves an
// entry with an empty name that keywordNames would list.
constexpr std::array<Keyword, 50> kKeywords{{
    {"SYSOPNAME", text, &C::sysopName},
    {"SYSNAME1", text, &C::sysName1},
    {"SYSNAME2", text, &C::sysName2},
    {"PORT", integer, &C::port},
    {"DIALPREFIX", upper, &C::dialPrefix},
    {.name = "LONGDISTANCE",
     .form = upper,
     .field = &C::longDistanceMode,
     .words = kLongDistanceWords,
     .otherValues = "it has no effect"},
    {"MAXATTEMPTS", integer, &C::maxAttempts},
    {"MODEMTIMEOUT", seconds, &C::modemTimeout},
    {"USERTIMEOUT", seconds, &C::userTimeout},
    {"MODEMINIT", modem, &C::modemInit},
    {.name = "MODEMRESET", .form = modem, .field = &C::modemReset, .words = kModemResetWords},
    {.name = "LOGPATH", .form = file, .field = &C::logPath, .mark = &C::logEnabled},
    {.name = "LOGSTYLE",
     .form = text,
     .field = &C::logStyle,
     .words = kLogStyleWords,
     .otherValues = "the log gets the BINK layout"},
    {.name = "USERDIR", .form = file, .field = &C::userDir, .mark = &C::phoneDirConfigured},
    {.name = "BADNUMBER", .form = file, .field = &C::badNumber, .mark = &C::badNumberConfigured},
    {"MODEMSUFFIX", upper, &C::modemSuffix},
    {"WAITTIME", integer, &C::waitTime},
    {"OFFHOOK", modem, &C::offHook},
    {"ONHOOK", modem, &C::onHook},
    {.name = "AREACODE", .form = text, .apply = areaCode},
    {.name = "YOURCODELD", .form = upper, .apply = yourCodeLd, .words = kYourCodeLdWords},
    {.name = "EDITPHONE",
     .form = text,
     .apply = editPhone,
     .words = kEditPhoneWords,
     .otherValues = "the caller may not type a new number"},
    {.name = "QUICKPHONE", .form = upper, .apply = quickPhone, .words = kQuickPhoneWords},
    {"EXITINFOPATH", file, &C::exitInfoPath},
    {"VALIDGOODBYE", file, &C::validGoodbye},
    {"INVALIDGOODBYE", file, &C::invalidGoodbye},
    {"LDGOODBYE", file, &C::ldGoodbye},
    {"YOURCITYST", text, &C::yourCitySt},
    {.name = "HITANYKEY", .form = upper, .field = &C::hitAnyKey, .words = kHitAnyKeyWords},
    {.name = "SLOWMODEM", .form = upper, .field = &C::slowModem, .words = kSlowModemWords},
    {.name = "DISPLAY", .form = upper, .field = &C::displayMode, .words = kDisplayWords},
    {"FOREGROUND", integer, &C::foreground},
    {"BACKGROUND", integer, &C::background},
    {"WINDOWFOREGROUND", integer, &C::windowForeground},
    {"WINDOWBACKGROUND", integer, &C::windowBackground},
    {"WINDOWFRAME", integer, &C::windowFrame},
    {.name = "SECLEVEL", .form = integer, .field = &C::secLevel, .mark = &C::secLevelConfigured},
    {.name = "AFLAG", .form = flagPattern, .apply = flag<0>},
    {.name = "BFLAG", .form = flagPattern, .apply = flag<1>},
    {.name = "CFLAG", .form = flagPattern, .apply = flag<2>},
    {.name = "DFLAG", .form = flagPattern, .apply = flag<3>},
    {.name = "TIMELIMIT", .form = integer, .field = &C::timeLimit, .mark = &C::timeLimitConfigured},
    {.name = "LDSTART", .form = timeOfDay, .field = &C::ldStart, .mark = &C::ldWindowConfigured},
    {"LDSTOP", timeOfDay, &C::ldStop},
    {"TWITLINE", text, &C::twitLine},
    {.name = "TRUNKPREFIX",
     .form = upper,
     .field = &C::trunkPrefix,
     .mark = &C::dialPlanConfigured},
    {"INTLPREFIX", text, &C::intlPrefix},
    {"COUNTRYCODE", text, &C::countryCode},
    {.name = "NEVERDIAL", .form = upper, .apply = neverDial},
    {.name = "LOCALDIAL", .form = upper, .apply = localDial, .words = kLocalDialWords},
}};

}  // namespace

// The span looks into the constant table, so it stays valid for the whole run.
std::span<const Keyword> keywords() {
  return kKeywords;
}

// A linear search for an exact match, so a lower-case name finds nothing, and of two rows with one
// name the first would win. The pointer leads into the constant table and is never to be freed.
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

void applyKeyword(const Keyword& keyword, const KeywordTarget& target, const std::string& value) {
  DoorConfig& config = target.config;
  const Field& field = keyword.field;
  // The handler comes first; otherwise the type of the field, not the form, picks how the value is
  // read. A row with neither stores nothing.
  if (keyword.apply) {
    keyword.apply(target, value);
  } else if (auto number = std::get_if<std::int16_t DoorConfig::*>(&field)) {
    // get_if returns a pointer to the member pointer held in the variant, hence the two stars: one
    // reaches the member pointer, the other belongs to the .* that applies it to config.
    config.** number = readInteger(value);
  } else if (auto seconds = std::get_if<float DoorConfig::*>(&field)) {
    config.** seconds = readSeconds(value);
  } else if (auto text = std::get_if<std::string DoorConfig::*>(&field)) {
    config.** text = textOfForm(keyword.form, value);
  }
  // Set last and for handlers too, so a handler that ends the run leaves the mark unset.
  if (keyword.mark) config.*keyword.mark = true;
}

// Each entry refers to the string inside config instead of copying it, so config must outlive the
// result. Settings that were not given are listed too, with their default or empty name.
std::vector<FileSetting> fileSettings(const DoorConfig& config) {
  std::vector<FileSetting> settings;
  for (const Keyword& keyword : kKeywords) {
    if (keyword.form == ValueForm::file) {
      // std::get throws if the row holds no string field, so a file keyword cannot be given a
      // handler alone.
      settings.push_back(
          {keyword.name, config.*std::get<std::string DoorConfig::*>(keyword.field)});
    }
  }
  return settings;
}

}  // namespace config
