// tscheck's look at a configuration file before the BBS runs the door on
// it: the lines the door ignores or reads otherwise than they look, the
// settings whose absence ends every visit, the files it names and the
// serial port it leads to. The file is read with the door's own reader,
// and names are resolved with the door's own DOS-name rules.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/door_config.h"
#include "platform/environment.h"
#include "platform/serial/serial_line.h"
#include "tscheck/modem_talk.h"

namespace tscheck {

enum class Severity { note, warning, error };

struct Report {
  int line = 0;  // 0: the file as a whole
  Severity severity = Severity::note;
  std::string text;
  bool operator==(const Report&) const = default;
};

// Why a line was not opened at all.
enum class LeftAlone { no, asked, console };

// What opening a port gave.
struct PortOutcome {
  bool opened = false;
  bool carrier = false;
  std::string problem;  // the line's own account of what went wrong
  LeftAlone leftAlone = LeftAlone::no;
  std::optional<ModemTalk> modem = {};  // --modem: the talk, once the line opened
};
using PortProbe = std::function<PortOutcome(const platform::PortSetting&)>;

// What is done on a line while it is open.
using WhileOpen = std::function<void(platform::SerialLine&, PortOutcome&)>;

// Opens the line the way the door does, within the back end's own time
// limits, looks at carrier detect, does whileOpen and closes it again,
// which puts the line's settings back. The system console is left alone.
PortOutcome probePort(const platform::PortSetting& setting, const platform::LinePlaces& places = {},
                      const WhileOpen& whileOpen = {});
// The same for a line made already.
PortOutcome probeLine(platform::SerialLine& line, const WhileOpen& whileOpen = {});

// tscheck --modem: the port probed with a talk to the modem over the line
// set to rate, as the door would before a call-back (see modem_talk.h).
using ModemProbe = std::function<PortOutcome(const platform::PortSetting&, std::uint32_t rate,
                                             const config::DoorConfig&)>;
PortOutcome probeModem(const platform::PortSetting& setting, std::uint32_t rate,
                       const config::DoorConfig& config, const platform::LinePlaces& places = {});

// Every report on the configuration text, ordered by line, the reports on
// the file as a whole last. Relative file names are taken from the
// current directory, as the door takes them.
// With a modem probe, the port is probed with it: the modem is talked to.
std::vector<Report> checkConfig(std::string_view text, const platform::Environment& environment,
                                const PortProbe& probe, const ModemProbe& modemProbe = {});

// "NAME:LINE: error: text", or "NAME: error: text" for the whole file.
std::string formatReport(std::string_view configName, const Report& report);

}  // namespace tscheck
