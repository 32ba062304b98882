// --help and --version, which each of the programs answers on standard
// output before it does anything else.
#pragma once

#include <iostream>
#include <string_view>

#include "util/constants.h"

namespace util {

// True when the command line is the one word --help or --version; the
// answer is then on standard output. Any other command line is the
// program's own business.
inline bool answersInfoRequest(int argc, char** argv, std::string_view program,
                               std::string_view help) {
  if (argc != 2) return false;
  std::string_view word = argv[1];
  if (word == "--help") {
    std::cout << help;
  } else if (word == "--version") {
    std::string_view version = kVersionText.substr(0, kVersionText.find(' '));
    std::cout << program << " (Tessaly) " << version << '\n';
  } else {
    return false;
  }
  std::cout.flush();
  return true;
}

}  // namespace util
