#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <memory>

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

}  // namespace

DosFiles::DosFiles(Environment environment) : environment_(std::move(environment)) {}

std::string DosFiles::resolve(std::string_view dosName) const {
  std::string name(dosName);
  for (char& ch : name) {
    if (ch == '\\') ch = '/';
  }
  std::string base = ".";
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    std::string mapped = environmentValue(environment_, std::string("TESSALY_DRIVE_") + drive);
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
  if (dosName.empty()) return false;
  std::string path = resolve(dosName);
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace platform
