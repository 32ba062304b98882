// The settings of the configuration file, one field per keyword, with the
// defaults and the marks that tell whether a keyword was given.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/words.h"

namespace config {

constexpr int kMaxAreaCodes = 16;
// Dialled by their local part, the first five AREACODE lines count, as
// they always have; dialled whole (LOCALDIAL WHOLE), all sixteen.
constexpr int kAreaCodesByLocalPart = 5;
constexpr int kMaxQuickPhones = 2;
constexpr int kFlagSets = 4;  // A, B, C, D

struct DoorConfig {
  std::string sysopName;         // SYSOPNAME
  std::string sysName1;          // SYSNAME1
  std::string sysName2;          // SYSNAME2
  std::int16_t port = 0;         // PORT
  std::string dialPrefix;        // DIALPREFIX
  std::string longDistanceMode;  // LONGDISTANCE
  std::int16_t maxAttempts = 0;  // MAXATTEMPTS
  float modemTimeout = 0;        // MODEMTIMEOUT, seconds
  float userTimeout = 0;         // USERTIMEOUT, seconds
  std::string modemInit;         // MODEMINIT
  std::string modemReset;        // MODEMRESET
  std::string logPath;           // LOGPATH
  bool logEnabled = false;
  std::string logStyle{words::kBink};  // LOGSTYLE
  std::string userDir;                 // USERDIR
  bool phoneDirConfigured = false;
  std::string badNumber;  // BADNUMBER
  bool badNumberConfigured = false;
  std::string modemSuffix;                           // MODEMSUFFIX
  std::int16_t waitTime = 0;                         // WAITTIME
  std::string offHook;                               // OFFHOOK
  std::string onHook;                                // ONHOOK
  std::array<std::string, kMaxAreaCodes> areaCodes;  // AREACODE, entry 0 the BBS's own
  int areaCodeCount = 0;
  bool stripLocalToSeven = true;  // YOURCODELD NOSTRIP clears it
  bool localDialWhole = false;    // LOCALDIAL WHOLE
  std::string editPhone;          // EDITPHONE as written
  bool editAllowed = false;
  bool replaceDataPhone = false;
  std::vector<std::string> quickPhones;       // QUICKPHONE, at most two
  std::string validGoodbye;                   // VALIDGOODBYE
  std::string exitInfoPath = "exitinfo.bbs";  // EXITINFOPATH
  std::string invalidGoodbye;                 // INVALIDGOODBYE
  std::string ldGoodbye;                      // LDGOODBYE
  std::string yourCitySt;                     // YOURCITYST
  std::string hitAnyKey;                      // HITANYKEY
  std::string slowModem;                      // SLOWMODEM
  std::string displayMode;                    // DISPLAY
  std::int16_t foreground = 0;                // FOREGROUND
  std::int16_t background = 0;                // BACKGROUND
  std::int16_t windowForeground = 0;          // WINDOWFOREGROUND
  std::int16_t windowBackground = 0;          // WINDOWBACKGROUND
  std::int16_t windowFrame = 0;               // WINDOWFRAME
  std::int16_t secLevel = 0;                  // SECLEVEL
  bool secLevelConfigured = false;
  std::array<std::uint8_t, kFlagSets> newFlagBytes{};  // AFLAG to DFLAG
  std::array<bool, kFlagSets> flagSetConfigured{};
  bool flagPatternsConfigured = false;
  std::int16_t timeLimit = 0;  // TIMELIMIT
  bool timeLimitConfigured = false;
  std::int16_t ldStart = 0;  // LDSTART, HHMM
  bool ldWindowConfigured = false;
  std::int16_t ldStop = 0;                                   // LDSTOP, HHMM
  std::string twitLine = "SYS ERROR - disconnecting . . .";  // TWITLINE
  // The dial plan: without TRUNKPREFIX North America's.
  std::string trunkPrefix;  // TRUNKPREFIX: digits, or NONE for a closed plan
  bool dialPlanConfigured = false;
  std::string intlPrefix;   // INTLPREFIX
  std::string countryCode;  // COUNTRYCODE
  // NEVERDIAL, every line's words: national prefixes and number types
  // the door never dials.
  std::vector<std::string> neverDial;

  bool direct() const { return displayMode == words::kDirect; }
  // How many AREACODE lines the door uses.
  int areaCodesInUse() const {
    return localDialWhole ? areaCodeCount : std::min(areaCodeCount, kAreaCodesByLocalPart);
  }
};

}  // namespace config
