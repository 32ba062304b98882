/*
 * Gives the door a temporary directory as the process's current directory, runs it there in a
 * simulated world, and reads back the files it leaves. Input files are written before run;
 * readFile, exists and logEntries then look at the same directory. The world belongs to the Visit
 * and outlives a run, so a second run goes on with the same clock, modem and screen.
 */
#include "sim/visit.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "door/door_run.h"

namespace sim {

bbsfiles::ExitInfoRecord makeCallerRecord(const CallerFields& fields) {
  bbsfiles::ExitInfoRecord record(*fields.layout);
  // The fill comes before the setters, so a byte no setter covers keeps its pattern value; the
  // cast wraps it, so index 37 gives 262 - 256 = 6.
  for (std::size_t i = 0; i < record.bytes().size(); ++i) {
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
  char pattern[] = "/tmp/tessaly-visit-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("no scratch directory");
  dir_ = pattern;
  previousDir_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
}

// The old current directory is restored first, so the process is not left standing in a deleted
// one.
Visit::~Visit() {
  std::filesystem::current_path(previousDir_);
  std::filesystem::remove_all(dir_);
}

void Visit::writeFile(const std::string& name, const std::string& content) {
  std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string; exists tells the two apart.
std::string Visit::readFile(const std::string& name) const {
  std::ifstream in(dir_ + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Visit::exists(const std::string& name) const {
  return std::filesystem::exists(dir_ + "/" + name);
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

// Lines without " TSLY " are dropped. The 6 is the length of that tag, and the first one found
// splits the line, so "! ... TSLY Lost Carrier" gives "! Lost Carrier".
std::vector<std::string> Visit::logEntries(const std::string& name) const {
  std::vector<std::string> entries;
  std::istringstream lines(readFile(name));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t text = line.find(" TSLY ");
    if (text != std::string::npos)
      entries.push_back(line.substr(0, 1) + " " + line.substr(text + 6));
  }
  return entries;
}

}  // namespace sim
