// The files the settings name, found the way the door finds them: DOS
// names, letters in any case, drive letters through TESSALY_DRIVE_<letter>.
// A file the door only reads must be there; one it writes must be
// writable, or creatable in its folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "bbsfiles/exit_info.h"
#include "config/words.h"
#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/outcome.h"
#include "tscheck/checker.h"

namespace tscheck {
namespace {

// Whether the path opens with these flags, and why not.
platform::Outcome opens(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return platform::Outcome::failed(std::strerror(errno));
  ::close(fd);
  return {};
}

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the folder can take a new file, and why not.
platform::Outcome takesNewFile(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    return platform::Outcome::failed("its folder " + folder + " does not exist");
  }
  if (!S_ISDIR(info.st_mode)) return platform::Outcome::failed(folder + " is not a folder");
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return platform::Outcome::failed("its folder " + folder + " cannot be written (" +
                                     std::strerror(errno) + ")");
  }
  return {};
}

// KEY "name", with the Linux path where it differs.
std::string named(const std::string& key, const std::string& name, const std::string& path) {
  return key + " " + quoted(name) + (path != name ? " (" + path + ")" : "");
}

// The TESSALY_DRIVE_<letter> a name's drive letter needs and the
// environment lacks; none when the name has no drive letter or its
// variable is set.
std::optional<std::string> unmappedDrive(const platform::Environment& environment,
                                         const std::string& name) {
  if (name.size() < 2 || name[1] != ':' || !std::isalpha(static_cast<unsigned char>(name[0]))) {
    return std::nullopt;
  }
  const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  const std::string variable = std::string("TESSALY_DRIVE_") + drive;
  if (!platform::environmentValue(environment, variable).empty()) return std::nullopt;
  return variable;
}

// What is at a path: missing (nothing, or a name on the way that is no
// folder), or there, and then whether it is a plain file, and why not.
struct Found {
  bool missing = false;
  platform::Outcome plainFile;
};

Found foundAt(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int error = errno;
    return {error == ENOENT || error == ENOTDIR, platform::Outcome::failed(std::strerror(error))};
  }
  if (S_ISREG(info.st_mode)) return {};
  return {false, platform::Outcome::failed(S_ISDIR(info.st_mode) ? "a folder, not a file"
                                                                 : "not a plain file")};
}

// Whether what was found is a plain file that opens with these flags, and
// why not.
platform::Outcome opensAsPlainFile(const Found& found, const std::string& path, int flags) {
  if (!found.plainFile) return found.plainFile;
  return opens(path, flags);
}

}  // namespace

void Checker::checkFiles() {
  checkCallerRecord();
  struct Written {
    const char* key;
    bool configured;
    const std::string& name;
    const char* without;
  };
  for (const Written& file : {
           Written{"LOGPATH", config_.logEnabled, config_.logPath, "nothing is logged"},
           Written{"USERDIR", config_.phoneDirConfigured, config_.userDir,
                   "numbers are not checked for duplicates and verified numbers are not kept"},
           Written{"BADNUMBER", config_.badNumberConfigured, config_.badNumber,
                   "numbers are not checked against a bad-number list, and a voice answer locks "
                   "no number out"},
       }) {
    if (file.configured) {
      checkWritable(file.key, file.name);
    } else {
      report(0, Severity::warning, std::string("no ") + file.key + ": " + file.without);
    }
  }
  checkReadable("VALIDGOODBYE", config_.validGoodbye,
                "a verified caller is not upgraded, and the run ends with ERRORLEVEL 1");
  checkReadable("INVALIDGOODBYE", config_.invalidGoodbye,
                "a caller who is not verified ends with ERRORLEVEL 1 instead of 2");
  const bool refusals = config_.longDistanceMode == config::words::kNoLdCall ||
                        (config_.ldWindowConfigured && config_.ldStart > config_.ldStop + 1);
  if (refusals || !config_.ldGoodbye.empty()) {
    checkReadable(
        "LDGOODBYE", config_.ldGoodbye,
        refusals ? "a refused long-distance call-back ends with ERRORLEVEL 1 instead of 7" : "");
  }
}

// EXITINFO.BBS is written by the BBS for each caller, so it may well be
// missing while no caller is online; its folder must be there, and a file
// that is there must take the door's read and write.
void Checker::checkCallerRecord() {
  const std::string& name = config_.exitInfoPath;
  const int line = lastLine("EXITINFOPATH");
  for (const Occurrence& read : flagReads_) {
    if (read.value == name) continue;
    report(read.line, Severity::error,
           "this flag line reads the caller record from " + quoted(read.value) +
               ", the EXITINFOPATH known here; EXITINFOPATH " + quoted(name) +
               " comes later: the door ends every run with ERRORLEVEL 1 where that file is not "
               "there, and takes the kept flags (N) from it where it is");
  }
  if (name.empty()) {
    report(line, Severity::error, "EXITINFOPATH is empty: every run ends with ERRORLEVEL 1");
    return;
  }
  noteDrive(line, "EXITINFOPATH", name);
  const std::string path = files_.resolve(name);
  const std::string what = named("EXITINFOPATH", name, path);
  const Found found = foundAt(path);
  if (found.missing) {
    if (const platform::Outcome folder = takesNewFile(folderOf(path)); !folder) {
      report(line, Severity::error,
             what + ": " + folder.why() + ": every run ends with ERRORLEVEL 1");
    } else {
      report(
          line, Severity::warning,
          what + ": not there now; the BBS must write it for the caller before it runs the door");
    }
    return;
  }
  platform::Outcome usable = opensAsPlainFile(found, path, O_RDWR);
  // The door writes the upgrade to a new file beside it.
  if (usable) usable = platform::FileReplacement::canReplace(path);
  if (!usable) {
    report(line, Severity::error,
           what + ": " + usable.why() +
               ": the door must read and write it; every run ends with "
               "ERRORLEVEL 1");
    return;
  }
  checkRecordLayout(line, what, path);
}

// The record as the door would read it now: which layout its size tells,
// and whether its password can be checked. The password itself is never
// shown.
void Checker::checkRecordLayout(int line, const std::string& what, const std::string& path) {
  platform::File file;
  bbsfiles::ExitInfoRecord record;
  if (!file.open(path, platform::File::Mode::Read)) return;
  if (!bbsfiles::readExitInfo(file, record)) {
    report(line, Severity::warning,
           what + ": " + bbsfiles::readableSize(file.size()).why() +
               ": a run on it now ends with ERRORLEVEL 1");
    return;
  }
  callerSpeed_ = record.baudRate();
  const bool ra2 = record.remoteAccess2();
  const std::string size = std::to_string(record.layout().size);
  std::string layout = "the " + size + "-byte RemoteAccess " + (ra2 ? "2.x" : "1.x") + " record";
  if (file.size() > static_cast<std::int64_t>(record.layout().size))
    layout += " (its first " + size + " of " + std::to_string(file.size()) + " bytes)";
  report(line, Severity::note, what + ": read as " + layout);
  if (!record.password().empty()) return;
  if (ra2) {
    report(line, Severity::error,
           what +
               ": its plain password is empty (RemoteAccess 2.0x keeps only a CRC of it), "
               "so no password can be checked: a run on it ends with ERRORLEVEL 1");
  } else {
    report(line, Severity::warning,
           what + ": its password is empty: Enter alone passes the password prompt");
  }
}

// A drive letter leads where its TESSALY_DRIVE_<letter> says; without one
// the door looks in the current directory, which is not what the name says.
bool Checker::checkDrive(int line, const std::string& key, const std::string& name) {
  const std::optional<std::string> variable = unmappedDrive(environment_, name);
  if (!variable) return true;
  report(line, Severity::error,
         key + " " + quoted(name) + ": drive " + variable->back() + ": has no " + *variable +
             ", so the door looks for the file in the current directory");
  return false;
}

// Where the name is plainly the BBS's own DOS name of a file it writes
// for each caller, the current directory is where the door is documented
// to look, and where the record is then checked.
void Checker::noteDrive(int line, const std::string& key, const std::string& name) {
  const std::optional<std::string> variable = unmappedDrive(environment_, name);
  if (!variable) return;
  report(line, Severity::note,
         key + " " + quoted(name) + ": drive " + variable->back() + ": has no " + *variable +
             ", so the door reads " + files_.resolve(name) + " below the current directory");
}

// A file the door shows; without is what its absence does, and an empty
// one makes a missing file only a warning.
void Checker::checkReadable(const std::string& key, const std::string& name,
                            std::string_view without) {
  const Severity severity = without.empty() ? Severity::warning : Severity::error;
  const std::string consequence = without.empty() ? "" : ": " + std::string(without);
  const int line = lastLine(key);
  if (name.empty()) {
    report(line, severity, (given(key) ? key + " is empty" : "no " + key) + consequence);
    return;
  }
  if (!checkDrive(line, key, name)) return;
  const std::string path = files_.resolve(name);
  const platform::Outcome readable = opensAsPlainFile(foundAt(path), path, O_RDONLY);
  if (!readable)
    report(line, severity, named(key, name, path) + ": " + readable.why() + consequence);
}

// A file the door appends to or creates: there and writable, or missing
// in a folder that takes a new file.
void Checker::checkWritable(const std::string& key, const std::string& name) {
  const int line = lastLine(key);
  if (name.empty()) {
    report(line, Severity::error, key + " is empty: the door has no file name to use");
    return;
  }
  if (!checkDrive(line, key, name)) return;
  const std::string path = files_.resolve(name);
  const Found found = foundAt(path);
  const platform::Outcome writable =
      found.missing ? takesNewFile(folderOf(path)) : opensAsPlainFile(found, path, O_RDWR);
  if (writable) return;
  report(line, Severity::error,
         named(key, name, path) + ": " + writable.why() + ": the door cannot write it");
}

}  // namespace tscheck
