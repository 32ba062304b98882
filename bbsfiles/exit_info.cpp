// EXITINFO.BBS: the caller record's string fields and the reading and
// writing of the record's 476 bytes.
#include "bbsfiles/exit_info.h"

#include <algorithm>

#include "platform/file.h"

namespace bbsfiles {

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

bool readExitInfo(const std::string& path, ExitInfoRecord& record) {
  platform::File file;
  if (!file.open(path, platform::File::Mode::Read)) return false;
  std::vector<std::uint8_t> data = file.readAt(0, ExitInfoRecord::kSize);
  record.bytes().fill(0);
  std::copy(data.begin(), data.end(), record.bytes().begin());
  return true;
}

bool writeExitInfo(const std::string& path, const ExitInfoRecord& record) {
  platform::File file;
  if (!file.open(path, platform::File::Mode::ReadWrite)) return false;
  // A short file takes only the bytes it has: the record never lengthens it.
  auto count = static_cast<std::size_t>(
      std::min<std::int64_t>(file.size(), static_cast<std::int64_t>(ExitInfoRecord::kSize)));
  return file.writeAt(0, record.bytes().data(), count);
}

}  // namespace bbsfiles
