// The door's command line: at most one word, the configuration file name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace door {

// The most words the command line may hold.
constexpr int kMaxArgs = 1;

// What `tessaly --help` shows.
extern const std::string_view kHelpText;

// The command tail as DOS hands it to the door: the program's words (the
// options taken out) joined with one blank each.
std::string commandTail(const std::vector<std::string>& words);

struct CommandWords {
  int count = 0;
  std::string first;  // empty when there is none
};
// Leading blanks removed, a to z upper-cased, ended at the first 13 or 0,
// split at blanks and tabs.
CommandWords splitCommandTail(std::string_view tail);

// The command interpreter named by the first of the first hundred
// environment entries whose first seven characters, upper-cased, are
// COMSPEC: the rest upper-cased, without blanks and "=". Empty without one.
std::string findComspec(const platform::Environment& environment);

}  // namespace door
