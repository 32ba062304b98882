// EXITINFO.BBS: the layout a file holds, the record's string fields, and
// the reading and writing of the record.
#include "bbsfiles/exit_info.h"

#include <algorithm>

namespace bbsfiles {

const ExitInfoLayout* layoutForSize(std::int64_t size) {
  if (size == static_cast<std::int64_t>(kRemoteAccess2.size)) return &kRemoteAccess2;
  if (size >= static_cast<std::int64_t>(kRemoteAccess1.size)) return &kRemoteAccess1;
  return nullptr;
}

std::string ExitInfoRecord::text(std::size_t at, std::size_t width) const {
  std::size_t length = std::min<std::size_t>(bytes_[at], width);
  return {bytes_.begin() + at + 1, bytes_.begin() + at + 1 + length};
}

void ExitInfoRecord::setText(std::size_t at, std::size_t width, const std::string& value) {
  std::size_t length = std::min(value.size(), width);
  auto area = bytes_.begin() + at + 1;
  std::fill(std::copy_n(value.begin(), length, area), area + width, ' ');
  bytes_[at] = static_cast<std::uint8_t>(length);
}

bool readExitInfo(const platform::File& file, ExitInfoRecord& record) {
  const ExitInfoLayout* layout = layoutForSize(file.size());
  if (!layout) return false;
  ExitInfoRecord read(*layout);
  file.readInto(0, read.bytes().data(), layout->size);
  record = std::move(read);
  return true;
}

bool writeExitInfo(platform::File& file, const ExitInfoRecord& record) {
  // A file that shrank since it was read takes only the bytes it has.
  auto count = static_cast<std::size_t>(
      std::min<std::int64_t>(file.size(), static_cast<std::int64_t>(record.bytes().size())));
  return file.writeAt(0, record.bytes().data(), count);
}

}  // namespace bbsfiles
