/*
 * Walks the sub-chunks of a RIFF LIST and sorts them into info texts, labels, notes, regions and
 * others. The list type, read first, decides how a sub-chunk's ID is understood. The walk ends at
 * the list's end, at the record cap, or at a sub-chunk that is invalid or doesn't fit, and the
 * items read until then are kept.
 */
#include "metadata/RIFFInfo.h"

#include "containers/ChunkLayout.h"
#include "metadata/ChunkRecordCap.h"
#include "platform/FourCharCode.h"

#include <algorithm>

namespace auscult {
namespace {

// Does no bounds check: the caller must know that four bytes are there from AT on.
uint32_t le32(const std::vector<uint8_t>& bytes, size_t at)
{
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

uint32_t be32(const std::vector<uint8_t>& bytes, size_t at)
{
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// What the sub-chunk ID holds in a list of the given type, given its data.
RIFFInfo::ItemKind kindOf(uint32_t id, bool info, bool adtl, size_t dataSize)
{
  if (info)
    return RIFFInfo::ItemKind::info;
  // The size tests here keep a sub-chunk too short for its fixed fields out of the kinds whose
  // fields decode() reads; it becomes other.
  if (adtl && id == fourCharCode("labl") && dataSize >= RIFFInfo::kLabelTextOffset)
    return RIFFInfo::ItemKind::label;
  if (adtl && id == fourCharCode("note") && dataSize >= RIFFInfo::kLabelTextOffset)
    return RIFFInfo::ItemKind::note;
  if (adtl && id == fourCharCode("ltxt") && dataSize >= RIFFInfo::kRegionTextOffset)
    return RIFFInfo::ItemKind::region;
  return RIFFInfo::ItemKind::other;
}

}  // namespace

std::vector<uint8_t> RIFFInfo::Item::text() const
{
  const std::vector<uint8_t>& bytes = data.value;
  // Data that ends at or before the text offset gives an empty text.
  return textOffset < bytes.size() ? std::vector<uint8_t>(bytes.begin() + static_cast<long>(textOffset), bytes.end())
                                   : std::vector<uint8_t>();
}

bool RIFFInfo::isInfo() const
{
  return listType.value == fourCharCode("INFO");
}

bool RIFFInfo::isAssociatedData() const
{
  return listType.value == fourCharCode("adtl");
}

RIFFInfo RIFFInfo::decode(ChunkFieldReader& fields)
{
  RIFFInfo list;
  list.listType = fields.codeField(0);
  const bool info = list.isInfo();
  const bool adtl = list.isAssociatedData();
  uint64_t at = 4;
  while (fields.holds(at, 8)) {
    // Reached with room for another sub-chunk header, so a list that ends exactly at the cap isn't
    // marked as cut.
    if (list.items.size() == kMostRecordsShown) {
      list.subChunksLeftOut = true;
      return list;
    }
    Item item;
    item.id = fields.code(at);
    item.size = fields.u32(at + 4);
    const uint64_t dataAt = at + 8;
    // The size can't be relied on to find the next sub-chunk, so the walk stops and keeps the ID.
    if (!isChunkIDValid(item.id) || !fields.holds(dataAt, item.size)) {
      list.pastList = item.id;
      return list;
    }
    item.data = fields.bytesField(dataAt, std::min<uint64_t>(item.size, kMostTextBytes));
    const std::vector<uint8_t>& data = item.data.value;
    // Given the bytes actually read, which may be fewer than the declared size.
    item.kind = kindOf(item.id, info, adtl, data.size());
    if (item.kind == ItemKind::label || item.kind == ItemKind::note) {
      item.cue = le32(data, 0);
      item.textOffset = kLabelTextOffset;
    } else if (item.kind == ItemKind::region) {
      item.cue = le32(data, 0);
      item.regionLength = le32(data, 4);
      // Read with the first byte highest, unlike the numbers before it, so the code keeps its
      // characters in file order.
      item.purpose = be32(data, 8);
      item.textOffset = kRegionTextOffset;
    }
    const uint64_t size = item.size;
    list.items.push_back(std::move(item));
    // Steps by the declared size, not the capped one, plus a pad byte after odd sizes: data at 12
    // with size 5 leads to 18.
    at = dataAt + size + size % 2;
  }
  return list;
}

}  // namespace auscult
