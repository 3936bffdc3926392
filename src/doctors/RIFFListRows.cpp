/*
 * Walks the sub-chunks of a LIST chunk straight from its fields and adds a row for each to a chart
 * entry. addRows reads the list type, which decides how the sub-chunks are decoded, then moves
 * from header to header until no full header is left, the record cap is reached or a sub-chunk
 * cannot be trusted to lie inside the list. Labels, notes and regions of an adtl list are also
 * stored in the caller's facts. The helpers above it name INFO IDs and pick numbers and text out
 * of bytes already loaded.
 */
#include "doctors/RIFFListRows.h"

#include "chart/ChartEntry.h"
#include "chart/Html.h"
#include "containers/ChunkLayout.h"
#include "doctors/ChunkRecordCap.h"
#include "doctors/MetadataText.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <fmt/format.h>

namespace auscult {
namespace {

struct InfoKey {
  const char id[5];
  const char* nameKey;
};
// The INFO IDs of the RIFF standard, and the few programs add to them.
constexpr InfoKey kInfoKeys[] = {
    {"IARL", "Doctor_INFO_IARL"}, {"IART", "Doctor_INFO_IART"}, {"ICMS", "Doctor_INFO_ICMS"},
    {"ICMT", "Doctor_INFO_ICMT"}, {"ICOP", "Doctor_INFO_ICOP"}, {"ICRD", "Doctor_INFO_ICRD"},
    {"ICRP", "Doctor_INFO_ICRP"}, {"IDIM", "Doctor_INFO_IDIM"}, {"IDPI", "Doctor_INFO_IDPI"},
    {"IENG", "Doctor_INFO_IENG"}, {"IGNR", "Doctor_INFO_IGNR"}, {"IKEY", "Doctor_INFO_IKEY"},
    {"ILGT", "Doctor_INFO_ILGT"}, {"IMED", "Doctor_INFO_IMED"}, {"INAM", "Doctor_INFO_INAM"},
    {"IPLT", "Doctor_INFO_IPLT"}, {"IPRD", "Doctor_INFO_IPRD"}, {"ISBJ", "Doctor_INFO_ISBJ"},
    {"ISFT", "Doctor_INFO_ISFT"}, {"ISHP", "Doctor_INFO_ISHP"}, {"ISRC", "Doctor_INFO_ISRC"},
    {"ISRF", "Doctor_INFO_ISRF"}, {"ITCH", "Doctor_INFO_ITCH"}, {"ITRK", "Doctor_INFO_ITRK"},
    {"ISMP", "Doctor_INFO_ISMP"}, {"IDIT", "Doctor_INFO_IDIT"}, {"ILNG", "Doctor_INFO_ILNG"},
};

LocalizedText infoName(uint32_t id)
{
  for (const InfoKey& key : kInfoKeys) {
    if (fourCharCode(key.id) == id)
      return localized(key.nameKey);
  }
  return localizedFormat("Doctor_INFO_other", htmlEscape(stringWithFourCharCode(id)));
}

// Puts the lowest byte first: 01 02 00 00 gives 0x0201, or 513. There is no bounds check, so the
// caller must make sure that at + 4 bytes are present, as the data.size() tests in addRows do.
uint32_t le32(const std::vector<uint8_t>& bytes, size_t at)
{
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

// The bytes from AT to the end, or none if AT is at or past the end: a label of exactly 4 bytes
// holds a cue ID and gives an empty text.
std::vector<uint8_t> textFrom(const std::vector<uint8_t>& bytes, size_t at)
{
  return at < bytes.size() ? std::vector<uint8_t>(bytes.begin() + static_cast<long>(at), bytes.end())
                           : std::vector<uint8_t>();
}

}  // namespace

void RIFFListRows::addRows(ChartEntry& entry, ChunkFieldReader& fields, MetadataFacts& facts)
{
  const uint32_t listType = fields.code(0);
  entry.addContentItem(localized("Doctor_LIST_type"), ChartEntry::hexStringForIntValue(static_cast<int32_t>(listType)),
                       htmlEscape(stringWithFourCharCode(listType)), false);
  const bool info = listType == fourCharCode("INFO");
  const bool adtl = listType == fourCharCode("adtl");
  // The first sub-chunk header follows the 4-byte list type.
  uint64_t at = 4;
  uint64_t read = 0;
  while (fields.holds(at, 8)) {
    // Tested once another header is known to fit, so a list of exactly kMostRecordsShown
    // sub-chunks ends without the note.
    if (read == kMostRecordsShown) {
      addRecordsLeftOutRow(entry, 1, true);
      return;
    }
    ++read;
    const uint32_t id = fields.code(at);
    const uint32_t size = fields.u32(at + 4);
    const uint64_t dataAt = at + 8;
    // The next header is found through this one's size, so an invalid ID or a size running past
    // the list ends the walk; later rows would be made from arbitrary bytes.
    if (!isChunkIDValid(id) || !fields.holds(dataAt, size)) {
      entry.addContentItem(localized("Doctor_LIST_pastList"), "", htmlEscape(stringWithFourCharCode(id)), false);
      return;
    }
    // Only the loaded bytes are capped. The generic row and the step to the next sub-chunk use the
    // full size.
    const std::vector<uint8_t> data = fields.bytes(dataAt, std::min<uint64_t>(size, kMostTextBytes));
    const std::string code = htmlEscape(stringWithFourCharCode(id));
    // A labl or note under 4 bytes, or an ltxt under 20, falls through to the generic row, because
    // its fixed fields would be read past the end of the data.
    if (info) {
      entry.addContentItem(infoName(id), ChartEntry::hexStringForData(data), metadataTextValue(data), false);
    } else if (adtl && (id == fourCharCode("labl") || id == fourCharCode("note")) && data.size() >= 4) {
      const uint32_t cue = le32(data, 0);
      const std::string text = metadataTextValue(textFrom(data, 4));
      const bool label = id == fourCharCode("labl");
      (label ? facts.labels : facts.notes).emplace(cue, text);
      entry.addContentItem(localizedFormat(label ? "Doctor_adtl_label" : "Doctor_adtl_note", cue),
                           ChartEntry::hexStringForData(data), text, false);
    } else if (adtl && id == fourCharCode("ltxt") && data.size() >= 20) {
      // cue ID, sample length, purpose (a code), country, language, dialect
      // and code page (2 bytes each), then the text.
      Region region{le32(data, 0), le32(data, 4), metadataTextValue(textFrom(data, 20))};
      // Built with the first byte highest, so the code's characters come out in file order.
      const uint32_t purpose = uint32_t{data[8]} << 24 | uint32_t{data[9]} << 16 | uint32_t{data[10]} << 8 | data[11];
      entry.addContentItem(localizedFormat("Doctor_adtl_region", region.id), ChartEntry::hexStringForData(data),
                           localizedFormat("Doctor_adtl_region_value", region.length,
                                           htmlEscape(stringWithFourCharCode(purpose)), region.text)
                               .text,
                           false);
      facts.regions.push_back(std::move(region));
    } else {
      entry.addContentItem(localizedFormat("Doctor_LIST_subchunk", code), ChartEntry::hexStringForData(data),
                           localizedFormat("Doctor_LIST_subchunk_value", size).text, false);
    }
    // Skips the pad byte after odd data: a sub-chunk at 4 with size 5 has its data at 12, and the
    // next header is at 12 + 5 + 1 = 18. The sum is 64-bit, so a 32-bit size cannot wrap it.
    at = dataAt + size + size % 2;
  }
}

}  // namespace auscult
