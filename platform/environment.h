// The process environment as DOS kept it: an ordered list of NAME=value
// entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Environment = std::vector<std::string>;

// The entries of this process, in order.
Environment processEnvironment();

// The value of the first entry named exactly name, or empty.
std::string environmentValue(const Environment& environment, std::string_view name);

}  // namespace platform
