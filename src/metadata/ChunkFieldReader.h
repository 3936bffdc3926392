#pragma once

#include "chart/ChartEntry.h"
#include "metadata/MetadataField.h"
#include "platform/ByteOrder.h"
#include "platform/QORFileReader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace auscult {

// The fields of one chunk, read by their offset from the chunk's first data
// byte and never past its length: in a byte order named by the accessor
// (u16le, u32be), or in the container's own (u16, u32), which lets the
// readers of RIFF WAVE read RIFX WAVE too. A field that does not fit reads as 0 (or
// as no bytes) and marks the chunk as having fallen short of its fields.
// The length check made sure the chunk lies within the file, so start +
// offset never wraps.
class ChunkFieldReader {
public:
  ChunkFieldReader(QORFileReader& patient, uint64_t start, uint64_t length, ByteOrder order = ByteOrder::little)
      : patient_(patient), start_(start), length_(length), order_(order)
  {
  }

  // Tells ENTRY where each field read lies in the file, so that its field
  // rows know their bytes.
  void describe(std::shared_ptr<ChartEntry> entry) { entry_ = std::move(entry); }

  uint64_t length() const { return length_; }
  // The chunk's first data byte in the file.
  uint64_t start() const { return start_; }
  // Written as subtractions so that a large offset never wraps.
  bool holds(uint64_t offset, uint64_t width) const { return offset <= length_ && width <= length_ - offset; }
  uint64_t bytesFrom(uint64_t offset) const { return offset <= length_ ? length_ - offset : 0; }
  bool fellShort() const { return fellShort_; }
  // The container's byte order, in which the fields are patched too.
  ByteOrder byteOrder() const { return order_; }

  uint8_t u8(uint64_t offset) { return static_cast<uint8_t>(number(offset, 1, ByteOrder::big)); }
  int8_t s8(uint64_t offset) { return static_cast<int8_t>(u8(offset)); }
  uint16_t u16le(uint64_t offset) { return static_cast<uint16_t>(number(offset, 2, ByteOrder::little)); }
  uint16_t u16be(uint64_t offset) { return static_cast<uint16_t>(number(offset, 2, ByteOrder::big)); }
  int16_t s16le(uint64_t offset) { return static_cast<int16_t>(u16le(offset)); }
  int16_t s16be(uint64_t offset) { return static_cast<int16_t>(u16be(offset)); }
  uint32_t u32le(uint64_t offset) { return static_cast<uint32_t>(number(offset, 4, ByteOrder::little)); }
  uint32_t u32be(uint64_t offset) { return static_cast<uint32_t>(number(offset, 4, ByteOrder::big)); }
  int32_t s32be(uint64_t offset) { return static_cast<int32_t>(u32be(offset)); }
  uint64_t u64le(uint64_t offset) { return number(offset, 8, ByteOrder::little); }
  uint64_t u64be(uint64_t offset) { return number(offset, 8, ByteOrder::big); }
  int64_t s64le(uint64_t offset) { return static_cast<int64_t>(u64le(offset)); }
  uint16_t u16(uint64_t offset) { return static_cast<uint16_t>(number(offset, 2, order_)); }
  int16_t s16(uint64_t offset) { return static_cast<int16_t>(u16(offset)); }
  uint32_t u32(uint64_t offset) { return static_cast<uint32_t>(number(offset, 4, order_)); }
  uint64_t u64(uint64_t offset) { return number(offset, 8, order_); }
  int64_t s64(uint64_t offset) { return static_cast<int64_t>(u64(offset)); }
  // A four-character code: its first character in the most significant byte.
  uint32_t code(uint64_t offset) { return u32be(offset); }
  // COUNT bytes from OFFSET, or none when they do not all fit.
  std::vector<uint8_t> bytes(uint64_t offset, uint64_t count)
  {
    std::vector<uint8_t> data;
    if (!holds(offset, count)) {
      fellShort_ = true;
      return data;
    }
    if (patient_.setPosition(start_ + offset))
      patient_.getData(data, count);
    if (entry_)
      entry_->noteFieldRead({start_ + offset, data.size()}, ChartEntry::hexStringForData(data));
    return data;
  }
  // Where the field of WIDTH bytes at OFFSET lies in the file; none when it
  // does not fit.
  std::optional<ByteRange> rangeOf(uint64_t offset, uint64_t width) const
  {
    return holds(offset, width) ? std::optional<ByteRange>(ByteRange{start_ + offset, width}) : std::nullopt;
  }
  // The fields of the decoders: a value with its place in the file.
  MetadataField<uint16_t> u16Field(uint64_t offset) { return {u16(offset), rangeOf(offset, 2)}; }
  MetadataField<int16_t> s16Field(uint64_t offset) { return {s16(offset), rangeOf(offset, 2)}; }
  MetadataField<uint32_t> u32Field(uint64_t offset) { return {u32(offset), rangeOf(offset, 4)}; }
  MetadataField<uint32_t> codeField(uint64_t offset) { return {code(offset), rangeOf(offset, 4)}; }
  MetadataField<int64_t> s64Field(uint64_t offset) { return {s64(offset), rangeOf(offset, 8)}; }
  BytesField bytesField(uint64_t offset, uint64_t count)
  {
    BytesField field{bytes(offset, count), std::nullopt};
    if (!field.value.empty())
      field.range = ByteRange{start_ + offset, field.value.size()};
    return field;
  }
  // The bytes from OFFSET, at most COUNT, for rows that show a few.
  std::vector<uint8_t> upTo(uint64_t offset, uint64_t count) { return bytes(offset, std::min(count, bytesFrom(offset))); }

private:
  uint64_t number(uint64_t offset, size_t width, ByteOrder order)
  {
    if (!holds(offset, width)) {
      fellShort_ = true;
      return 0;
    }
    uint8_t field[8] = {};
    uint64_t got = width;
    if (!patient_.setPosition(start_ + offset) || !patient_.getBuffer(field, got) || got != width)
      return 0;
    const uint64_t value = loadUnsigned(std::span<const uint8_t>(field, width), 0, width, order);
    if (entry_) {
      // Field rows show numbers most significant byte first.
      uint8_t shown[8] = {};
      for (size_t i = 0; i < width; ++i)
        shown[i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
      entry_->noteFieldRead({start_ + offset, width}, ChartEntry::hexStringForBytes(shown, width));
    }
    return value;
  }

  QORFileReader& patient_;
  uint64_t start_;
  uint64_t length_;
  ByteOrder order_;
  bool fellShort_ = false;
  std::shared_ptr<ChartEntry> entry_;
};

}  // namespace auscult
