// The texts and characters the whole door shares.
#pragma once

#include <string_view>

namespace util {

// Compile-time texts, control characters and limits. The version text ends in a blank, which
// answersInfoRequest takes as the end of the number.
constexpr std::string_view kVersionText = "1.25R ";
constexpr std::string_view kRaVersionText = " RemoteAccess Version ";
// Three letters a month without separators: March starts at offset 6.
constexpr std::string_view kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr std::string_view kCR = "\r";
constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kFF = "\f";
constexpr char kEsc = 27;
constexpr char kBs = 8;
constexpr char kBell = 7;
constexpr std::string_view kUpdateLegend = "Upd: S T F P L ";
constexpr std::string_view kHotKeyLegend = " <F1>Chat <F2>DOS <F10>Twit  ";
constexpr int kMaxArgs = 1;

}  // namespace util
