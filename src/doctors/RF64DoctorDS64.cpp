// The ds64 chunk's row and the findings about the header that follow it.
// Offsets in the comments count from the chunk's first data byte; every
// integer is little-endian.
#include "doctors/RF64Doctor.h"

#include "chart/Html.h"
#include "containers/OversizedRIFF.h"
#include "containers/RF64ChunkKinds.h"
#include "metadata/ChunkRecordCap.h"
#include "platform/FourCharCode.h"

#include <fmt/format.h>

namespace auscult {
namespace {

// A 64-bit size shown unsigned: values past 2^63 are sizes too, not negative.
void addU64Row(ChartEntry& entry, LocalizedText name, uint64_t value, bool error)
{
  // The cast only suits the hex helper and keeps all 64 bits; the decimal text comes from the
  // unsigned value, so eight 0xFF bytes read 18446744073709551615 and not -1.
  entry.addContentItem(std::move(name), ChartEntry::hexStringForLongLongValue(static_cast<int64_t>(value)),
                       fmt::format("{}", value), error);
}

}  // namespace
// Only the ds64 at offset 12, the first chunk, counts; another is renamed
// JUNK, which readers skip, so that none takes its sizes.
std::shared_ptr<ChartEntry> RF64Doctor::entryFords64ChunkWithLength(uint64_t length)
{
  // The reader stands at the chunk's first data byte here, so a ds64 at offset 12 is recognised by
  // its data position, past the 8-byte header.
  if (patientPosition() != rf64::kDataPosition || ds64RowMade_)
    return secondDS64Finding();
  // From here on walkedChunkLength records afterDS64_ at the next chunk it is asked about, the
  // place diagnose() later moves the sample count and table findings to. It is set even when
  // ds64Entry returns a finding instead of a row.
  ds64RowMade_ = true;
  return ds64Entry(length);
}

std::shared_ptr<ErrorChartEntry> RF64Doctor::secondDS64Finding()
{
  auto finding = makeFinding("RF64Doctor_error_misplacedDS64_title",
                             localized("RF64Doctor_error_misplacedDS64_description"), ChartEntryLevelWarning);
  auto rename = makeTreatment("RF64Doctor_treatment_misplacedDS64_name",
                              "RF64Doctor_treatment_misplacedDS64_description", TreatmentPrognosisGood);
  // Steps back over the header to the chunk's ID. Only those four bytes change, so the size, the
  // data and the positions of later chunks stay as they are.
  addPatch(*rename, patientPosition() - kRIFFLayout.headerSize(), {'J', 'U', 'N', 'K'});
  addTreatment(rename, *finding);
  return finding;
}

std::shared_ptr<ChartEntry> RF64Doctor::ds64Entry(uint64_t length)
{
  static constexpr const ChunkKind& kDS64 = chunkKindWithID(kRF64ChunkKinds, "ds64");
  // A finding here takes the place of the row, and appendDS64Findings is then not reached.
  if (auto finding = chunkFinding(kDS64, length))
    return finding;
  auto entry = chunkEntry(kDS64, length);
  ChunkFieldReader fields = fieldsOf(length);
  // Read from the chunk itself, because the sizes in ds64_ stay 0 when readDS64 could not decode
  // the payload.
  const uint64_t riffSize = fields.u64le(rf64::kRIFFSizeOffset);  // 0, 8
  const uint64_t fileLength = patient()->length();
  // The RIFF size leaves out the file's first 8 bytes: a file of 5,000,000,000 bytes needs
  // 4,999,999,992. An unusable ds64 is not judged here, as it gets its own error.
  const bool riffSizeWrong = ds64_.usable && riffSize != fileLength - riff::kPreamble;
  addU64Row(*entry, localized("RF64Doctor_ds64Chunk_contentItem_riffSize"),
                                         riffSize, riffSizeWrong);
  addU64Row(*entry, localized("RF64Doctor_ds64Chunk_contentItem_dataSize"),
                                         fields.u64le(rf64::kDataSizeOffset), false);  // 8, 8
  addU64Row(*entry, localized(isBW64() ? "RF64Doctor_ds64Chunk_contentItem_dummySampleCount"
                                                            : "RF64Doctor_ds64Chunk_contentItem_sampleCount"),
                                         fields.u64le(rf64::kSampleCountOffset), false);  // 16, 8
  addTableRows(*entry, fields);
  if (riffSizeWrong)
    flag(*entry, "RF64Doctor_ds64Chunk_contentItem_riffSize_error_notFileLength", ChartEntryLevelWarning);
  appendDS64Findings();
  return entry;
}

// 24, 4: the table length; from 28, entries of an ID (4) and a size (8);
// then whatever slack the writer left.
void RF64Doctor::addTableRows(ChartEntry& entry, ChunkFieldReader& fields)
{
  // Empty when readDS64 got no table length, which leaves nothing to show.
  if (!ds64_.tableLength)
    return;
  entry.addContentItemWithUnsignedIntValue(localized("RF64Doctor_ds64Chunk_contentItem_tableLength"),
                                           *ds64_.tableLength, !ds64_.usable);
  for (const TableEntry& row : ds64_.table)
    addU64Row(entry, 
        localizedFormat("RF64Doctor_ds64Chunk_contentItem_tableEntry", htmlEscape(stringWithFourCharCode(row.code))),
        row.size, false);
  // The length counts the declared entries, while the table stops at kMostRecordsShown. An
  // unusable ds64 has an empty table, so without the check its whole declared count would be
  // reported as left out.
  if (ds64_.usable)
    addRecordsLeftOutRow(entry, *ds64_.tableLength - ds64_.table.size());
  // With two entries the table ends at 28 + 2 × 12 = 52, so a 60-byte chunk has 8 bytes of slack.
  if (ds64_.usable && fields.bytesFrom(ds64_.tableEnd) > 0)
    entry.addGenericDataItem(localized("RF64Doctor_ds64Chunk_contentItem_slack"),
                             fields.upTo(ds64_.tableEnd, kChunkPreviewLength));
}

void RF64Doctor::appendDS64Findings()
{
  const uint64_t fileLength = patient()->length();
  if (!ds64_.usable) {
    // Two cases make the ds64 unusable: the fixed fields do not fit, or the table does not. Ten
    // entries need 28 + 120 = 148 bytes, so a 100-byte chunk gets the table title.
    const bool tooShort = ds64_.chunkLength < rf64::kFixedSize;
    auto finding = makeFinding(
        tooShort ? "RF64Doctor_error_shortDS64_title" : "RF64Doctor_error_shortDS64Table_title",
        tooShort ? localizedFormat("RF64Doctor_error_shortDS64_description", ds64_.chunkLength)
                 : localizedFormat("RF64Doctor_error_shortDS64Table_description", ds64_.chunkLength,
                                   ds64_.tableLength.value_or(0)),
        ChartEntryLevelError);
    addRebuildTreatment(*finding);
    appendAfterNextEntry(finding);
    return;
  }
  uint32_t headerSize = 0;
  patient()->setPosition(riff::kSizePosition);
  patient()->getIntValue(headerSize);
  // Reading the RIFF header moved the shared reader; this returns it to the ds64 data.
  patient()->setPosition(rf64::kDataPosition);
  checkOverriddenSize(riff::kSizePosition, headerSize, fileLength - riff::kPreamble, name());
  if (ds64_.riffSize != fileLength - riff::kPreamble) {
    auto finding = makeFinding("RF64Doctor_error_riffSize_title",
                               localizedFormat("RF64Doctor_error_riffSize_description", ds64_.riffSize,
                                               fileLength - riff::kPreamble),
                               ChartEntryLevelWarning);
    finding->setIndented(true);
    auto fix = makeTreatment("RF64Doctor_treatment_riffSize_name", "RF64Doctor_treatment_riffSize_description",
                             TreatmentPrognosisGood);
    // Patches the same field as containerSizePatch; the 32-bit size in the RIFF header is left to
    // checkOverriddenSize's own treatment.
    addPatch(*fix, rf64::kDataPosition + rf64::kRIFFSizeOffset,
             bytesOfUnsigned(fileLength - riff::kPreamble, 8, ByteOrder::little));
    addTreatment(fix, *finding);
    appendAfterNextEntry(finding);
  }
  if (!riff::isPastSizeFieldReach(fileLength) && !isBW64())
    appendAfterNextEntry(
        makeNote("RF64Doctor_note_underFourGiB_title", localized("RF64Doctor_note_underFourGiB_description")));
  if (isBW64())
    appendAfterNextEntry(makeNote("RF64Doctor_note_bw64_title", localized("RF64Doctor_note_bw64_description")));
}

}  // namespace auscult
