/*
 * Prepares a visit as files and runs the door on them: the process works in a scratch directory,
 * where configuration and caller record must be written before run() if the door is to find them.
 * The log and the record are read back by name afterwards. The world outlives a run, so a second
 * one meets the clock, modem and files as the first left them.
 */
#include "sim/visit.h"

#include <filesystem>
#include <stdexcept>

#include "door/door_run.h"
#include "logging/tests/log_entries.h"

namespace sim {

bbsfiles::ExitInfoRecord makeCallerRecord(const CallerFields& fields) {
  bbsfiles::ExitInfoRecord record(*fields.layout);
  for (std::size_t i = 0; i < record.bytes().size(); ++i) {
    // The cast keeps the low byte: index 36 gives 255, index 37 gives 262, stored as 6. The
    // setters come after this fill, which would otherwise overwrite their fields.
    record.bytes()[i] = static_cast<std::uint8_t>(i * 7 + 3);  // the BBS's own bytes
  }
  record.setBaudRate(fields.baudRate);
  record.setUserName(fields.userName);
  record.setLocation(fields.location);
  record.setPassword(fields.password);
  record.setDataPhone(fields.dataPhone);
  record.setHomePhone(fields.homePhone);
  record.setFlagSet(0, fields.flagA);
  record.setUserRecordNumber(fields.userRecordNumber);
  return record;
}

Visit::Visit() {
  // Checked before the current directory changes, since a constructor that throws gets no
  // destructor call.
  if (dir_.path().empty()) throw std::runtime_error("no scratch directory");
  previousDir_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
}

Visit::~Visit() {
  // Runs before dir_ is destroyed, so the process has left the scratch directory by then.
  std::filesystem::current_path(previousDir_);
}

void Visit::writeFile(const std::string& name, const std::string& content) {
  dir_.write(name, content);
}

std::string Visit::readFile(const std::string& name) const {
  return dir_.read(name);
}

bool Visit::exists(const std::string& name) const {
  return std::filesystem::exists(dir_ / name);
}

void Visit::writeConfig(const std::vector<std::string>& lines, const std::string& name) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  writeFile(name, text);
}

void Visit::writeCaller(const CallerFields& fields, const std::string& name) {
  const bbsfiles::ExitInfoRecord record = makeCallerRecord(fields);
  std::string bytes(record.bytes().begin(), record.bytes().end());
  if (!record.remoteAccess2()) bytes += std::string(24, '\xEE');
  writeFile(name, bytes);
}

int Visit::run(const std::string& commandTail) {
  door::DoorRun door(world.platform());
  const int errorLevel = door.run(commandTail);
  reasons_ = door.reasons();
  return errorLevel;
}

std::vector<std::string> Visit::logEntries(const std::string& name) const {
  return logging::testing::logEntries(readFile(name));
}

}  // namespace sim
