/*
 * Grows a single byte vector by appending. The fixed-width calls funnel into two private helpers,
 * one per byte order, while text, zeros and raw bytes are inserted as they are. Calls return the
 * builder itself, so the order of the chain is the order in the output.
 */
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace auscult::test {

// Builds a fixture byte by byte, each call one field of a format's table.
class Bytes {
public:
  // Appends the characters alone, with no terminator or length.
  Bytes& text(std::string_view characters)
  {
    data_.insert(data_.end(), characters.begin(), characters.end());
    return *this;
  }
  Bytes& u8(uint8_t value)
  {
    data_.push_back(value);
    return *this;
  }
  Bytes& u16le(uint16_t value) { return little(value, 2); }
  Bytes& u32le(uint32_t value) { return little(value, 4); }
  Bytes& u64le(uint64_t value) { return little(value, 8); }
  Bytes& u16be(uint16_t value) { return big(value, 2); }
  Bytes& u32be(uint32_t value) { return big(value, 4); }
  Bytes& u64be(uint64_t value) { return big(value, 8); }
  Bytes& zeros(size_t count)
  {
    data_.insert(data_.end(), count, 0);
    return *this;
  }
  Bytes& bytes(const std::vector<uint8_t>& more)
  {
    data_.insert(data_.end(), more.begin(), more.end());
    return *this;
  }

  size_t size() const { return data_.size(); }
  // A reference into this builder: copy it before a temporary Bytes ends.
  const std::vector<uint8_t>& data() const { return data_; }
  operator const std::vector<uint8_t>&() const { return data_; }

private:
  Bytes& little(uint64_t value, int width)
  {
    for (int i = 0; i < width; ++i)
      data_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  // Highest byte first: 0x0102 at width 2 gives 01 02, where little() gives 02 01.
  Bytes& big(uint64_t value, int width)
  {
    for (int i = width - 1; i >= 0; --i)
      data_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }

  std::vector<uint8_t> data_;
};

}  // namespace auscult::test
