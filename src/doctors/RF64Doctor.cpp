#include "doctors/RF64Doctor.h"

#include "chart/Html.h"
#include "containers/ChunkLayout.h"
#include "containers/DS64.h"
#include "containers/OversizedRIFF.h"
#include "containers/Encodings.h"
#include "metadata/ChunkRecordCap.h"
#include "platform/ByteOrder.h"
#include "platform/FourCharCode.h"

#include <algorithm>

namespace auscult {
namespace {

constexpr uint64_t kChunkHeaderSize = kRIFFLayout.headerSize();
// A 64-bit size past the file is the same finding whatever its value; capped
// here, no sum of it with a position in the file wraps.
constexpr uint64_t kLargestWalkedLength = uint64_t{1} << 62;

// The file positions of the ds64 fields a treatment patches.
constexpr uint64_t kRIFFSizePosition = rf64::kDataPosition + rf64::kRIFFSizeOffset;
constexpr uint64_t kDataSizePosition = rf64::kDataPosition + rf64::kDataSizeOffset;
constexpr uint64_t kSampleCountPosition = rf64::kDataPosition + rf64::kSampleCountOffset;

std::vector<uint8_t> u64Field(uint64_t value)
{
  return bytesOfUnsigned(value, 8, ByteOrder::little);
}

}  // namespace

bool RF64Doctor::startsWith(QORFileReader& patient, uint32_t magic)
{
  uint32_t read = 0;  // a patient shorter than 4 bytes keeps 0
  patient.setPositionToBeginning();
  patient.getIntValue(read);
  return byteReversed(read) == magic;
}

bool RF64Doctor::canDiagnosePatient(QORFileReader& patient)
{
  return startsWith(patient, rf64::kMagic);
}

BW64Doctor::BW64Doctor() : RF64Doctor(rf64::kBW64Magic) {}

bool BW64Doctor::canDiagnosePatient(QORFileReader& patient)
{
  return startsWith(patient, rf64::kBW64Magic);
}

std::string RF64Doctor::name() const
{
  return isBW64() ? "BW64" : "RF64";
}

bool RF64Doctor::isBW64() const
{
  return magic_ == rf64::kBW64Magic;
}

// The walk runs whether or not the ds64 can be read: without it the chunks
// keep their 32-bit sizes, and its finding says the file is broken.
bool RF64Doctor::diagnose()
{
  facts().container = isBW64() ? FileContainer::BW64 : FileContainer::RF64;
  // A file that ends inside the header has no form type to mend: all it
  // lacks is said by the missing ds64.
  if (patient()->length() < rf64::kDS64Position) {
    appendNoDS64Finding();
    return false;
  }
  if (!checkFormType())
    return false;
  readDS64();
  const bool walked = walkChunks();
  const Place afterWalk = place();
  checkSampleCount();
  checkTableChunksMet();
  if (afterDS64_)
    moveAhead(afterWalk, *afterDS64_);
  const bool completed = walked && checkRequiredChunks();
  completeFacts();
  completeMetadata();
  return completed;
}

// -- The ds64 chunk

void RF64Doctor::readDS64()
{
  const uint64_t fileLength = patient()->length();
  if (codeAt(rf64::kDS64Position) != rf64::kDS64) {
    appendNoDS64Finding();
    return;
  }
  uint32_t size = 0;
  patient()->setPosition(rf64::kDS64Position + 4);
  patient()->getIntValue(size);
  // Fields past the end of the file read as missing: the walk judges that length.
  const uint64_t held = fileLength > rf64::kDataPosition ? fileLength - rf64::kDataPosition : 0;
  ds64_.chunkLength = std::min<uint64_t>(size, held);
  std::vector<uint8_t> payload;
  patient()->setPosition(rf64::kDataPosition);
  patient()->getData(payload, std::min(ds64_.chunkLength, rf64::kTableOffset + kMostRecordsShown * rf64::kTableEntrySize));
  const std::optional<rf64::DS64> read = rf64::DS64::decode(payload, ds64_.chunkLength, kMostRecordsShown);
  if (!read)
    return;
  ds64_.riffSize = read->riffSize;
  ds64_.dataSize = read->dataSize;
  ds64_.sampleCount = read->sampleCount;
  ds64_.tableLength = read->tableLength;
  ds64_.tableEnd = read->tableEnd;
  // A table the chunk cannot hold gives no sizes.
  ds64_.usable = read->tableHeld;
  if (ds64_.usable) {
    for (const rf64::DS64Entry& entry : read->table)
      ds64_.table.push_back({entry.code, entry.size});
  }
}

void RF64Doctor::appendNoDS64Finding()
{
  auto finding = makeFinding("RF64Doctor_error_noDS64_title", localized("RF64Doctor_error_noDS64_description"),
                             ChartEntryLevelError);
  addRebuildTreatment(*finding);
  appendEntry(finding);
}

// A rebuild writes the ds64 anew from what the lenient reader finds.
void RF64Doctor::addRebuildTreatment(ErrorChartEntry& finding)
{
  auto rebuild = makeTreatment("RF64Doctor_treatment_rebuild_name", "RF64Doctor_treatment_rebuild_description",
                               TreatmentPrognosisFair);
  rebuild->setRewrite(true);
  addTreatment(rebuild, finding);
}

// -- The sizes the walk takes

uint64_t RF64Doctor::walkedChunkLength(uint32_t code, uint32_t sizeField, uint64_t position)
{
  if (ds64RowMade_ && !afterDS64_)
    afterDS64_ = place();
  if (!ds64_.usable)
    return sizeField;
  if (code == fourCharCode("data") && !dataWalked_) {
    dataWalked_ = true;
    dataStart_ = position + kChunkHeaderSize;
    walkedDataLength_ = checkedDataLength(sizeField, position);
    return walkedDataLength_;
  }
  const auto entry = std::find_if(ds64_.table.begin(), ds64_.table.end(),
                                  [code](const TableEntry& e) { return e.code == code && !e.walked; });
  return entry == ds64_.table.end() ? sizeField : tableChunkLength(*entry, sizeField, position);
}

// The data's size is the ds64's. One past the end of the file, or one that
// leaves bytes after the audio where no chunk stands (a recording whose ds64
// was never completed), is set to reach the end; one that leads nowhere where
// the chunk's own 32-bit size leads to the next chunk takes that size.
uint64_t RF64Doctor::checkedDataLength(uint32_t sizeField, uint64_t position)
{
  const uint64_t fileLength = patient()->length();
  const uint64_t dataStart = position + kChunkHeaderSize;
  const uint64_t held = dataStart <= fileLength ? fileLength - dataStart : 0;
  const uint64_t declared = ds64_.dataSize;
  uint64_t length = declared;
  if (sizeField != rf64::kSizeInDS64 && sizeField != declared && sizeField <= held && leadsOn(position, sizeField) &&
      (declared > held || !leadsOn(position, declared))) {
    length = sizeField;
    appendAfterNextEntry(dataSizeFinding(
        "RF64Doctor_error_dataSizeDisagrees_title",
        localizedFormat("RF64Doctor_error_dataSizeDisagrees_description", declared, sizeField), length));
  } else if (const std::optional<uint64_t> found = lengthPastReach(sizeField, position, declared)) {
    length = *found;
    const bool lowBits = sizeField == length % riff::sizeFieldReach();
    auto finding = dataSizeFinding(
        lowBits ? "RF64Doctor_error_dataSizeDisagrees_title"
        : declared > length ? "RF64Doctor_error_dataSizePastEnd_title"
                            : "RF64Doctor_error_dataSizeShort_title",
        lowBits ? localizedFormat("RF64Doctor_error_dataSizeWrapped_description", declared, sizeField, length)
                : localizedFormat("RF64Doctor_error_dataSizeChunksAfter_description", declared, length),
        length);
    // The field's low bits are set aside with the same step, which leaves
    // the copy one finding fewer to mend.
    if (lowBits && !finding->treatments().empty())
      addPatch(*finding->treatments().front(), position + 4, {0xFF, 0xFF, 0xFF, 0xFF});
    appendAfterNextEntry(finding);
  } else if (declared > held || (declared < held && bytesAfterAreNoChunk(position, declared))) {
    length = held;
    appendAfterNextEntry(dataSizeFinding(
        declared > held ? "RF64Doctor_error_dataSizePastEnd_title" : "RF64Doctor_error_dataSizeShort_title",
        localizedFormat("RF64Doctor_error_dataSize_description", declared, held), length));
  }
  checkOverriddenSize(position + 4, sizeField, length, "data");
  return length;
}

// A data size in the ds64 that leads nowhere, in a file past 4 GiB whose
// writer stopped before it filled the ds64: the length after which chunks
// follow to the end of the file, found from the 32-bit field's low bits or
// at the end of the file.
std::optional<uint64_t> RF64Doctor::lengthPastReach(uint32_t sizeField, uint64_t position, uint64_t declared)
{
  if (!riff::isPastSizeFieldReach(patient()->length()) || leadsOn(position, declared))
    return std::nullopt;
  const std::optional<uint64_t> length = riff::chunkLengthPastReach(*patient(), position, sizeField);
  if (!length || *length == declared || !leadsOn(position, *length))
    return std::nullopt;
  return length;
}

// A table chunk takes the table's size where its own field defers to it.
uint64_t RF64Doctor::tableChunkLength(TableEntry& entry, uint32_t sizeField, uint64_t position)
{
  entry.walked = true;
  checkOverriddenSize(position + 4, sizeField, entry.size, htmlEscape(stringWithFourCharCode(entry.code)));
  return sizeField == rf64::kSizeInDS64 ? std::min(entry.size, kLargestWalkedLength) : sizeField;
}

// Bytes follow the chunk's data (and pad byte), and no chunk header starts there.
bool RF64Doctor::bytesAfterAreNoChunk(uint64_t position, uint64_t length) const
{
  return nextChunkPosition(kRIFFLayout, position, length) < patient()->length() && !leadsOn(position, length);
}

// The chunk's data (and pad byte) ends the file, or a chunk header follows.
bool RF64Doctor::leadsOn(uint64_t position, uint64_t length) const
{
  return chunkWalk().leadsOn(position, length);
}

// A 32-bit size the ds64 overrides says 0xFFFFFFFF, or the true size where
// it fits; anything else misleads a reader that trusts it.
void RF64Doctor::checkOverriddenSize(uint64_t fieldPosition, uint32_t field, uint64_t trueSize, std::string_view what)
{
  if (field == rf64::kSizeInDS64 || field == trueSize)
    return;
  const uint64_t reach = riff::sizeFieldReach();
  const bool lowBits = trueSize >= reach && field == trueSize % reach;
  auto finding = makeFinding(
      "RF64Doctor_error_overriddenSize_title",
      localizedFormat(lowBits ? "RF64Doctor_error_overriddenSize_lowBits_description"
                              : "RF64Doctor_error_overriddenSize_description",
                      what, field, trueSize),
      ChartEntryLevelWarning);
  finding->setTitle(localizedFormat("RF64Doctor_error_overriddenSize_title", what));
  finding->setIndented(true);
  auto fix = makeTreatment("RF64Doctor_treatment_overriddenSize_name",
                           "RF64Doctor_treatment_overriddenSize_description", TreatmentPrognosisGood);
  addPatch(*fix, fieldPosition, {0xFF, 0xFF, 0xFF, 0xFF});
  addTreatment(fix, *finding);
  appendAfterNextEntry(finding);
}

std::shared_ptr<ErrorChartEntry> RF64Doctor::dataSizeFinding(std::string_view titleKey, LocalizedText description,
                                                             uint64_t size)
{
  auto finding = makeFinding(titleKey, std::move(description), ChartEntryLevelWarning);
  finding->setIndented(true);
  auto fix = makeTreatment("RF64Doctor_treatment_dataSize_name", "RF64Doctor_treatment_dataSize_description",
                           TreatmentPrognosisGood);
  addPatch(*fix, kDataSizePosition, u64Field(size));
  addTreatment(fix, *finding);
  return finding;
}

// The data's size lives in the ds64, whose field a treatment sets.
std::shared_ptr<DataTreatment> RF64Doctor::lengthFieldPatch(uint64_t dataPosition, uint64_t dataLength) const
{
  if (!ds64_.usable || !dataWalked_ || dataPosition != dataStart_)
    return WAVEDoctor::lengthFieldPatch(dataPosition, dataLength);
  return std::make_shared<DataTreatment>(kDataSizePosition, u64Field(dataLength));
}

// The RIFF size lives in the ds64; the 32-bit field keeps saying so.
std::shared_ptr<DataTreatment> RF64Doctor::containerSizePatch(uint64_t fileLength) const
{
  if (!ds64_.usable)
    return ChunkDoctor::containerSizePatch(fileLength);
  if (fileLength < riff::kPreamble || ds64_.riffSize == fileLength - riff::kPreamble)
    return nullptr;
  return std::make_shared<DataTreatment>(kRIFFSizePosition, u64Field(fileLength - riff::kPreamble));
}

// -- After the walk

// RF64's sample count is the frame count a fact chunk would hold: for
// sample encodings the data size over the block alignment.
void RF64Doctor::checkSampleCount()
{
  if (isBW64() || !ds64_.usable || !dataWalked_)
    return;
  std::optional<uint64_t> frames;
  const AudioFacts& audio = facts();
  if (audio.encoding && wave::storesFramedSamples(*audio.encoding) && audio.blockAlignment &&
      *audio.blockAlignment != 0)
    frames = walkedDataLength_ / *audio.blockAlignment;
  const bool zero = ds64_.sampleCount == 0 && walkedDataLength_ > 0;
  if (!zero && (!frames || ds64_.sampleCount == *frames))
    return;
  auto finding = makeFinding("RF64Doctor_error_sampleCount_title",
                             frames ? localizedFormat("RF64Doctor_error_sampleCount_description",
                                                      ds64_.sampleCount, *frames)
                                    : localized("RF64Doctor_error_sampleCount_zero_description"),
                             ChartEntryLevelWarning);
  finding->setIndented(true);
  appendEntry(finding);
  if (!frames)
    return;
  auto fix = makeTreatment("RF64Doctor_treatment_sampleCount_name", "RF64Doctor_treatment_sampleCount_description",
                           TreatmentPrognosisGood);
  addPatch(*fix, kSampleCountPosition, u64Field(*frames));
  addTreatment(fix, *finding);
}

// Table entries for chunks the file does not hold: their sizes are for
// nothing, and there is nothing to set them to. One finding names the first
// and counts them all, however long the table.
void RF64Doctor::checkTableChunksMet()
{
  const auto missing = [this](const TableEntry& entry) { return !metChunk(entry.code); };
  const auto first = std::find_if(ds64_.table.begin(), ds64_.table.end(), missing);
  if (first == ds64_.table.end())
    return;
  const auto count = static_cast<uint64_t>(std::count_if(first, ds64_.table.end(), missing));
  const std::string id = htmlEscape(stringWithFourCharCode(first->code));
  auto finding = makeFinding("RF64Doctor_error_tableChunkMissing_title",
                             count == 1 ? localizedFormat("RF64Doctor_error_tableChunkMissing_description", id,
                                                          first->size)
                                        : localizedFormat("RF64Doctor_error_tableChunksMissing_description", count,
                                                          id),
                             ChartEntryLevelWarning);
  finding->setIndented(true);
  appendEntry(finding);
}

}  // namespace auscult
