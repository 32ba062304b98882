// The phone directory: the duplicate rule, the scan of the stored numbers,
// the record of a verified caller and its append under the file's lock.
#include "bbsfiles/phone_directory.h"

#include <algorithm>

#include "util/text.h"

namespace bbsfiles {
namespace {

// Records read in one go during the scan.
constexpr std::size_t kScanBlockRecords = 256;

std::string_view lastSeven(std::string_view text) {
  return text.size() <= 7 ? text : text.substr(text.size() - 7);
}

std::string_view trimBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The stored number of a record (or of the partial record at the end of
// the file, as far as it goes), compared the way the chosen one is.
std::string storedNumber(const std::uint8_t* record, std::size_t available) {
  std::size_t width = std::min(available, PhoneDirRecord::kNumberWidth);
  std::string_view field(reinterpret_cast<const char*>(record), width);
  return stripPhonePunctuation(std::string(trimBlanks(field)));
}

}  // namespace

std::string stripPhonePunctuation(std::string text) {
  for (char ch : {'-', '(', ')'}) util::removeChar(text, ch);
  return text;
}

bool isDuplicateNumber(std::string_view chosen, std::string_view stored) {
  return chosen == stored || lastSeven(stored) == chosen || lastSeven(chosen) == stored;
}

PhoneDirRecord PhoneDirRecord::prepare(const std::string& number, const ExitInfoRecord& caller,
                                       const std::string& dateAdded) {
  PhoneDirRecord record;
  record.setPhoneNumber(number);
  auto& bytes = record.bytes_;
  bytes[12] = caller.userNameLength();
  std::copy_n(caller.userNameArea(), 35, bytes.begin() + 13);
  std::string date = dateAdded.substr(0, 8);
  date.resize(8, ' ');
  std::copy(date.begin(), date.end(), bytes.begin() + 48);
  auto userRecord = static_cast<std::uint16_t>(caller.userRecordNumber());
  bytes[56] = userRecord & 0xFF;
  bytes[57] = userRecord >> 8;
  bytes[58] = bytes[59] = 0;
  return record;
}

std::string PhoneDirRecord::phoneNumber() const {
  return {bytes_.begin(), bytes_.begin() + kNumberWidth};
}

void PhoneDirRecord::setPhoneNumber(const std::string& number) {
  std::size_t length = std::min(number.size(), kNumberWidth);
  auto field = bytes_.begin();
  std::fill(std::copy_n(number.begin(), length, field), field + kNumberWidth, ' ');
}

bool PhoneDirectory::scan(const std::string& path, const std::string& chosen) {
  if (!file_.open(path, platform::File::Mode::ReadWriteCreate)) return false;
  constexpr std::size_t kBlock = kScanBlockRecords * PhoneDirRecord::kSize;
  for (std::int64_t offset = 0;; offset += kBlock) {
    std::vector<std::uint8_t> block = file_.readAt(offset, kBlock);
    for (std::size_t at = 0; at < block.size(); at += PhoneDirRecord::kSize) {
      std::string stored = storedNumber(block.data() + at, block.size() - at);
      // An all-blank number field holds no number and matches none.
      if (!stored.empty() && isDuplicateNumber(chosen, stored)) return true;
    }
    if (block.size() < kBlock) return false;
  }
}

void PhoneDirectory::append(const PhoneDirRecord& record) {
  if (!file_.isOpen()) return;
  // The length is taken under the lock, so two nodes never pick the same
  // record number.
  file_.lock();
  std::int64_t at = (nextRecordNumber(file_.size()) - 1) * PhoneDirRecord::kSize;
  file_.writeAt(at, record.bytes().data(), PhoneDirRecord::kSize);
  file_.unlock();
  file_.close();
}

std::int64_t nextRecordNumber(std::int64_t fileLength) {
  std::int64_t records = fileLength / PhoneDirRecord::kSize;
  std::int64_t twiceRest = 2 * (fileLength % PhoneDirRecord::kSize);
  if (twiceRest > static_cast<std::int64_t>(PhoneDirRecord::kSize) ||
      (twiceRest == static_cast<std::int64_t>(PhoneDirRecord::kSize) && records % 2 == 1)) {
    ++records;
  }
  return records + 1;
}

}  // namespace bbsfiles
