// The input reader, the scratch directory and the check of the fuzz targets.
#include "fuzz/fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/tests/temp_dir.h"

namespace fuzz {

std::uint8_t Input::byte() {
  if (rest_.empty()) return 0;
  auto value = static_cast<std::uint8_t>(rest_.front());
  rest_.remove_prefix(1);
  return value;
}

// The low byte is read in a statement of its own because the operands of | have no fixed order;
// bytes 34 12 (hex) give 0x1234.
std::uint16_t Input::word() {
  std::uint8_t low = byte();
  return static_cast<std::uint16_t>(low | (byte() << 8));
}

std::string Input::line() {
  std::size_t end = rest_.find('\n');
  std::string text(rest_.substr(0, end));
  // Without an LF, end is npos and end + 1 would wrap to 0, leaving the text to be read again.
  rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
  return text;
}

std::string Input::take(std::size_t count) {
  std::string text(rest_.substr(0, count));
  // Drops what was copied, not count, which may exceed what is left.
  rest_.remove_prefix(text.size());
  return text;
}

std::string Input::rest() {
  std::string text(rest_);
  rest_ = {};
  return text;
}

std::string scratchFile(std::string_view name, std::string_view content, bool exists) {
  static const platform::testing::TempDir scratch;
  std::string path = scratch / name;
  // The directory outlives each input, so a file left by the last one must go for exists false to
  // mean absent.
  std::filesystem::remove(path);
  if (exists) scratch.write(name, content);
  return path;
}

bool fileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

// A file that does not open gives an empty text, just like an empty one.
std::string fileContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

platform::File opened(const std::string& path, platform::File::Mode mode) {
  platform::File file;
  require(file.open(path, mode).done(), "a scratch file opens");
  return file;
}

namespace {

std::function<void()>& findingReport() {
  static std::function<void()> report;
  return report;
}

}  // namespace

void setFindingReport(std::function<void()> report) {
  findingReport() = std::move(report);
}

void require(bool holds, const char* promise) {
  if (holds) return;
  // Runs before the abort, which never returns; a report that itself fails a require would recurse
  // endlessly.
  if (findingReport()) findingReport()();
  std::fprintf(stderr, "fuzz check failed: %s\n", promise);
  std::abort();
}

}  // namespace fuzz
