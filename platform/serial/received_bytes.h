// What a serial line has received and the door has not taken yet. A line
// stops reading once the queue is full, so the far end is held back (by
// the device's flow or by TCP) rather than anything being dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace platform {

class ReceivedBytes {
 public:
  static constexpr std::size_t kLimit = 65536;

  bool empty() const { return bytes_.empty(); }
  bool hasRoom() const { return bytes_.size() < kLimit; }
  template <typename Byte>
  void add(const Byte* data, std::size_t count) {
    bytes_.insert(bytes_.end(), data, data + count);
  }
  // The next byte, left in the queue.
  std::optional<std::uint8_t> next() const {
    if (bytes_.empty()) return std::nullopt;
    return bytes_.front();
  }
  // The next byte, taken from the queue.
  std::optional<std::uint8_t> take() {
    std::optional<std::uint8_t> byte = next();
    if (byte) bytes_.pop_front();
    return byte;
  }
  void clear() { bytes_.clear(); }

 private:
  std::deque<std::uint8_t> bytes_;
};

}  // namespace platform
