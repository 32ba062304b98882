// dirscrub, the sysop's phone directory converter: finds the phone
// directory through the USERDIR line of ts.cfg in the current directory,
// asks at the local keyboard, and rewrites the number of every record
// without "-", "(" and ")". It always ends with exit code 0.
#include <initializer_list>
#include <iostream>
#include <string>

#include "config/config_reader.h"
#include "dirscrub/convert.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/keyboard.h"
#include "platform/stdin_keys.h"
#include "util/program_info.h"

namespace dirscrub {
namespace {

constexpr const char* kConfigName = "ts.cfg";
constexpr const char* kHelp =
    "Usage: dirscrub\n"
    "Removes \"-\", \"(\" and \")\" from every number in the phone directory that the\n"
    "USERDIR line of ts.cfg in the current directory names, once Enter is pressed\n"
    "(Esc leaves the file alone). Run it while no door is running. It always ends\n"
    "with exit code 0.\n"
    "\n"
    "  -h, --help     show this text and end\n"
    "  -V, --version  show the version and end\n"
    "\n"
    "See dirscrub(1).\n";

void printLines(std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) std::cout << line << '\n';
  std::cout.flush();
}

// The value of the last USERDIR line; empty without one.
std::string userDirOf(const std::string& configText) {
  std::string userDirPath;
  config::ConfigLine split;
  for (const std::string& line : config::configLines(configText)) {
    if (config::splitConfigLine(line, split) && split.key == "USERDIR") userDirPath = split.value;
  }
  return userDirPath;
}

// Enter or Esc at the local keyboard; true for Enter.
bool sysopConfirms() {
  platform::Keyboard keyboard;
  platform::StdinKeys stdinKeys(keyboard);
  return platform::waitForKeyIn(keyboard, stdinKeys, "\r\x1b") == '\r';
}

void run(const platform::DosFiles& files) {
  printLines({"", "Dirscrub; v1.00", "", "Reading TS.CFG file...", ""});
  platform::File config;
  if (!platform::fileExists(files, kConfigName) ||
      !config.open(files.resolve(kConfigName), platform::File::Mode::Read)) {
    printLines({"", "Could not open TS.CFG - aborting run."});
    return;
  }
  std::string userDirPath = userDirOf(config.readAll());
  config.close();

  if (!platform::fileExists(files, userDirPath)) {
    printLines({"User Directory: " + userDirPath + " does not exist.. Aborting Run."});
    return;
  }
  const std::string path = files.resolve(userDirPath);
  platform::File directory;
  if (!directory.open(path, platform::File::Mode::ReadWrite)) {
    printLines(
        {"User Directory: " + userDirPath + " could not be opened for writing - aborting run."});
    return;
  }

  printLines({"This program will remove these chars from your User Directory:", " - ( ) ",
              "Hit <ENTER> to convert - Hit <ESC> to Abort."});
  if (!sysopConfirms()) {
    printLines({"", "The User Directory was not converted.", "Thanks for using Dirscrub."});
    return;
  }
  const platform::Reported<Conversion> conversion = convertDirectory(directory, path);
  directory.close();
  if (conversion.result == Conversion::Failed) {
    printLines({"User Directory: " + userDirPath + " could not be converted (" +
                conversion.outcome.why() + ") - it is left as it was."});
    return;
  }
  printLines({"Conversion Completed!", "", ""});
}

}  // namespace
}  // namespace dirscrub

int main(int argc, char** argv) {
  if (util::answersInfoRequest(util::readOptions(argc, argv), "dirscrub", dirscrub::kHelp)) {
    return 0;
  }
  try {
    dirscrub::run(platform::DosFiles(platform::processEnvironment()));
  } catch (...) {
    // The sysop's batch file expects 0 whatever happened; the converted
    // directory takes the old one's place whole or not at all.
  }
  return 0;
}
