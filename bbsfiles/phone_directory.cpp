// The phone directory: the duplicate rule, the scan of the stored numbers,
// the record of a verified caller and its append under the file's lock.
#include "bbsfiles/phone_directory.h"

#include <algorithm>
#include <vector>

#include "util/text.h"

namespace bbsfiles {
namespace {

// Records read in one go: about 1 MiB.
constexpr std::size_t kScanBlockRecords = 17476;

bool isPunctuation(char ch) {
  return ch == '-' || ch == '(' || ch == ')';
}

// The number field of a record, or of the partial record at the end of
// the file as far as it goes.
std::string_view numberField(const std::uint8_t* record, std::size_t available) {
  return {reinterpret_cast<const char*>(record), std::min(available, PhoneDirRecord::kNumberWidth)};
}

// The field's last digit, or -1 without one: a record that holds the
// chosen line ends in the chosen number's last digit, so this cheap look
// turns most records away before the field is read as a number.
int lastDigit(std::string_view field) {
  const std::size_t at = field.find_last_of("0123456789");
  return at == std::string_view::npos ? -1 : static_cast<unsigned char>(field[at]);
}

}  // namespace

std::string stripPhonePunctuation(std::string text) {
  for (char ch : {'-', '(', ')'}) util::removeChar(text, ch);
  return text;
}

bool stripNumberField(std::uint8_t* field) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < PhoneDirRecord::kNumberWidth; ++i) {
    if (!isPunctuation(static_cast<char>(field[i]))) field[kept++] = field[i];
  }
  std::fill(field + kept, field + PhoneDirRecord::kNumberWidth, ' ');
  return kept < PhoneDirRecord::kNumberWidth;
}

bool isDuplicateNumber(std::string_view chosen, std::string_view stored, const NumberPlan& plan) {
  return sameLine(chosen, storedLine(stored, plan), plan);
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

bool PhoneDirectory::open(const std::string& path) {
  scannedTo_ = 0;
  return file_.open(path, platform::File::Mode::ReadWriteCreate);
}

bool PhoneDirectory::scan(std::string_view chosen, const NumberPlan& plan) {
  return findDuplicate(0, chosen, plan);
}

bool PhoneDirectory::findDuplicate(std::int64_t from, std::string_view chosen,
                                   const NumberPlan& plan) {
  constexpr std::size_t kBlock = kScanBlockRecords * PhoneDirRecord::kSize;
  std::vector<std::uint8_t> block(kBlock);
  const int last = chosen.empty() ? -2 : static_cast<unsigned char>(chosen.back());
  for (std::int64_t offset = from;;) {
    const std::size_t got = file_.readInto(offset, block.data(), kBlock);
    offset += static_cast<std::int64_t>(got);
    scannedTo_ = offset;
    for (std::size_t at = 0; at < got; at += PhoneDirRecord::kSize) {
      const std::string_view field = numberField(block.data() + at, got - at);
      if (lastDigit(field) == last && isDuplicateNumber(chosen, field, plan)) return true;
    }
    if (got < kBlock) return false;
  }
}

PhoneDirectory::Store PhoneDirectory::store(const PhoneDirRecord& record, std::string_view chosen,
                                            const NumberPlan& plan) {
  if (!file_.isOpen()) return Store::Failed;
  // The check and the length are taken under the lock, so two nodes never
  // pick the same record number nor store the same number twice. The
  // record the scan ended in may have been written whole since.
  file_.lock();
  const std::int64_t recordSize = PhoneDirRecord::kSize;
  Store result = Store::Duplicate;
  if (!findDuplicate(scannedTo_ - scannedTo_ % recordSize, chosen, plan)) {
    std::int64_t at = (nextRecordNumber(file_.size()) - 1) * recordSize;
    result = file_.writeAt(at, record.bytes().data(), PhoneDirRecord::kSize) ? Store::Stored
                                                                             : Store::Failed;
  }
  file_.unlock();
  file_.close();
  return result;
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
