/*
 * Copies the process environment into a list of strings and looks values up in it from the front.
 */
#include "platform/environment.h"

extern char** environ;

namespace platform {

Environment processEnvironment() {
  Environment entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

std::string environmentValue(const Environment& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    // The "=" test keeps a name from matching a longer one that begins with it.
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return {};
}

}  // namespace platform
