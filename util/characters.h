// The control characters the door's texts and its input share.
#pragma once

#include <string>
#include <string_view>

namespace util {

constexpr std::string_view kCR = "\r";
// The line end of every text the door writes (screens, log, files); a
// string, so it joins other texts as it is.
inline const std::string kCRLF = "\r\n";
constexpr std::string_view kFF = "\f";
constexpr char kEsc = 27;
constexpr char kBs = 8;
constexpr char kBell = 7;

}  // namespace util
