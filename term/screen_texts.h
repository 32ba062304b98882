// The fixed texts of the local screen: the status bar's legends and the
// banner's second line.
#pragma once

#include <string_view>

namespace term {

constexpr std::string_view kRaVersionText = " RemoteAccess Version ";
constexpr std::string_view kUpdateLegend = "Upd: S T F P L ";
constexpr std::string_view kHotKeyLegend = " <F1>Chat <F2>DOS <F10>Twit  ";

}  // namespace term
