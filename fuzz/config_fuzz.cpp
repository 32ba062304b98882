// ts.cfg of any content, read the way the door reads it: the file's lines
// into the settings, each flag line fetching the caller's flag byte from
// EXITINFO.BBS at that point. What must hold for any file: no line holds
// a CR or LF; a line splits into the keyword and the value exactly as
// written; at most five area codes and two quick phones are kept; no
// value held is longer than the door takes (a longer one is refused); the
// upper-cased and modem values hold no small letter, the modem strings no
// "|"; and a flag set without a pattern keeps an empty byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "bbsfiles/exit_info.h"
#include "config/config_reader.h"
#include "config/keywords.h"
#include "fuzz/fuzz_input.h"
#include "platform/file.h"
#include "util/text.h"

namespace {

using config::DoorConfig;

// The caller's record the flag lines read, whatever EXITINFOPATH names:
// the fuzzer never reaches outside its scratch directory.
const std::string& callerRecordPath() {
  static const std::string path = [] {
    bbsfiles::ExitInfoRecord caller;
    for (int set = 0; set < config::kFlagSets; ++set) {
      caller.setFlagSet(set, static_cast<std::uint8_t>(0x0F << set));
    }
    auto bytes = reinterpret_cast<const char*>(caller.bytes().data());
    return fuzz::scratchFile("EXITINFO.BBS", std::string_view(bytes, caller.bytes().size()));
  }();
  return path;
}

std::uint8_t callersFlagByte(int set, const std::string& /*exitInfoPath*/) {
  fuzz::require(set >= 0 && set < config::kFlagSets, "a flag line names one of the four sets");
  bbsfiles::ExitInfoRecord caller;
  fuzz::require(
      bbsfiles::readExitInfo(fuzz::opened(callerRecordPath(), platform::File::Mode::Read), caller),
      "the caller record reads");
  return caller.flagSet(set);
}

void checkSplit(std::string_view line) {
  fuzz::require(line.find_first_of("\r\n") == std::string_view::npos, "a line holds no CR or LF");
  config::ConfigLine split;
  if (!config::splitConfigLine(line, split)) return;
  fuzz::require(split.key.find(' ') == std::string::npos, "the keyword holds no blank");
  fuzz::require(line.size() == split.key.size() + 1 + split.value.size() &&
                    util::upperCased(std::string(line.substr(0, split.key.size()))) == split.key &&
                    line[split.key.size()] == ' ' &&
                    line.substr(split.key.size() + 1) == split.value,
                "the line is the keyword, one blank and the value as written");
}

bool hasSmallLetter(const std::string& text) {
  return text.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos;
}

void checkUpper(const std::string& value) {
  fuzz::require(!hasSmallLetter(value), "an upper-cased value holds no small letter");
}

void checkHeld(const std::string& value) {
  fuzz::require(value.size() <= config::kLongestValue,
                "no value held is longer than the door takes");
}

void checkModem(const std::string& value) {
  checkHeld(value);
  checkUpper(value);
  fuzz::require(value.find('|') == std::string::npos, "a modem string holds no \"|\"");
  fuzz::require(value.find('\n') == std::string::npos,
                "a modem string holds no LF (its CRs are the \"|\"s)");
}

void checkNoLineBreak(const std::string& value) {
  checkHeld(value);
  fuzz::require(value.find_first_of("\r\n") == std::string::npos,
                "no other value holds a CR or LF");
}

void checkSettings(const DoorConfig& c) {
  fuzz::require(c.areaCodeCount >= 0 && c.areaCodeCount <= config::kMaxAreaCodes,
                "at most sixteen area codes");
  fuzz::require(c.areaCodesInUse() <= c.areaCodeCount &&
                    (c.localDialWhole || c.areaCodesInUse() <= config::kAreaCodesByLocalPart),
                "five area codes in use, or sixteen dialling local numbers whole");
  for (int i = c.areaCodeCount; i < config::kMaxAreaCodes; ++i) {
    fuzz::require(c.areaCodes[i].empty(), "only the area codes given are filled");
  }
  fuzz::require(c.quickPhones.size() <= config::kMaxQuickPhones, "at most two quick phones");
  for (const std::string& phone : c.quickPhones) {
    checkUpper(phone);
    checkNoLineBreak(phone);
  }
  for (const config::Keyword& keyword : config::keywords()) {
    const auto field = std::get_if<std::string DoorConfig::*>(&keyword.field);
    if (!field) continue;
    const std::string& value = c.**field;
    if (keyword.form == config::ValueForm::modem) {
      checkModem(value);
      continue;
    }
    if (keyword.form == config::ValueForm::upper) checkUpper(value);
    checkNoLineBreak(value);
  }
  checkNoLineBreak(c.editPhone);
  bool anySet = false;
  for (int set = 0; set < config::kFlagSets; ++set) {
    anySet = anySet || c.flagSetConfigured[set];
    if (!c.flagSetConfigured[set]) {
      fuzz::require(c.newFlagBytes[set] == 0, "a set without a pattern keeps an empty byte");
    }
  }
  fuzz::require(anySet == c.flagPatternsConfigured, "flag patterns are marked with their sets");
  fuzz::require(c.editAllowed || !c.replaceDataPhone, "a data phone replaced may be edited");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path =
      fuzz::scratchFile("TS.CFG", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string text = fuzz::opened(path, platform::File::Mode::Read).readAll();

  DoorConfig settings;
  config::ConfigReader reader(settings, callersFlagByte);
  for (const std::string& line : config::configLines(text)) {
    checkSplit(line);
    reader.applyLine(line);
  }
  checkSettings(settings);
  return 0;
}
