/*
 * Reads the chna chunk and the ADM document, plain or compressed, straight from chunk bytes and
 * adds their rows and warnings to a chart entry. A compressed document is inflated in memory under
 * a size limit and then takes the same path as plain XML. Both kinds of chunk also leave what they
 * found in the shared MetadataFacts: the used tracks from chna, the set of track UIDs from the
 * XML.
 */
#include "doctors/ADMSummary.h"

#include "chart/ChartEntry.h"
#include "chart/ChartEntryLevel.h"
#include "chart/Html.h"
#include "doctors/ChunkRecordCap.h"
#include "doctors/Doctor.h"
#include "doctors/IXMLSummary.h"

#include <cstring>
#include <fmt/format.h>
#include <pugixml.hpp>
#include <set>
#include <zlib.h>

namespace auscult {
namespace {

// Copies up to the first zero byte, the field's end or the end of BYTES, whichever comes first. A
// 12-character UID that fills its field therefore needs no terminator.
std::string textField(const std::vector<uint8_t>& bytes, size_t at, size_t size)
{
  std::string text;
  for (size_t i = at; i < at + size && i < bytes.size() && bytes[i] != 0; ++i)
    text += static_cast<char>(bytes[i]);
  return text;
}

// Drops a namespace prefix: "adm:audioObject" gives "audioObject", and a name without a colon
// comes back whole. The view points into NAME and must not outlive it.
std::string_view localName(const char* name)
{
  const std::string_view full(name);
  const size_t colon = full.rfind(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

}  // namespace

void ADMSummary::addChnaRows(ChartEntry& entry, ChunkFieldReader& fields, MetadataFacts& facts)
{
  const uint16_t trackCount = fields.u16(0);  // 0, 2
  const uint16_t uidCount = fields.u16(2);    // 2, 2
  // The division drops a partial entry at the end: 100 bytes after the counts hold 2 entries, not
  // 2.5.
  const uint64_t held = fields.bytesFrom(4) / kChnaEntrySize;
  entry.addContentItem(localized("Doctor_chna_trackCount"), ChartEntry::hexStringForShortValue(static_cast<int16_t>(trackCount)),
                       fmt::format("{}", trackCount), false);
  const bool tooMany = uidCount > held;
  entry.addContentItem(localized("Doctor_chna_uidCount"), ChartEntry::hexStringForShortValue(static_cast<int16_t>(uidCount)),
                       fmt::format("{}", uidCount), tooMany);
  if (tooMany)
    Doctor::flag(entry, "Doctor_chna_error_uidCountPastChunk", ChartEntryLevelWarning);

  // Writers reserve room for more entries than they fill: an entry of track
  // index 0 is unused.
  const uint64_t read = std::min<uint64_t>(uidCount, held);
  // Several UIDs may share a track, so distinct indexes are what the declared track count is held
  // against: entries on tracks 1, 1, 2, 2 agree with 2 tracks and 4 UIDs.
  std::set<uint16_t> indexes;
  uint64_t shown = 0;
  for (uint64_t i = 0; i < read; ++i) {
    const std::vector<uint8_t> bytes = fields.bytes(4 + i * kChnaEntrySize, kChnaEntrySize);
    if (bytes.size() != kChnaEntrySize)
      break;
    // The index is little-endian: bytes 01 02 give 0x0201, or 513. The offsets 2, 14 and 28 used
    // here and below follow from field lengths of 2, 12 and 14.
    ChnaTrack track{static_cast<uint16_t>(bytes[0] | bytes[1] << 8), textField(bytes, 2, 12)};
    if (track.trackIndex == 0)
      continue;
    indexes.insert(track.trackIndex);
    // The count goes up for each used entry, shown or not, so after the loop it tells how many
    // rows were left out. The number in the row is the entry's place in the chunk, unused entries
    // included.
    if (shown++ < kMostRecordsShown) {
      const std::string value = fmt::format("{}: {}, {}, {}", track.trackIndex, track.uid, textField(bytes, 14, 14),
                                            textField(bytes, 28, 11));
      entry.addContentItem(localizedFormat("Doctor_chna_entry", i + 1), ChartEntry::hexStringForData(bytes),
                           htmlEscape(value), false);
    }
    facts.chnaTracks.push_back(std::move(track));
  }
  if (shown > kMostRecordsShown)
    addRecordsLeftOutRow(entry, shown - kMostRecordsShown);
  if (facts.chnaTracks.size() != uidCount || indexes.size() != trackCount) {
    entry.addContentItem(localized("Doctor_chna_countsDisagree"), "",
                         localizedFormat("Doctor_chna_countsDisagree_value", facts.chnaTracks.size(), indexes.size())
                             .text,
                         true);
    Doctor::flag(entry, "Doctor_chna_error_countsDisagree", ChartEntryLevelWarning);
  }
}

void ADMSummary::addXMLRows(ChartEntry& entry, std::string_view xml, MetadataFacts& facts)
{
  // Trailing zero bytes are padding, not XML. Text of nothing but zeros becomes an empty view,
  // which the parser rejects, so it ends in the malformed warning.
  const size_t end = xml.find_last_not_of('\0');
  xml = end == std::string_view::npos ? std::string_view() : xml.substr(0, end + 1);
  pugi::xml_document document;
  // load_buffer parses a copy, which leaves xml intact for finding the error's line below. After a
  // failure the document keeps what was parsed up to there, so the counts cover that part.
  const pugi::xml_parse_result result =
      document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);

  struct Count {
    const char* element;
    const char* nameKey;
    uint64_t count = 0;
  };
  Count counts[] = {
      {"audioProgramme", "Doctor_ADM_programmes"},   {"audioContent", "Doctor_ADM_contents"},
      {"audioObject", "Doctor_ADM_objects"},         {"audioPackFormat", "Doctor_ADM_packFormats"},
      {"audioTrackUID", "Doctor_ADM_trackUIDs"},
  };
  std::set<std::string> uids;
  // Every element, whatever its namespace prefix.
  struct Walker : pugi::xml_tree_walker {
    // A local struct cannot use the function's own variables, hence the pointers, which are set
    // before the traversal.
    Count* counts;
    size_t countsSize;
    std::set<std::string>* uids;
    bool for_each(pugi::xml_node& node) override
    {
      if (node.type() != pugi::node_element)
        return true;
      const std::string_view name = localName(node.name());
      for (size_t i = 0; i < countsSize; ++i) {
        if (name == counts[i].element)
          ++counts[i].count;
      }
      // An element without a UID attribute is counted but adds nothing to the set, and repeated
      // UIDs merge, so the set may be smaller than the count.
      if (name == "audioTrackUID") {
        if (const char* uid = node.attribute("UID").as_string(nullptr))
          uids->insert(uid);
      }
      return true;
    }
  } walker;
  walker.counts = counts;
  walker.countsSize = std::size(counts);
  walker.uids = &uids;
  document.traverse(walker);
  for (const Count& count : counts)
    entry.addContentItem(localized(count.nameKey), "", fmt::format("{}", count.count), false);
  if (!result) {
    const TextPlace place = placeOfOffset(xml, static_cast<uint64_t>(std::max<ptrdiff_t>(result.offset, 0)));
    Doctor::flagWithNote(entry,
                         localizedFormat("Doctor_ADM_error_malformed", place.line, place.column,
                                         htmlEscape(result.description())),
                         ChartEntryLevelWarning);
  }
  // The first document to get here sets the UIDs and later ones leave them alone. A set that is
  // present but empty means a document was read and named none.
  if (!facts.admTrackUIDs)
    facts.admTrackUIDs = std::move(uids);
}

std::optional<std::string> ADMSummary::inflated(const uint8_t* data, size_t size, uint64_t limit, bool* tooLarge)
{
  if (tooLarge)
    *tooLarge = false;
  z_stream stream;
  // Zeroed allocator fields tell zlib to use its default allocation; inflateInit2 reads them, so
  // they must be set first.
  std::memset(&stream, 0, sizeof stream);
  if (inflateInit2(&stream, 15 + 32) != Z_OK)  // zlib or gzip header, told apart by zlib
    return std::nullopt;
  std::string out;
  stream.next_in = const_cast<Bytef*>(data);
  // avail_in is narrower than size_t on 64-bit platforms; without the clamp the cast could wrap to
  // a small size.
  stream.avail_in = static_cast<uInt>(std::min<size_t>(size, 0xFFFFFFFFu));
  char buffer[65536];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END)
      break;
    out.append(buffer, sizeof buffer - stream.avail_out);
    // Checked after each block, so the output passes the limit by at most one buffer before
    // inflation stops: under 4 MiB + 64 KiB for a 4 MiB limit.
    if (out.size() > limit) {
      if (tooLarge)
        *tooLarge = true;
      // The last block may have ended the stream as well; replacing the status makes the result
      // empty in that case too.
      status = Z_BUF_ERROR;
      break;
    }
    // A full buffer may mean more output is still pending inside zlib, so used-up input ends the
    // loop only when the buffer had room left.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
      break;  // the chunk ended before the stream did
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END)
    return std::nullopt;
  return out;
}

void ADMSummary::addCompressedXMLRows(ChartEntry& entry, const std::vector<uint8_t>& bytes, MetadataFacts& facts)
{
  // zlib streams start 0x78, gzip streams 0x1F 0x8B.
  const auto startsStream = [&bytes](size_t at) {
    return bytes.size() > at + 1 && (bytes[at] == 0x78 || (bytes[at] == 0x1F && bytes[at + 1] == 0x8B));
  };
  // Without a stream signature at the start, the first two bytes are taken as the version: 01 00
  // 78 … is version 1 with its stream at offset 2. Whether a stream really starts there is left to
  // inflated().
  const size_t at = startsStream(0) ? 0 : 2;
  if (at == 2 && bytes.size() >= 2)
    entry.addContentItem(localized("Doctor_bxml_version"), ChartEntry::hexStringForBytes(bytes.data(), 2),
                         fmt::format("{}", bytes[0] | bytes[1] << 8), false);
  std::optional<std::string> xml;
  bool tooLarge = false;
  // A chunk with nothing after the version skips this and falls through to the warning for data
  // that did not inflate.
  if (bytes.size() > at)
    xml = inflated(bytes.data() + at, bytes.size() - at, kMostXMLBytes, &tooLarge);
  // Output over the limit also leaves xml empty, so this test must come before the next one, or a
  // merely large document would be flagged as damaged.
  if (tooLarge) {
    entry.addContentItem(localized("Doctor_ADM_notSummarised"), "", fmt::format("{}", kMostXMLBytes), false);
    return;
  }
  if (!xml) {
    Doctor::flag(entry, "Doctor_bxml_error_notInflated", ChartEntryLevelWarning);
    return;
  }
  entry.addContentItem(localized("Doctor_bxml_inflatedSize"), "", fmt::format("{}", xml->size()), false);
  addXMLRows(entry, *xml, facts);
}

}  // namespace auscult
