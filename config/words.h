// The words a setting's value may hold that the door gives a meaning to,
// named once for the keyword table (keywords.h) and for each place that
// compares a setting with one of them.
#pragma once

#include <string_view>

namespace config::words {

inline constexpr std::string_view kNoLdCall = "NOLDCALL";    // LONGDISTANCE
inline constexpr std::string_view kLdCall = "LDCALL";        // LONGDISTANCE
inline constexpr std::string_view kDirect = "DIRECT";        // DISPLAY
inline constexpr std::string_view kNoStrip = "NOSTRIP";      // YOURCODELD
inline constexpr std::string_view kWhole = "WHOLE";          // LOCALDIAL
inline constexpr std::string_view kNoAtz = "NOATZ";          // MODEMRESET
inline constexpr std::string_view kYes = "YES";              // HITANYKEY
inline constexpr std::string_view kOff = "OFF";              // SLOWMODEM
inline constexpr std::string_view kHomePhone = "HOMEPHONE";  // QUICKPHONE
inline constexpr std::string_view kDataPhone = "DATAPHONE";  // QUICKPHONE
inline constexpr std::string_view kBink = "BINK";            // LOGSTYLE
inline constexpr std::string_view kFd = "FD";                // LOGSTYLE
inline constexpr std::string_view kNoEdit = "0";             // EDITPHONE
inline constexpr std::string_view kEdit = "1";               // EDITPHONE
inline constexpr std::string_view kEditAndStore = "2";       // EDITPHONE

}  // namespace config::words
