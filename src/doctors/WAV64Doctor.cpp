#include "doctors/WAV64Doctor.h"

#include "chart/Html.h"
#include "containers/ChunkLayout.h"
#include "containers/Wave64ChunkKinds.h"
#include "platform/ByteOrder.h"
#include "metadata/ChunkRecordCap.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <limits>

namespace auscult {
namespace {

using GUIDTail = WAV64Doctor::GUIDTail;

using wave64::kMarkerCode;
using wave64::kMarkerTail;
using wave64::kPrivateTail;
using wave64::kRIFFTail;
using wave64::kStandardTail;

constexpr uint64_t kChunkHeaderLength = kWave64Layout.headerSize();  // GUID and size
constexpr uint64_t kMarkerRecordLength = 32;  // the fixed fields ahead of each name
// A marker row shows at most this many bytes of a name (256 UTF-16 code
// units), so a huge name length never loads a huge block.
constexpr uint64_t kMarkerNameBytesShown = 512;

// The 16 bytes of a GUID: FIRST, four characters in file order, then TAIL.
std::vector<uint8_t> guidBytes(const char (&first)[5], const GUIDTail& tail)
{
  const Wave64GUID guid = wave64::guid(fourCharCode(first), tail);
  return {guid.begin(), guid.end()};
}

std::vector<uint8_t> littleEndian64(uint64_t value)
{
  return bytesOfUnsigned(value, 8, ByteOrder::little);
}

void appendUTF8(std::string& text, uint32_t scalar)
{
  if (scalar < 0x80) {
    text += static_cast<char>(scalar);
  } else if (scalar < 0x800) {
    text += static_cast<char>(0xC0 | (scalar >> 6));
    text += static_cast<char>(0x80 | (scalar & 0x3F));
  } else if (scalar < 0x10000) {
    text += static_cast<char>(0xE0 | (scalar >> 12));
    text += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (scalar & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (scalar >> 18));
    text += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (scalar & 0x3F));
  }
}

// BYTES as UTF-16 little-endian code units (an odd last byte is ignored), in
// UTF-8. A surrogate without its partner becomes U+FFFD.
std::string textFromUTF16LE(const std::vector<uint8_t>& bytes)
{
  constexpr uint32_t kReplacement = 0xFFFD;
  std::string text;
  const size_t units = bytes.size() / 2;
  const auto unitAt = [&bytes](size_t i) { return static_cast<uint32_t>(bytes[2 * i] | bytes[2 * i + 1] << 8); };
  for (size_t i = 0; i < units; ++i) {
    const uint32_t unit = unitAt(i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units && unitAt(i + 1) >= 0xDC00 && unitAt(i + 1) <= 0xDFFF) {
      appendUTF8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      appendUTF8(text, kReplacement);
    } else {
      appendUTF8(text, unit);
    }
  }
  return text;
}

// One record of a marker chunk, as far as the chunk holds it.
struct MarkerRecord {
  uint32_t id = 0;
  uint32_t pad1 = 0;
  uint64_t position = 0;
  uint64_t length = 0;
  uint32_t nameLength = 0;      // K
  uint32_t pad2 = 0;
  std::vector<uint8_t> name;    // the first bytes of the name, at most kMarkerNameBytesShown
  uint64_t nameBytesInside = 0;  // how many of the K bytes lie inside the chunk
};

// The rows of the readers Wave64 shares with RIFF WAVE, under Wave64's keys.
constexpr RIFFChunkRowKeys kWave64RowKeys = {
    .fmtCompressionCode = "WAV64Doctor_fmtChunk_contentItem_compressionCode",
    .fmtChannels = "WAV64Doctor_fmtChunk_contentItem_channels",
    .fmtChannelsNoChannels = "WAV64Doctor_fmtChunk_contentItem_channels_error_noChannels",
    .fmtSampleRate = "WAV64Doctor_fmtChunk_contentItem_sampleRate",
    .fmtAvgBytesPerSec = "WAV64Doctor_fmtChunk_contentItem_avgBytesPerSec",
    .fmtBlockAlign = "WAV64Doctor_fmtChunk_contentItem_blockAlign",
    .fmtDepth = "WAV64Doctor_fmtChunk_contentItem_depth",
    .fmtDepthBadDepth = "WAV64Doctor_fmtChunk_contentItem_depth_error_badDepth",
    .fmtExtraFormatLength = "WAV64Doctor_fmtChunk_contentItem_extraFormatLength",
    .fmtExtraFormatData = "WAV64Doctor_fmtChunk_contentItem_extraFormatData",
    .dataSoundData = "WAV64Doctor_dataChunk_contentItem_soundData",
    .factData = "WAV64Doctor_factChunk_contentItem_data",
    .bextDescription = "WAV64Doctor_bextChunk_contentItem_description",
    .bextOriginator = "WAV64Doctor_bextChunk_contentItem_originator",
    .bextOriginatorReference = "WAV64Doctor_bextChunk_contentItem_originatorReference",
    .bextOriginationDate = "WAV64Doctor_bextChunk_contentItem_originationDate",
    .bextOriginationTime = "WAV64Doctor_bextChunk_contentItem_originationTime",
    .bextTimeReference = "WAV64Doctor_bextChunk_contentItem_timeReference",
    .bextSMPTEUMID = "WAV64Doctor_bextChunk_contentItem_SMPTEUMID",
    .bextCodingHistory = "WAV64Doctor_bextChunk_contentItem_codingHistory",
};

}  // namespace

WAV64Doctor::WAV64Doctor() : riffReaders_(*this, kWave64ChunkKinds, kWave64RowKeys, facts()) {}

// A GUID the doctor knows, and its reader. Kinds that may occur once name the
// chunk title their rows carry: Wave64 rows have code 0, so a repeat is
// recognised by the title of the first one's row.
struct WAV64Doctor::GUIDReader {
  uint32_t code;  // bytes 0-3 as a four-character code
  GUIDTail tail;  // bytes 4-15
  ChunkReader::Read read;
  const char* onceTitleKey;
};

std::span<const WAV64Doctor::GUIDReader> WAV64Doctor::guidReaders()
{
  static constexpr GUIDReader kReaders[] = {
      {fourCharCode("QOAn"), kPrivateTail, chunkReader<&ChunkDoctor::entryForQOAnChunkWithLength>, nullptr},
      {fourCharCode("QOmd"), kPrivateTail, chunkReader<&ChunkDoctor::entryForQOmdChunkWithLength>, nullptr},
      {kMarkerCode, kMarkerTail, chunkReader<&WAV64Doctor::entryForMarkerChunkWithLength>,
       "WAV64Doctor_markerChunk_title"},
      {fourCharCode("bext"), kStandardTail, chunkReader<&WAV64Doctor::entryForbextChunkWithLength>,
       "WAV64Doctor_bextChunk_title"},
      {fourCharCode("data"), kStandardTail, chunkReader<&WAV64Doctor::entryFordataChunkWithLength>,
       "WAV64Doctor_dataChunk_title"},
      {fourCharCode("fact"), kStandardTail, chunkReader<&WAV64Doctor::entryForfactChunkWithLength>, nullptr},
      {fourCharCode("fmt "), kStandardTail, chunkReader<&WAV64Doctor::entryForfmt_ChunkWithLength>,
       "WAV64Doctor_fmtChunk_title"},
      {fourCharCode("iXML"), kStandardTail, chunkReader<&ChunkDoctor::entryForiXMLChunkWithLength>, nullptr},
      {fourCharCode("junk"), kStandardTail, chunkReader<&ChunkDoctor::entryForJUNKChunkWithLength>, nullptr},
  };
  return kReaders;
}

bool WAV64Doctor::canDiagnosePatient(QORFileReader& patient)
{
  uint32_t magic = 0;
  patient.setPositionToBeginning();
  patient.getIntValue(magic);
  return byteReversed(magic) == wave64::kMagic;
}

bool WAV64Doctor::diagnose()
{
  facts().container = FileContainer::Wave64;
  const bool completed = checkHeader() && walkChunks() && checkDataChunk();
  riffReaders_.completeFacts();
  completeMetadata();
  return completed;
}

// -- Header

bool WAV64Doctor::checkHeader()
{
  QORFileReader& file = *patient();
  const uint64_t fileLength = file.length();
  // A read cut short by the end of the file leaves the bytes empty: a mismatch.
  std::vector<uint8_t> riffTail;
  file.setPosition(4);
  file.getData(riffTail, kRIFFTail.size());  // offset 4, 12 bytes: the rest of the riff GUID
  if (!std::equal(riffTail.begin(), riffTail.end(), kRIFFTail.begin(), kRIFFTail.end())) {
    appendHeaderFinding("WAV64Doctor_error_badRIFFGUID_title", localized("WAV64Doctor_error_badRIFFGUID_description"),
                        "WAV64Doctor_treatment_badRIFFGUID_name", "WAV64Doctor_treatment_badRIFFGUID_description",
                        TreatmentPrognosisFair, 4, std::vector<uint8_t>(kRIFFTail.begin(), kRIFFTail.end()));
    return false;
  }
  uint64_t fileSize = 0;
  file.setPosition(wave64::kFileSizePosition);
  file.getLongLongValue(fileSize);  // offset 16, 8 bytes LE: F, the whole file
  // A size field smaller than the file is not a defect: bytes may follow the
  // form. One past the end is, and the chunks are walked all the same, to the
  // end of the file; a file that ends inside its header has none, and the
  // size finding says all there is.
  if (fileSize > fileLength) {
    appendHeaderFinding("WAV64Doctor_error_badFileSize_title",
                        localizedFormat("WAV64Doctor_error_badFileSize_description", fileSize),
                        "WAV64Doctor_treatment_badFileSize_name", "WAV64Doctor_treatment_badFileSize_description",
                        TreatmentPrognosisGood, wave64::kFileSizePosition, littleEndian64(fileLength));
    if (fileLength < kWave64Layout.firstChunkOffset)
      return false;
  }
  std::vector<uint8_t> waveGUID;
  file.setPosition(wave64::kWaveGUIDPosition);
  file.getData(waveGUID, 16);  // offset 24, 16 bytes: the wave GUID
  const std::vector<uint8_t> expected = guidBytes("wave", kStandardTail);
  if (waveGUID != expected) {
    appendHeaderFinding("WAV64Doctor_error_badRIFFHeader_title",
                        localized("WAV64Doctor_error_badRIFFHeader_description"),
                        "WAV64Doctor_treatment_badRIFFHeader_name", "WAV64Doctor_treatment_badRIFFHeader_description",
                        TreatmentPrognosisFair, wave64::kWaveGUIDPosition, expected);
    return false;
  }
  return true;
}

std::shared_ptr<ErrorChartEntry> WAV64Doctor::appendHeaderFinding(std::string_view titleKey, LocalizedText description,
                                                                  std::string_view treatmentNameKey,
                                                                  std::string_view treatmentKey, uint32_t prognosis,
                                                                  uint64_t position, std::vector<uint8_t> data)
{
  auto finding = makeFinding(titleKey, std::move(description), ChartEntryLevelError);
  appendEntry(finding);
  auto treatment = makeTreatment(treatmentNameKey, treatmentKey, prognosis);
  addPatch(*treatment, position, std::move(data));
  addTreatment(treatment, *finding);
  return finding;
}

// -- Walk

// The first chunk is read without a length test, a header cut short by the
// end of the file reading as zeros; after it the walk goes on only while
// more than a chunk header remains.
bool WAV64Doctor::walkChunks()
{
  ChunkWalkPolicy policy;
  policy.firstChunk = ChunkWalkPolicy::FirstChunk::always;
  policy.bareHeaderAtEnd = ChunkWalkPolicy::BareHeader::never;
  ChunkWalk walk(*patient(), kWave64Layout, policy);
  uint64_t chunks = 0;
  while (const std::optional<WalkedChunk> chunk = walk.next()) {
    if (++chunks > kMostChunksRead) {
      appendEntry(tooManyChunksEntry(chunk->position));
      return false;
    }
    // The GUID's first four bytes as a code, and its tail.
    const Wave64GUID& guid = chunk->identifier.guid;
    const uint32_t first = static_cast<uint32_t>(guid[0]) << 24 | static_cast<uint32_t>(guid[1]) << 16 |
                           static_cast<uint32_t>(guid[2]) << 8 | guid[3];
    GUIDTail tail{};
    std::copy(guid.begin() + 4, guid.end(), tail.begin());
    patient()->setPosition(chunk->dataOffset);
    // A size below 24 wraps to a length near 2^64, which the size check
    // reports as running past the end of the file.
    std::shared_ptr<ChartEntry> entry = entryForChunk(first, tail, chunk->length);
    locateRow(*entry, chunk->position, chunk->length);
    appendEntry(entry);
    if (entry->level() == ChartEntryLevelError)
      return false;
  }
  return true;
}

// A file without a data chunk holds no sound. Past a broken chunk the walk
// cannot tell what follows, so nothing is called missing.
bool WAV64Doctor::checkDataChunk()
{
  if (lostTrackOfChunks() || metChunk(fourCharCode("data")))
    return true;
  appendEntry(makeFinding("WAV64Doctor_error_missingdata_title", localized("WAV64Doctor_error_missingdata_description"),
                          ChartEntryLevelError));
  return false;
}

// -- Dispatch

std::shared_ptr<ChartEntry> WAV64Doctor::entryForChunk(uint32_t code, const GUIDTail& tail, uint64_t length)
{
  const auto readers = guidReaders();
  const auto found = std::find_if(readers.begin(), readers.end(), [code](const GUIDReader& r) { return r.code == code; });
  // A GUID that matches only in its first four bytes is an unknown one.
  if (found == readers.end() || found->tail != tail)
    return entryForChunk(0, length);
  recordChunkMet(code);
  if (found->onceTitleKey != nullptr && hasEntryWithChunkTitle(found->onceTitleKey))
    return entryForDuplicateChunk(code);
  return found->read(*this, length);
}

bool WAV64Doctor::hasEntryWithChunkTitle(std::string_view titleKey) const
{
  return std::any_of(chart()->begin(), chart()->end(), [titleKey](const std::shared_ptr<ChartEntry>& entry) {
    const auto* chunk = dynamic_cast<const ChunkChartEntry*>(entry.get());
    return chunk && chunk->chunkTitle().key == titleKey;
  });
}

// -- Repairs in Wave64 terms

std::shared_ptr<ErrorChartEntry> WAV64Doctor::entryForDuplicateChunk(uint32_t code)
{
  // The marker GUID's first bytes are no text; its kind is named instead.
  const std::string name = code == kMarkerCode ? std::string("marker") : htmlEscape(stringWithFourCharCode(code));
  auto entry = ErrorChartEntry::entry();
  entry->setTitle(localizedFormat("Doctor_duplicateChunk_title", name));
  entry->setLevel(ChartEntryLevelWarning);
  entry->setDescription(localizedFormat("Doctor_duplicateChunk_description", name));

  auto treatment = std::make_shared<Treatment>();
  treatment->setName(localizedFormat("WAV64Doctor_duplicateChunk_treatment_name", name));
  treatment->setDescription(localizedFormat("WAV64Doctor_duplicateChunk_treatment_description", name));
  treatment->setPrognosis(TreatmentPrognosisGood);
  // The GUID starts 24 bytes before the data; the size after it stays as it is.
  const uint64_t dataPosition = patientPosition();
  if (dataPosition >= kChunkHeaderLength)
    addPatch(*treatment, dataPosition - kChunkHeaderLength, guidBytes("junk", kStandardTail));
  addTreatment(treatment, *entry);
  return entry;
}

std::shared_ptr<DataTreatment> WAV64Doctor::lengthFieldPatch(uint64_t dataPosition, uint64_t dataLength) const
{
  if (dataPosition < kChunkHeaderLength)
    return nullptr;  // no chunk header ahead of the data
  // The size field lies 8 bytes before the data and counts the header.
  // DATA_LENGTH reaches no further than the end of the file, so the sum never wraps.
  return std::make_shared<DataTreatment>(dataPosition - 8, littleEndian64(dataLength + kChunkHeaderLength));
}

// -- The four kinds RIFF WAVE shares, read by the shared readers with Wave64's kinds and keys.

std::shared_ptr<ChartEntry> WAV64Doctor::entryForfmt_ChunkWithLength(uint64_t length)
{
  return riffReaders_.entryForfmtChunk(length);
}

std::shared_ptr<ChartEntry> WAV64Doctor::entryFordataChunkWithLength(uint64_t length)
{
  return riffReaders_.entryFordataChunk(length);
}

std::shared_ptr<ChartEntry> WAV64Doctor::entryForfactChunkWithLength(uint64_t length)
{
  return riffReaders_.entryForfactChunk(length);
}

std::shared_ptr<ChartEntry> WAV64Doctor::entryForbextChunkWithLength(uint64_t length)
{
  return riffReaders_.entryForbextChunk(length);
}

// -- Marker chunk

namespace {

// The records of a marker chunk that lie inside it, after its 4-byte count:
// at most COUNT, and never more than (length − 4) / 32, since each takes 32
// bytes and its name.
std::vector<MarkerRecord> readMarkerRecords(ChunkFieldReader& fields, uint32_t count)
{
  std::vector<MarkerRecord> records;
  uint64_t at = 4;  // the record's first byte
  while (records.size() < count && fields.holds(at, kMarkerRecordLength)) {
    MarkerRecord record;
    record.id = fields.u32le(at);              // +0, 4
    record.pad1 = fields.u32le(at + 4);        // +4, 4
    record.position = fields.u64le(at + 8);    // +8, 8, signed
    record.length = fields.u64le(at + 16);     // +16, 8, signed
    record.nameLength = fields.u32le(at + 24);  // +24, 4: K
    record.pad2 = fields.u32le(at + 28);       // +28, 4
    at += kMarkerRecordLength;
    // +32, K bytes: the name, as far as the chunk holds it
    record.nameBytesInside = std::min<uint64_t>(record.nameLength, fields.bytesFrom(at));
    record.name = fields.bytes(at, std::min(record.nameBytesInside, kMarkerNameBytesShown));
    at += record.nameBytesInside;
    const bool nameCut = record.nameBytesInside < record.nameLength;
    records.push_back(std::move(record));
    if (nameCut)
      break;  // the chunk ends inside this name
  }
  return records;
}

}  // namespace

std::shared_ptr<ChartEntry> WAV64Doctor::entryForMarkerChunkWithLength(uint64_t length)
{
  static constexpr const ChunkKind& kMarker = chunkKindWithCode(kWave64ChunkKinds, kMarkerCode);
  // A chunk that runs past the end of the file is reported like any other;
  // a second one never gets here (see entryForChunk).
  if (auto finding = chunkFinding(kMarker, length))
    return finding;
  auto entry = chunkEntry(kMarker, length);
  ChunkFieldReader fields = fieldsOf(length);

  const uint32_t count = fields.u32le(0);  // 0, 4: M; 0 when the chunk is too short to hold it
  const uint64_t available = length >= 4 ? length - 4 : 0;
  // Records vary in length, so none past the first kMostRecordsShown is read.
  const std::vector<MarkerRecord> records =
      readMarkerRecords(fields, static_cast<uint32_t>(std::min<uint64_t>(count, kMostRecordsShown)));
  uint64_t used = 0;  // the bytes the records read take; never past AVAILABLE
  for (const MarkerRecord& record : records)
    used += kMarkerRecordLength + record.nameBytesInside;
  const bool lastNameCut = !records.empty() && records.back().nameBytesInside < records.back().nameLength;
  // Stopped at the cap: the rest of the count is believed as far as records
  // of 32 bytes with empty names could fill the rest of the chunk.
  const bool capped = records.size() == kMostRecordsShown && count > records.size() && !lastNameCut;
  const uint64_t notRead = capped ? count - records.size() : 0;
  const bool countFits =
      length >= 4 && (capped ? notRead <= (available - used) / kMarkerRecordLength : records.size() == count);
  entry->addContentItemWithUnsignedIntValue(localized("WAV64Doctor_markerChunk_contentItem_numberOfMarkers"), count,
                                            !countFits);
  if (!countFits) {
    if (length < 4)
      flag(*entry, "WAV64Doctor_markerChunk_contentItem_numberOfMarkers_error_noCount", ChartEntryLevelWarning);
    else
      flagWithNote(*entry,
                   localizedFormat("WAV64Doctor_markerChunk_contentItem_numberOfMarkers_error_tooMany", count,
                                   capped ? records.size() + (available - used) / kMarkerRecordLength
                                          : records.size()),
                   ChartEntryLevelWarning);
  }

  uint64_t number = 0;
  for (const MarkerRecord& record : records) {
    ++number;
    const auto row = [number](std::string_view key) { return localizedFormat(key, number); };
    entry->addContentItemWithUnsignedIntValue(row("WAV64Doctor_markerChunk_contentItem_markerID"), record.id, false);
    entry->addContentItemWithUnsignedIntValue(row("WAV64Doctor_markerChunk_contentItem_markerPad1"), record.pad1,
                                              false);
    entry->addContentItemWithLongLongValue(row("WAV64Doctor_markerChunk_contentItem_markerPosition"),
                                           static_cast<int64_t>(record.position), false);
    entry->addContentItemWithLongLongValue(row("WAV64Doctor_markerChunk_contentItem_markerLength"),
                                           static_cast<int64_t>(record.length), false);
    entry->addContentItemWithUnsignedIntValue(row("WAV64Doctor_markerChunk_contentItem_markerNameLength"),
                                              record.nameLength, false);
    entry->addContentItemWithUnsignedIntValue(row("WAV64Doctor_markerChunk_contentItem_markerPad2"), record.pad2,
                                              false);
    const bool nameCut = record.nameBytesInside < record.nameLength;
    std::string name = htmlEscape(textFromUTF16LE(record.name));
    if (record.name.size() < record.nameBytesInside)
      name += "...";  // the rest of a long name is not read
    entry->addContentItem(row("WAV64Doctor_markerChunk_contentItem_markerName"),
                          ChartEntry::hexStringForBytes(record.name.data(), record.name.size()), std::move(name),
                          nameCut);
    if (nameCut)
      flagWithNote(*entry, localizedFormat("WAV64Doctor_markerChunk_contentItem_markerName_error_pastEnd", number),
                   ChartEntryLevelWarning);
  }
  addRecordsLeftOutRow(*entry, notRead, true);
  return entry;
}

}  // namespace auscult
