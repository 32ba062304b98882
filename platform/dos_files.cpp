#include "platform/dos_files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <memory>

#include "platform/file.h"

namespace platform {
namespace {

bool isDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entry of dir whose name equals part ignoring case; an exact match wins.
std::string matchEntry(const std::string& dir, const std::string& part) {
  std::string exact = (dir == "/" ? "/" : dir + "/") + part;
  struct stat info {};
  if (lstat(exact.c_str(), &info) == 0) return part;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(dir.c_str()), closedir);
  if (!listing) return part;
  while (dirent* entry = readdir(listing.get())) {
    if (strcasecmp(entry->d_name, part.c_str()) == 0) return entry->d_name;
  }
  return part;
}

// The variable that maps the drive letter a name starts with
// ("TESSALY_DRIVE_C"); empty when the name has none.
std::string driveVariable(std::string_view name) {
  if (name.size() < 2 || name[1] != ':' || !std::isalpha(static_cast<unsigned char>(name[0]))) {
    return {};
  }
  return std::string("TESSALY_DRIVE_") +
         static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
}

// A name as the sysop's screen can show it: a NUL byte as <NUL>.
std::string shownName(std::string_view name) {
  std::string shown;
  for (char ch : name) shown += ch == '\0' ? std::string("<NUL>") : std::string(1, ch);
  return shown;
}

}  // namespace

DosFiles::DosFiles(Environment environment) : environment_(std::move(environment)) {}

std::string DosFiles::resolve(std::string_view dosName) const {
  std::string name(dosName);
  for (char& ch : name) {
    if (ch == '\\') ch = '/';
  }
  std::string base = ".";
  if (std::string drive = driveVariable(name); !drive.empty()) {
    std::string mapped = environmentValue(environment_, drive);
    base = mapped.empty() ? "." : mapped;
    name.erase(0, 2);
    while (!name.empty() && name[0] == '/') name.erase(0, 1);
  } else if (!name.empty() && name[0] == '/') {
    base = "/";
  }
  std::string path = base;
  bool existing = true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    // ".." leads to a directory that exists, so the parts after it are
    // still matched against the disk.
    if (part == "..") {
      existing = existing && isDirectory(path);
    } else if (existing && isDirectory(path)) {
      part = matchEntry(path, part);
    } else {
      existing = false;
    }
    path = (path == "/" ? "/" : path + "/") + part;
  }
  if (path.rfind("./", 0) == 0) path.erase(0, 2);
  return path;
}

bool DosFiles::canRead(std::string_view dosName) const {
  File file;
  return !dosName.empty() && file.open(resolve(dosName), File::Mode::Read);
}

std::string DosFiles::describeProblem(std::string_view label, std::string_view dosName,
                                      std::string_view problem) const {
  if (dosName.empty()) return std::string(label) + " names no file";
  std::string tried = shownName(resolve(dosName));
  std::string drive = driveVariable(dosName);
  if (!drive.empty() && environmentValue(environment_, drive).empty()) {
    tried += "; " + drive + " is not set, so the drive is the current directory";
  }
  return std::string(label) + " " + shownName(dosName) + ": " + std::string(problem) + " (tried " +
         tried + ")";
}

}  // namespace platform
