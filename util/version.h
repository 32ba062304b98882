// The release's version, as the door's greeting and every program's
// --version show it; the build reads it from here too.
#pragma once

#include <string_view>

namespace util {

constexpr std::string_view kVersionText = "1.25R ";

}  // namespace util
