#include "door/caller_record.h"

#include "door/aborts.h"

namespace door {

namespace {
constexpr std::string_view kLabel = "EXITINFOPATH";
}  // namespace

// A file too short to hold a record is refused like a missing one (read
// as zeros it would be a nameless local caller), and so is one whose size
// tells no layout for sure (read by the wrong offsets, a field the caller
// filled would be taken as the password).
StepOutcome<> loadCallerRecord(const RunParts& run, const std::string& name) {
  StepOutcome<platform::File> file = openOrAbort(run, kLabel, name);
  if (file.ended()) return file.end();
  if (!bbsfiles::readExitInfo(*file, run.record)) {
    return abortUnopened(run, kLabel, name, bbsfiles::readableSize(file->size()).why());
  }
  return {};
}

// What would only fail after the password is found now, before anyone is
// called: a password that cannot be checked, a record that cannot be
// written back.
StepOutcome<> checkCallerRecord(const RunParts& run) {
  const std::string& name = run.config.exitInfoPath;
  if (run.record.remoteAccess2() && run.record.password().empty()) {
    return abortUnopened(
        run, kLabel, name,
        "a RemoteAccess 2.x record with an empty plain password (RA 2.0x keeps only a "
        "CRC of it), so the caller's password cannot be checked");
  }
  if (!callerRecordWillBeWritten(run.config)) return {};
  if (const platform::Outcome replace =
          bbsfiles::canReplaceExitInfo(run.platform.files.resolve(name));
      !replace) {
    return abortUnopened(run, kLabel, name, replace.why());
  }
  return {};
}

bool callerRecordWillBeWritten(const config::DoorConfig& config) {
  return config.secLevelConfigured || config.flagPatternsConfigured;
}

// A record that cannot be written back ends the run like a missing file,
// with the old record in place, so the log never tells of an upgrade or a
// twit that did not happen.
StepOutcome<> saveCallerRecord(const RunParts& run) {
  const std::string& name = run.config.exitInfoPath;
  if (const platform::Outcome written =
          bbsfiles::writeExitInfo(run.platform.files.resolve(name), run.record);
      !written) {
    return abortUnopened(run, kLabel, name, written.why());
  }
  return {};
}

}  // namespace door
