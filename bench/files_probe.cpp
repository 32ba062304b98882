// files_probe: runs one of the door's file checks on a file, for
// bench/files.py to time against the system's own tools.
//
//   files_probe scan PHONE_DIRECTORY NUMBER       the duplicate scan
//   files_probe badnumber BAD_NUMBER_FILE NUMBER  the bad-number check
//   files_probe peak PROGRAM [ARGUMENT...]        a program's peak memory
//   files_probe none                              nothing: what loading it costs
//
// scan and badnumber print what the check found; exit code 2 on a wrong
// command line or a file that cannot be used. peak runs the program with
// this one's input and output, then prints "peak-kb N" on standard error
// and ends with the program's exit code. Taken from a small process like
// this one, the figure is the program's own: a child's peak counts the
// memory of the process it was started from.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bbsfiles/bad_numbers.h"
#include "bbsfiles/phone_directory.h"
#include "platform/stderr_sink.h"
#include "util/version.h"

namespace {

const platform::StderrSink kStderr("files_probe");

// A file the check cannot use: exit code 2.
int unusable(const std::string& path, const platform::Outcome& outcome) {
  kStderr.tell(path + ": " + outcome.why());
  return 2;
}

int scan(const std::string& path, const std::string& number) {
  bbsfiles::PhoneDirectory directory;
  if (const platform::Outcome opened = directory.open(path); !opened) {
    return unusable(path, opened);
  }
  std::puts(directory.scan(bbsfiles::ChosenLine(number, bbsfiles::NumberPlan{})) ? "duplicate"
                                                                                 : "clear");
  return 0;
}

int badNumber(const std::string& path, const std::string& number) {
  using Result = bbsfiles::BadNumberResult;
  const bbsfiles::BadNumberCheck check = bbsfiles::checkBadNumber(
      path, bbsfiles::ChosenLine(number, bbsfiles::NumberPlan{}), util::kVersionText);
  if (check.result == Result::Unusable) return unusable(path, check.outcome);
  std::puts(check.result == Result::Flagged ? "flagged" : "passed");
  return 0;
}

int peak(char** program) {
  const pid_t child = fork();
  if (child == 0) {
    execv(program[0], program);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return 2;
  std::fprintf(stderr, "peak-kb %ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

int usage() {
  std::fputs(
      "usage: files_probe scan|badnumber FILE NUMBER, files_probe peak PROGRAM..., or files_probe "
      "none\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 2 ? argv[1] : "";
  if (what == "peak") return peak(argv + 2);
  if (argc == 2 && std::string(argv[1]) == "none") return 0;
  if (argc != 4) return usage();
  if (what == "scan") return scan(argv[2], argv[3]);
  if (what == "badnumber") return badNumber(argv[2], argv[3]);
  return usage();
}
