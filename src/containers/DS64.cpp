/*
 * Turns the bytes of a ds64 payload into a DS64 and back. Decoding judges what the chunk holds by
 * chunkLength but reads only from payload, which may be a shorter prefix, so table can end up with
 * fewer entries than tableLength. Encoding ignores tableLength, tableHeld and tableEnd.
 */
#include "containers/DS64.h"

#include "platform/ByteOrder.h"

#include <algorithm>

namespace auscult::rf64 {

std::optional<DS64> DS64::decode(std::span<const uint8_t> payload, uint64_t chunkLength, uint64_t mostEntries)
{
  if (chunkLength < kFixedSize || payload.size() < kFixedSize)
    return std::nullopt;
  DS64 ds64;
  ds64.riffSize = u64le(payload, kRIFFSizeOffset);
  ds64.dataSize = u64le(payload, kDataSizeOffset);
  ds64.sampleCount = u64le(payload, kSampleCountOffset);
  // Bytes 24 to 27 are the table length only where the chunk holds all four;
  // fewer are slack.
  if (chunkLength - kTableLengthOffset < 4 || payload.size() < kTableOffset) {
    // True for a chunk of 24 to 27 bytes, which has no table; false where only payload ends too
    // early to read the count.
    ds64.tableHeld = chunkLength - kTableLengthOffset < 4;
    return ds64;
  }
  const uint32_t tableLength = u32le(payload, kTableLengthOffset);
  ds64.tableLength = tableLength;
  const uint64_t tableBytes = uint64_t{tableLength} * kTableEntrySize;  // below 2^36
  // Two entries take 24 bytes, so the chunk needs 28 + 24 = 52.
  ds64.tableHeld = chunkLength - kTableOffset >= tableBytes;
  if (ds64.tableHeld)
    ds64.tableEnd = kTableOffset + tableBytes;
  // A huge count costs little: the loop stops at the first entry payload does not hold whole.
  for (uint64_t index = 0; index < std::min<uint64_t>(tableLength, mostEntries); ++index) {
    const uint64_t at = kTableOffset + index * kTableEntrySize;
    if (at + kTableEntrySize > payload.size())
      break;
    ds64.table.push_back({u32be(payload, at), u64le(payload, at + 4)});
  }
  return ds64;
}

std::vector<uint8_t> DS64::encode(uint64_t length) const
{
  std::vector<uint8_t> payload;
  appendUnsigned(payload, riffSize, 8, ByteOrder::little);     // 0
  appendUnsigned(payload, dataSize, 8, ByteOrder::little);     // 8
  appendUnsigned(payload, sampleCount, 8, ByteOrder::little);  // 16
  appendUnsigned(payload, table.size(), 4, ByteOrder::little);  // 24
  for (const DS64Entry& entry : table) {                        // 28
    appendUnsigned(payload, entry.code, 4, ByteOrder::big);
    appendUnsigned(payload, entry.size, 8, ByteOrder::little);
  }
  // Only ever lengthens: a smaller length cuts nothing off.
  if (payload.size() < length)
    payload.resize(static_cast<size_t>(length), 0);
  return payload;
}

}  // namespace auscult::rf64
