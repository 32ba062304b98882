// A new version of a file, written beside it and put in its place in one
// step: whoever opens the name gets the old file or the new one, whole,
// whatever moment the writer is stopped at (a kill, a full disk, a power
// loss).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"
#include "platform/outcome.h"

namespace platform {

class FileReplacement {
 public:
  FileReplacement() = default;
  // Removes a new version that was never put in place.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Starts the new version of the file at path (a symbolic link leads to
  // the file replaced) as path + ".new" in the same directory, empty; one
  // left there by a writer that was stopped is started afresh. The caller
  // holds the old file's lock, so one writer at a time uses the name.
  Outcome begin(const std::string& path);
  File& file() { return file_; }
  // Starts count bytes of the new version at offset on their way to disk
  // and returns without waiting for them. A long copy that sends each block
  // off as it goes keeps the disk busy meanwhile, and commit's flush has
  // little left to wait for; commit still flushes all of it.
  void startFlush(std::int64_t offset, std::size_t count);
  // Gives the new version the old file's permissions (and owner and
  // group, where the system allows: the group alone where only it can be
  // kept), flushes it to disk and renames it over the old file. Fails
  // when any of that failed; the old file is then as it was.
  Outcome commit();
  // Why a new version of the file at path could not be put in its place
  // now: the directory that holds the file (a symbolic link followed)
  // takes no new file. Asked before a run depends on it.
  static Outcome canReplace(const std::string& path);

 private:
  File file_;
  std::string target_;
  std::string scratch_;
};

}  // namespace platform
