/*
 * Decodes the broadcast extension chunk from fixed offsets, then interprets some of what it read.
 * The description is split into key and value pairs, the UMID is classified and cut into parts,
 * and text past the fixed fields is parsed as coding history. The version must be read before the
 * UMID is classified and the loudness values are fetched, since both depend on it.
 */
#include "metadata/Bext.h"

#include "metadata/MetadataText.h"

#include <algorithm>
#include <cctype>

namespace auscult {
namespace {

bool allZero(const std::vector<uint8_t>& bytes)
{
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

bool isKey(std::string_view key)
{
  if (key.empty() || !std::isalpha(static_cast<unsigned char>(key[0])))
    return false;
  return std::all_of(key.begin(), key.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

UMIDKind umidKindOf(const std::vector<uint8_t>& umid, uint16_t version)
{
  // A UMID that did not fit the chunk arrives empty. Its length byte then counts as 0, so the
  // kinds basic and extended imply a full 64 bytes. An empty one ends as notSet, because allZero
  // holds for no bytes.
  const uint8_t lengthByte = umid.size() == 64 ? umid[12] : 0;
  if (version == 0 && !allZero(umid))
    return UMIDKind::reserved;
  if (lengthByte == 0x33)
    return UMIDKind::extended;
  if (lengthByte == 0x13)
    return UMIDKind::basic;
  return allZero(umid) ? UMIDKind::notSet : UMIDKind::other;
}

BytesField partOf(const BytesField& umid, const UMIDPart& part)
{
  // Relies on the caller passing only basic or extended UMIDs, whose 64 bytes cover each part; the
  // last one ends at 60 + 4.
  const auto from = umid.value.begin() + static_cast<long>(part.offset);
  BytesField field{std::vector<uint8_t>(from, from + static_cast<long>(part.size)), std::nullopt};
  if (umid.range)
    field.range = ByteRange{umid.range->start + part.offset, part.size};
  return field;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> bextDescriptionPairs(std::string_view text)
{
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  while (start < text.size()) {
    // Either character ends a line, so CR LF yields an extra empty line, which has no equals sign
    // and is skipped. Only the first equals sign splits: "sNOTE=a=b" gives the value "a=b".
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || !isKey(line.substr(0, equals)))
      continue;
    pairs.emplace_back(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
  }
  return pairs;
}

Bext Bext::decode(ChunkFieldReader& fields)
{
  Bext bext;
  bext.description = fields.bytesField(0, 256);
  bext.descriptionPairs = bextDescriptionPairs(MetadataText(bext.description.value).text());
  bext.originator = fields.bytesField(256, 32);
  bext.originatorReference = fields.bytesField(288, 32);
  bext.originationDate = fields.bytesField(320, 10);
  bext.originationTime = fields.bytesField(330, 8);
  bext.timeReference = fields.s64Field(338);
  bext.version = fields.u16Field(346);
  bext.umid = fields.bytesField(348, 64);
  bext.umidKind = umidKindOf(bext.umid.value, bext.version.value);
  if (bext.umidKind == UMIDKind::basic || bext.umidKind == UMIDKind::extended) {
    for (const UMIDPart& part : kUMIDBasicParts)
      bext.umidParts.push_back(partOf(bext.umid, part));
  }
  if (bext.umidKind == UMIDKind::extended) {
    for (const UMIDPart& part : kUMIDSourcePack)
      bext.umidParts.push_back(partOf(bext.umid, part));
  }
  if (bext.version.value >= 2) {
    struct Value {
      uint64_t offset;
      std::string_view name;
      std::string_view unit;
    };
    static constexpr Value kValues[] = {
        {412, "loudnessValue", "LUFS"},         {414, "loudnessRange", "LU"},
        {416, "maxTruePeakLevel", "dBTP"},      {418, "maxMomentaryLoudness", "LUFS"},
        {420, "maxShortTermLoudness", "LUFS"},
    };
    for (const Value& value : kValues)
      bext.loudness.push_back({value.name, value.unit, fields.s16Field(value.offset)});
  }

  const uint64_t length = fields.length();
  if (length > kFixedSize) {
    const uint64_t historyLength = length - kFixedSize;
    // Cut before reading, since bytesField returns nothing when the whole count does not fit. A
    // chunk of 70602 bytes has 70000 of history: 65536 are read and the cut is flagged.
    const uint64_t shown = std::min(historyLength, kCodingHistoryShown);
    bext.hasCodingHistory = true;
    bext.codingHistoryBytes = fields.bytesField(kFixedSize, shown);
    bext.codingHistoryCut = shown < historyLength;
    bext.codingHistory = CodingHistory::decode(MetadataText(bext.codingHistoryBytes.value).text());
  }
  return bext;
}

}  // namespace auscult
