#include "door/command_line.h"

#include <algorithm>

#include "util/text.h"

namespace door {

std::string commandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

CommandWords splitCommandTail(std::string_view tail) {
  tail = tail.substr(0, std::min(tail.find('\r'), tail.find('\0')));
  std::string text = util::upperCased(std::string(tail));
  CommandWords words;
  std::size_t at = 0;
  for (;;) {
    at = text.find_first_not_of(" \t", at);
    if (at == std::string::npos) break;
    std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
    if (words.count++ == 0) words.first = text.substr(at, end - at);
    at = end;
  }
  return words;
}

std::string findComspec(const platform::Environment& environment) {
  const std::size_t entries = std::min<std::size_t>(environment.size(), 100);
  for (std::size_t i = 0; i < entries; ++i) {
    std::string entry = util::upperCased(environment[i]);
    if (entry.compare(0, 7, "COMSPEC") != 0) continue;
    entry.erase(0, 7);
    util::removeChar(entry, ' ');
    util::removeChar(entry, '=');
    return entry;
  }
  return {};
}

}  // namespace door
