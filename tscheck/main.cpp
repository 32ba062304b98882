// tscheck: checks a configuration file the way the door reads it, the files
// it names and the serial port it leads to, before the BBS runs the door.
// Exit status 0 without errors, 1 with errors, 2 for a wrong command line.
#include <iostream>
#include <optional>
#include <string>

#include "door/command_line.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/stderr_sink.h"
#include "tscheck/config_check.h"
#include "util/program_info.h"

namespace {

constexpr const char* kHelp =
    "Usage: tscheck [--no-port | --modem] [CONFIG]\n"
    "Checks a Tessaly configuration file (ts.cfg when none is named) the way the door\n"
    "reads it: lines the door ignores or reads otherwise than they look, settings\n"
    "whose absence ends every visit, the files it names and the serial port it\n"
    "leads to (TESSALY_COM1, ...). Run it where the BBS runs the door, with the same\n"
    "TESSALY_* settings in the environment.\n"
    "\n"
    "Each finding is one line, \"FILE:LINE: error: ...\", \"warning: ...\" or\n"
    "\"note: ...\". Exit status: 0 without errors, 1 with errors, 2 for a wrong\n"
    "command line.\n"
    "\n"
    "  --no-port      check the configuration and its files, but leave the line\n"
    "                 alone (it is not opened)\n"
    "  --modem        also talk to the modem: send MODEMRESET and MODEMINIT as the\n"
    "                 door does, then AT&V, and show what it answers\n"
    "  -h, --help     show this text and end\n"
    "  -V, --version  show the version and end\n"
    "  --             ends the options: what follows is the configuration file\n"
    "\n"
    "See tscheck(1) and ts.cfg(5).\n";

// The exit status of a wrong command line.
constexpr int kWrongCommandLine = 2;

// Gives "no errors", "1 error" or "2 errors"; the word must form its plural with a plain s.
std::string counted(std::size_t count, const std::string& word) {
  if (count == 0) return "no " + word + "s";
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// What the command line asks that tscheck cannot do; none when it asks
// nothing of the kind.
std::optional<std::string> commandLineProblem(const util::ProgramOptions& options,
                                              const door::CommandWords& words) {
  if (options.has("--no-port") && options.has("--modem")) {
    return "--modem talks over the line that --no-port leaves alone";
  }
  if (words.count > 1) return "more than one configuration file named";
  return std::nullopt;
}

// --no-port: the line is not opened.
tscheck::PortOutcome portLeftAlone(const platform::PortSetting&) {
  tscheck::PortOutcome outcome;
  // Sets this outcome apart from a failed opening, which also has opened false.
  outcome.leftAlone = tscheck::LeftAlone::asked;
  return outcome;
}

// A configuration file that cannot be read, reported as the checks
// report; the exit status.
int unreadable(const std::string& shown, const std::string& path, const std::string& why) {
  const tscheck::Report report{.severity = tscheck::Severity::error,
                               .text = "cannot be read: " + why + " (tried " + path +
                                       "): the door ends every run with ERRORLEVEL 1"};
  std::cout << tscheck::formatReport(shown, report) << '\n';
  return 1;
}

// The reports on the configuration text, each a line, then their count;
// the exit status.
int check(const std::string& shown, const std::string& text,
          const platform::Environment& environment, const util::ProgramOptions& options) {
  const tscheck::PortProbe probe = [&](const platform::PortSetting& setting) {
    return options.has("--no-port") ? portLeftAlone(setting) : tscheck::probePort(setting);
  };
  tscheck::ModemProbe modemProbe;
  if (options.has("--modem")) {
    modemProbe = [](const platform::PortSetting& setting, std::uint32_t rate,
                    const config::DoorConfig& config) {
      return tscheck::probeModem(setting, rate, config);
    };
  }
  std::size_t errors = 0;
  std::size_t warnings = 0;
  for (const tscheck::Report& report : tscheck::checkConfig(text, environment, probe, modemProbe)) {
    std::cout << tscheck::formatReport(shown, report) << '\n';
    errors += report.severity == tscheck::Severity::error;
    warnings += report.severity == tscheck::Severity::warning;
  }
  std::cout << shown << ": " << counted(errors, "error") << ", " << counted(warnings, "warning")
            << '\n';
  return errors == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const util::ProgramOptions options = util::readOptions(argc, argv, {"--no-port", "--modem"});
  const platform::StderrSink stderrSink("tscheck");
  if (const std::optional<std::string> refused = util::refusedOption(options)) {
    stderrSink.refuseCommandLine(*refused, util::usageLine(kHelp));
    return kWrongCommandLine;
  }
  if (util::answersInfoRequest(options, "tscheck", kHelp)) return 0;
  const door::CommandWords words = door::splitCommandTail(door::commandTail(options.words));
  if (const std::optional<std::string> problem = commandLineProblem(options, words)) {
    stderrSink.refuseCommandLine(*problem, util::usageLine(kHelp));
    return kWrongCommandLine;
  }
  // The name as the sysop typed it for the reports; the door's own
  // reading of it for the file.
  const std::string shown = words.count == 0 ? "ts.cfg" : options.words[0];
  const std::string configPath = words.count == 0 ? "ts.cfg" : words.first;
  const platform::Environment environment = platform::processEnvironment();
  const std::string path = platform::DosFiles(environment).resolve(configPath);
  platform::File file;
  if (const platform::Outcome opened = file.open(path, platform::File::Mode::Read); !opened) {
    return unreadable(shown, path, opened.why());
  }
  return check(shown, file.readAll(), environment, options);
}
