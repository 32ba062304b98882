// The control characters the door's texts and its input share.
#pragma once

#include <string_view>

namespace util {

constexpr std::string_view kCR = "\r";
constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kFF = "\f";
constexpr char kEsc = 27;
constexpr char kBs = 8;
constexpr char kBell = 7;

}  // namespace util
