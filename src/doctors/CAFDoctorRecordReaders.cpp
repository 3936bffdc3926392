// The readers of the CAF chunks that hold counted records and strings: mark,
// regn, info and strg. Their counts come from the file, so every record and
// string is read on its own, only where it lies inside the chunk: a count
// that claims more than the chunk holds is flagged and its list ends at the
// chunk's end, and a string without its terminating zero ends there too.
#include "doctors/CAFDoctor.h"

#include "chart/Html.h"
#include "containers/CAFChunkKinds.h"
#include "metadata/ChunkRecordCap.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace auscult {
namespace {

// A marker record, in mark and in regn.
constexpr uint64_t kMarkerLength = 28;
// The head of a region in regn: ID, flags and marker count.
constexpr uint64_t kRegionHeadLength = 12;
// A string ID record in strg: 32-bit ID and 64-bit offset.
constexpr uint64_t kStringIDLength = 12;
// Strings are searched for their zero in blocks of this size.
constexpr uint64_t kStringBlockLength = 4096;
// A string's text is kept up to this many bytes, so that a huge string
// without its zero never costs more memory than this; a longer one ends
// in "..." on its row.
constexpr uint64_t kLongestStringShown = 65536;
// All the strings of one chunk keep at most this many bytes: a thousand
// strings of the longest kind would otherwise keep 64 MB for their rows.
constexpr uint64_t kStringBytesShownPerChunk = 16 * kLongestStringShown;

// One zero-terminated string of a chunk.
struct ChunkString {
  std::vector<uint8_t> bytes;  // the first kLongestStringShown bytes, without the zero
  uint64_t length = 0;         // its full length, without the zero
  bool terminated = false;     // whether its zero lies inside the chunk
  uint64_t end = 0;            // the offset after it (and after its zero)
};

// The strings of one chunk, each read up to its zero. Together they keep at
// most kStringBytesShownPerChunk bytes of text.
class ChunkStrings {
public:
  explicit ChunkStrings(ChunkFieldReader& fields) : fields_(fields) {}

  // The string at OFFSET: up to its zero, or up to the chunk's end when no
  // zero comes first (or when the rest cannot be read).
  ChunkString stringAt(uint64_t offset)
  {
    const uint64_t length = fields_.length();
    ChunkString string;
    uint64_t at = offset;
    while (at < length) {
      const uint64_t count = std::min(kStringBlockLength, length - at);
      const std::vector<uint8_t> block = fields_.bytes(at, count);
      if (block.empty())
        break;  // unreadable
      const auto* zero = static_cast<const uint8_t*>(std::memchr(block.data(), 0, block.size()));
      const uint64_t taken = zero != nullptr ? static_cast<uint64_t>(zero - block.data()) : count;
      const uint64_t kept = std::min({taken, kLongestStringShown - string.bytes.size(), textBudget_});
      textBudget_ -= kept;
      string.bytes.insert(string.bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(kept));
      string.length += taken;
      at += taken;
      if (zero != nullptr) {
        string.terminated = true;
        ++at;
        break;
      }
    }
    string.end = string.terminated ? at : length;
    return string;
  }

private:
  ChunkFieldReader& fields_;
  uint64_t textBudget_ = kStringBytesShownPerChunk;  // the string bytes still to keep
};

// The length of the UTF-8 sequence that LEAD starts; 0 for a byte that
// starts none.
size_t sequenceLength(uint8_t lead)
{
  if (lead < 0x80)
    return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    return 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  return 0;
}

// Whether BYTES are well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool isValidUTF8(std::span<const uint8_t> bytes)
{
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = sequenceLength(bytes[i]);
    if (length == 0 || length > bytes.size() - i)
      return false;
    uint8_t low = 0x80;  // the range of the second byte, narrowed after some leads
    uint8_t high = 0xBF;
    if (bytes[i] == 0xE0)
      low = 0xA0;
    else if (bytes[i] == 0xED)
      high = 0x9F;
    else if (bytes[i] == 0xF0)
      low = 0x90;
    else if (bytes[i] == 0xF4)
      high = 0x8F;
    for (size_t k = 1; k < length; ++k) {
      const uint8_t byte = bytes[i + k];
      if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF))
        return false;
    }
    i += length;
  }
  return true;
}

// BYTES without a UTF-8 sequence cut short at their end.
std::span<const uint8_t> withoutCutSequence(std::span<const uint8_t> bytes)
{
  size_t start = bytes.size();
  for (int back = 0; back < 4 && start > 0; ++back) {
    --start;
    if ((bytes[start] & 0xC0) != 0x80) {  // the lead byte of the last sequence
      if (sequenceLength(bytes[start]) > bytes.size() - start)
        return bytes.first(start);
      break;
    }
  }
  return bytes;
}

// The row of STRING: its bytes with the terminating zero, and its text when
// it is UTF-8 (escaped: it comes from the file).
void addStringItem(ChartEntry& entry, LocalizedText name, const ChunkString& string, bool error)
{
  const bool whole = string.bytes.size() == string.length;
  std::vector<uint8_t> shown = string.bytes;
  if (whole && string.terminated)
    shown.push_back(0);
  const std::span<const uint8_t> text = whole ? std::span<const uint8_t>(string.bytes) : withoutCutSequence(string.bytes);
  std::string value;
  if (isValidUTF8(text)) {
    value = htmlEscape(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    if (!whole)
      value += "...";
  }
  entry.addContentItem(std::move(name), ChartEntry::hexStringForBytes(shown.data(), shown.size()), value, error);
}

// The rows collected in FROM, after those of TO.
void appendRows(ChartEntry& to, const ChartEntry& from)
{
  for (const ChartEntryContent& row : from.contents())
    to.addContentItem(row.name(), row.bytesString(), row.valueString(), row.error());
}

// Adds the notes of a list that ended early; the entry becomes a warning,
// after which the walk goes on.
void addNotes(ChartEntry& entry, std::vector<LocalizedText> notes)
{
  for (LocalizedText& note : notes)
    entry.addError(std::move(note));
  if (!entry.errors().empty())
    entry.setLevel(ChartEntryLevelWarning);
}

}  // namespace

void CAFDoctor::addMarkerItems(ChartEntry& entry, ChunkFieldReader& fields, uint64_t at, const MarkerKeys& keys,
                               const Label& label)
{
  const uint32_t type = fields.code(at + 0);  // 0: type, a four-character code
  entry.addContentItem(label(keys.type), ChartEntry::hexStringForIntValue(static_cast<int32_t>(type)),
                       htmlEscape(stringWithFourCharCode(type)), false);
  // 4: frame position, a 64-bit float
  entry.addContentItemWithDoubleValue(label(keys.position), std::bit_cast<double>(fields.u64be(at + 4)), false);
  entry.addContentItemWithUnsignedIntValue(label(keys.id), fields.u32be(at + 12), false);       // 12: marker ID
  entry.addContentItemWithCharValue(label(keys.hours), fields.s8(at + 16), false);              // 16: SMPTE hours
  entry.addContentItemWithCharValue(label(keys.minutes), fields.s8(at + 17), false);            // 17: SMPTE minutes
  entry.addContentItemWithCharValue(label(keys.seconds), fields.s8(at + 18), false);            // 18: SMPTE seconds
  entry.addContentItemWithCharValue(label(keys.frames), fields.s8(at + 19), false);             // 19: SMPTE frames
  entry.addContentItemWithUnsignedIntValue(label(keys.offset), fields.u32be(at + 20), false);   // 20: subframe offset
  entry.addContentItemWithUnsignedIntValue(label(keys.channel), fields.u32be(at + 24), false);  // 24: channel
}

std::shared_ptr<ChartEntry> CAFDoctor::entryFormarkChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kMark = chunkKindWithID(kCAFChunkKinds, "mark");
  static constexpr MarkerKeys kKeys = {
      "CAFDoctor_markChunk_contentItem_markerType",         "CAFDoctor_markChunk_contentItem_markerPosition",
      "CAFDoctor_markChunk_contentItem_markerID",           "CAFDoctor_markChunk_contentItem_markerSMPTEHours",
      "CAFDoctor_markChunk_contentItem_markerSMPTEMinutes", "CAFDoctor_markChunk_contentItem_markerSMPTESeconds",
      "CAFDoctor_markChunk_contentItem_markerSMPTEFrames",  "CAFDoctor_markChunk_contentItem_markerSMPTEOffset",
      "CAFDoctor_markChunk_contentItem_markerChannel"};
  if (auto finding = chunkFinding(kMark, length))
    return finding;
  auto entry = chunkEntry(kMark, length);
  ChunkFieldReader fields = fieldsOf(length);

  const uint32_t count = fields.u32be(4);  // 4: marker count
  // The records from offset 8 that the chunk holds (the range gives it 8 bytes).
  const uint64_t held = std::min<uint64_t>(count, (length - 8) / kMarkerLength);
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_markChunk_contentItem_timeType"),
                                            fields.u32be(0), false);  // 0: time type
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_markChunk_contentItem_numberOfMarkers"), count,
                                            held < count);
  const uint64_t shown = recordsShown(held);
  for (uint64_t i = 1; i <= shown; ++i) {
    addMarkerItems(*entry, fields, 8 + kMarkerLength * (i - 1), kKeys,
                   [i](std::string_view key) { return localizedFormat(key, i); });
  }
  if (held < count)
    addNotes(*entry, {localizedFormat("CAFDoctor_markChunk_error_markersMissing", held, count)});
  addRecordsLeftOutRow(*entry, held - shown);
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForregnChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kRegn = chunkKindWithID(kCAFChunkKinds, "regn");
  static constexpr MarkerKeys kKeys = {
      "CAFDoctor_regnChunk_contentItem_markerType",         "CAFDoctor_regnChunk_contentItem_markerPosition",
      "CAFDoctor_regnChunk_contentItem_markerID",           "CAFDoctor_regnChunk_contentItem_markerSMPTEHours",
      "CAFDoctor_regnChunk_contentItem_markerSMPTEMinutes", "CAFDoctor_regnChunk_contentItem_markerSMPTESeconds",
      "CAFDoctor_regnChunk_contentItem_markerSMPTEFrames",  "CAFDoctor_regnChunk_contentItem_markerSMPTEOffset",
      "CAFDoctor_regnChunk_contentItem_markerChannel"};
  if (auto finding = chunkFinding(kRegn, length))
    return finding;
  auto entry = chunkEntry(kRegn, length);
  ChunkFieldReader fields = fieldsOf(length);

  const uint32_t count = fields.u32be(4);  // 4: region count
  // The region rows wait here until it is known whether all regions fit,
  // which flags the count row above them.
  ChartEntry regions;
  std::vector<LocalizedText> notes;
  uint64_t listed = 0;
  uint64_t offset = 8;  // the first region
  // Regions and their markers share one cap; regions vary in length, so the
  // walk stops where it is reached.
  uint64_t shown = 0;
  uint64_t leftOut = 0;  // markers held by the regions walked but not shown
  bool capped = false;
  while (listed < count && fields.holds(offset, kRegionHeadLength)) {
    if (shown == kMostRecordsShown) {
      capped = true;
      break;
    }
    const uint64_t r = listed + 1;
    const uint32_t markers = fields.u32be(offset + 8);  // 8: marker count
    const uint64_t held = std::min<uint64_t>(markers, (length - offset - kRegionHeadLength) / kMarkerLength);
    regions.addContentItemWithUnsignedIntValue(localizedFormat("CAFDoctor_regnChunk_contentItem_regionID", r),
                                               fields.u32be(offset + 0), false);  // 0: region ID
    regions.addContentItemWithUnsignedIntValue(localizedFormat("CAFDoctor_regnChunk_contentItem_regionFlags", r),
                                               fields.u32be(offset + 4), false);  // 4: flags
    regions.addContentItemWithUnsignedIntValue(
        localizedFormat("CAFDoctor_regnChunk_contentItem_regionNumberOfMarkers", r), markers, held < markers);
    ++shown;
    const uint64_t shownMarkers = std::min(held, kMostRecordsShown - shown);
    for (uint64_t m = 1; m <= shownMarkers; ++m) {
      addMarkerItems(regions, fields, offset + kRegionHeadLength + kMarkerLength * (m - 1), kKeys,
                     [r, m](std::string_view key) { return localizedFormat(key, r, m); });
    }
    shown += shownMarkers;
    leftOut += held - shownMarkers;
    ++listed;
    if (held < markers) {
      notes.push_back(localizedFormat("CAFDoctor_regnChunk_error_markersMissing", r, held, markers));
      break;  // the region runs past the chunk's end, and so would the next one
    }
    offset += kRegionHeadLength + kMarkerLength * held;  // never past the chunk's length
  }

  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_regnChunk_contentItem_timeType"),
                                            fields.u32be(0), false);  // 0: time type
  // Past the cap the rest of the count is believed as far as regions of 12
  // bytes without markers could fill the rest of the chunk.
  const uint64_t regionsHeld = capped ? listed + (length - offset) / kRegionHeadLength : listed;
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_regnChunk_contentItem_numberOfRegions"), count,
                                            regionsHeld < count);
  appendRows(*entry, regions);
  if (regionsHeld < count)
    notes.insert(notes.begin(), localizedFormat("CAFDoctor_regnChunk_error_regionsMissing", regionsHeld, count));
  addNotes(*entry, std::move(notes));
  addRecordsLeftOutRow(*entry, capped ? leftOut + (count - listed) : leftOut, capped);
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForinfoChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kInfo = chunkKindWithID(kCAFChunkKinds, "info");
  if (auto finding = chunkFinding(kInfo, length))
    return finding;
  auto entry = chunkEntry(kInfo, length);
  ChunkFieldReader fields = fieldsOf(length);
  ChunkStrings strings(fields);

  const uint32_t count = fields.u32be(0);  // 0: entry count
  // The pairs' rows wait until it is known whether all pairs fit.
  ChartEntry pairs;
  std::vector<LocalizedText> notes;
  uint64_t listed = 0;
  uint64_t offset = 4;  // the first key
  // Pairs vary in length, so the walk stops at the cap.
  bool capped = false;
  while (listed < count && offset < length) {
    if (listed == kMostRecordsShown) {
      capped = true;
      break;
    }
    const ChunkString key = strings.stringAt(offset);
    addStringItem(pairs, localized("CAFDoctor_infoChunk_contentItem_key"), key, !key.terminated);
    offset = key.end;
    if (!key.terminated || offset >= length) {
      if (!key.terminated)
        notes.push_back(localized("CAFDoctor_infoChunk_error_unterminatedString"));
      break;  // a key without its value
    }
    const ChunkString value = strings.stringAt(offset);
    addStringItem(pairs, localized("CAFDoctor_infoChunk_contentItem_value"), value, !value.terminated);
    offset = value.end;
    ++listed;
    if (!value.terminated) {
      notes.push_back(localized("CAFDoctor_infoChunk_error_unterminatedString"));
      break;
    }
  }

  // Past the cap the rest of the count is believed as far as pairs of two
  // empty strings (two zero bytes) could fill the rest of the chunk.
  const uint64_t held = capped ? listed + (length - offset) / 2 : listed;
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_infoChunk_contentItem_numberOfEntries"), count,
                                            held < count);
  appendRows(*entry, pairs);
  if (held < count)
    notes.insert(notes.begin(), localizedFormat("CAFDoctor_infoChunk_error_entriesMissing", held, count));
  addNotes(*entry, std::move(notes));
  addRecordsLeftOutRow(*entry, capped ? count - listed : 0, true);
  return entry;
}

std::shared_ptr<ChartEntry> CAFDoctor::entryForstrgChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kStrg = chunkKindWithID(kCAFChunkKinds, "strg");
  if (auto finding = chunkFinding(kStrg, length))
    return finding;
  auto entry = chunkEntry(kStrg, length);
  ChunkFieldReader fields = fieldsOf(length);
  ChunkStrings texts(fields);

  const uint32_t count = fields.u32be(0);  // 0: string count
  // The string ID records from offset 4 that the chunk holds.
  const uint64_t records = std::min<uint64_t>(count, (length - 4) / kStringIDLength);
  const uint64_t shownRecords = recordsShown(records);
  ChartEntry rows;
  for (uint64_t i = 0; i < shownRecords; ++i) {
    const uint64_t record = 4 + kStringIDLength * i;
    rows.addContentItemWithUnsignedIntValue(localized("CAFDoctor_strgChunk_contentItem_id"), fields.u32be(record + 0),
                                            false);  // 0: string ID
    rows.addContentItemWithLongLongValue(localized("CAFDoctor_strgChunk_contentItem_offset"),
                                         static_cast<int64_t>(fields.u64be(record + 4)), false);  // 4: byte offset
  }
  // The strings follow all COUNT records, one after the other; the offsets
  // in the records are shown, not followed.
  std::vector<LocalizedText> notes;
  uint64_t strings = 0;
  uint64_t offset = 4 + kStringIDLength * count;  // never wraps: the count has 32 bits
  // Strings vary in length, so the walk stops at the cap.
  bool capped = false;
  while (strings < count && offset < length) {
    if (strings == kMostRecordsShown) {
      capped = true;
      break;
    }
    const ChunkString string = texts.stringAt(offset);
    addStringItem(rows, localized("CAFDoctor_strgChunk_contentItem_string"), string, !string.terminated);
    offset = string.end;
    ++strings;
    if (!string.terminated) {
      notes.push_back(localized("CAFDoctor_strgChunk_error_unterminatedString"));
      break;
    }
  }

  // Past the cap the rest of the count is believed as far as empty strings
  // (one zero byte each) could fill the rest of the chunk.
  const uint64_t stringsHeld = capped ? strings + (length - offset) : strings;
  const bool cut = records < count || stringsHeld < count;
  entry->addContentItemWithUnsignedIntValue(localized("CAFDoctor_strgChunk_contentItem_numberOfStrings"), count, cut);
  appendRows(*entry, rows);
  if (cut)
    notes.insert(notes.begin(),
                 localizedFormat("CAFDoctor_strgChunk_error_stringsMissing", records, stringsHeld, count));
  addNotes(*entry, std::move(notes));
  // An ID record and its string make one record of the list.
  addRecordsLeftOutRow(*entry, capped ? count - strings : records - shownRecords, capped);
  return entry;
}

}  // namespace auscult
