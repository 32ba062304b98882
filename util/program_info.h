// The options each of the programs reads before its own words: --help
// (-h) and --version (-V), answered on standard output before anything
// else is done, the program's own options, and "--", after which every
// word is the program's own. Any other word that starts with "--" is
// refused, not taken for a file name.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace util {

struct ProgramOptions {
  bool help = false;
  bool version = false;
  std::vector<std::string> given;  // of the program's own options
  std::string unknown;             // the first --word that is no option
  std::vector<std::string> words;  // the rest, in order
  bool has(std::string_view option) const;
};

// own: the program's own options ("--no-port").
ProgramOptions readOptions(int argc, char** argv, std::initializer_list<std::string_view> own = {});

// Shows the help or the version on standard output; true when it did.
bool answersInfoRequest(const ProgramOptions& options, std::string_view program,
                        std::string_view help);

// The usage line: the first line of a help text.
std::string_view usageLine(std::string_view help);

// For an unknown option, what the program tells: "unknown option
// --WORD"; none without one.
std::optional<std::string> refusedOption(const ProgramOptions& options);

}  // namespace util
