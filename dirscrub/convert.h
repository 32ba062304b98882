// The conversion of the phone directory: every whole record's number field
// without "-", "(" and ")".
#pragma once

#include <string>

#include "platform/file.h"
#include "platform/outcome.h"

namespace dirscrub {

// Records converted in one go: 3.75 MiB. Every block then starts on a
// boundary of 64 pages of the file, so the system holds the new file in
// large pieces of memory, as it does for a copy in blocks of a MiB; blocks
// of a MiB of whole records would start anywhere in a page.
constexpr std::size_t kBlockRecords = 65536;

enum class Conversion { Converted, Unchanged, Failed };

// Converts the directory at path, open for reading and writing, under its
// lock: the converted records go, a block at a time, into a new file
// beside it, which is flushed to disk and renamed over it, so a stop at
// any byte leaves every record as it was or converted, never half of one.
// A partial record at the end is copied as it is and the length never
// changes. A directory without punctuation is left alone (Unchanged).
// Failed when the new file could not be written or put in place, with
// why; the directory is then as it was.
platform::Reported<Conversion> convertDirectory(platform::File& directory, const std::string& path);

}  // namespace dirscrub
