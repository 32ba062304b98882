/*
 * Sorts the command line into flags, options and plain words, then answers from that result.
 * readOptions runs first, and the other functions that take its structure only read it. An unknown
 * option does not stop the parsing, so a later --help is still seen.
 */
#include "util/program_info.h"

#include <algorithm>
#include <iostream>

#include "util/version.h"

namespace util {

bool ProgramOptions::has(std::string_view option) const {
  return std::find(given.begin(), given.end(), option) != given.end();
}

ProgramOptions readOptions(int argc, char** argv, std::initializer_list<std::string_view> own) {
  ProgramOptions options;
  bool ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // Tested first, so that after "--" even "-h" stays a word.
    if (ended || !word.starts_with('-') || word == "-") {
      options.words.emplace_back(word);
    } else if (word == "--") {
      ended = true;
    } else if (word == "--help" || word == "-h") {
      options.help = true;
    } else if (word == "--version" || word == "-V") {
      options.version = true;
    } else if (std::find(own.begin(), own.end(), word) != own.end()) {
      options.given.emplace_back(word);
    } else if (word.starts_with("--") && options.unknown.empty()) {
      // A second unknown option fits neither this branch nor the next and is dropped: "--config=x
      // --other" keeps "--config=x".
      options.unknown = word;
    } else if (!word.starts_with("--")) {
      options.words.emplace_back(word);  // -x: a name, as DOS took it
    }
  }
  return options;
}

bool answersInfoRequest(const ProgramOptions& options, std::string_view program,
                        std::string_view help) {
  if (options.help) {
    std::cout << help;
  } else if (options.version) {
    // Cuts at the first blank: "1.25R " gives "1.25R".
    std::string_view version = kVersionText.substr(0, kVersionText.find(' '));
    std::cout << program << " (Tessaly) " << version << '\n';
  } else {
    return false;
  }
  std::cout.flush();
  return true;
}

std::string_view usageLine(std::string_view help) {
  // The result points into help's text, which must outlive it; without a line end it is the whole
  // text.
  return help.substr(0, help.find('\n'));
}

std::optional<std::string> refusedOption(const ProgramOptions& options) {
  if (options.unknown.empty()) return std::nullopt;
  return "unknown option " + options.unknown;
}

}  // namespace util
