// The conversion of the phone directory: every whole record's number field
// without "-", "(" and ")".
#pragma once

#include "platform/file.h"

namespace dirscrub {

// Records converted in one go: about 1 MiB.
constexpr std::size_t kBlockRecords = 17476;

// Converts the directory open for reading and writing, a block of records
// at a time, writing back only the records of a block from its first
// changed one to its last; a block without a change is not written at
// all. A partial record at the end is left as it is and the length never
// changes. False when a write failed (directory.problem() tells why).
bool convertDirectory(platform::File& directory);

}  // namespace dirscrub
