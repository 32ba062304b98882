// Standard error, where a program tells the sysop what went wrong: one
// line for each problem, headed by the program's name. The program's main
// owns it and hands it to whatever has something to tell.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

class StderrSink {
 public:
  explicit StderrSink(std::string_view program) : program_(program) {}

  void tell(std::string_view problem) const {
    std::fprintf(stderr, "%s: %.*s\n", program_.c_str(), static_cast<int>(problem.size()),
                 problem.data());
  }

  // A command line the program does not take: the problem, then the
  // usage line as it is.
  void refuseCommandLine(std::string_view problem, std::string_view usage) const {
    tell(problem);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(usage.size()), usage.data());
  }

 private:
  std::string program_;
};

}  // namespace platform
