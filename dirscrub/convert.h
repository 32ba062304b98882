// The conversion of the phone directory: every whole record's number field
// without "-", "(" and ")".
#pragma once

#include <string>

#include "platform/file.h"

namespace dirscrub {

// Records converted in one go: about 1 MiB.
constexpr std::size_t kBlockRecords = 17476;

enum class Conversion { Converted, Unchanged, Failed };

// Converts the directory at path, open for reading and writing, under its
// lock: the converted records go, a block at a time, into a new file
// beside it, which is flushed to disk and renamed over it, so a stop at
// any byte leaves every record as it was or converted, never half of one.
// A partial record at the end is copied as it is and the length never
// changes. A directory without punctuation is left alone (Unchanged).
// Failed when the new file could not be written or put in place; problem
// then tells why, and the directory is as it was.
Conversion convertDirectory(platform::File& directory, const std::string& path,
                            std::string& problem);

}  // namespace dirscrub
