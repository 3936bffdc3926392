// A RIFF WAVE file past 4 GiB, which its 32-bit sizes cannot describe: how
// the walk finds the end of its audio, the finding that says so, and the
// treatments that make it RF64 without moving a byte of audio.
#include "doctors/WAVEDoctor.h"

#include "containers/ContainerHeaders.h"
#include "containers/DS64.h"
#include "containers/OversizedRIFF.h"
#include "containers/Encodings.h"
#include "platform/ByteOrder.h"
#include "platform/QORLocalizedString.h"

namespace auscult {
namespace {

constexpr uint64_t kChunkHeaderSize = kRIFFLayout.headerSize();
constexpr uint64_t kFirstChunkPosition = kRIFFLayout.firstChunkOffset;
constexpr uint32_t kJUNK = fourCharCode("JUNK");
constexpr uint32_t kFormat = fourCharCode("fmt ");
// A JUNK chunk a writer reserves for the ds64 holds its three sizes and a
// table length of 0.
constexpr uint64_t kSmallestReservation = rf64::kTableOffset;
// The format chunk moved behind the ds64 is read into memory; no real one
// comes near this.
constexpr uint64_t kLargestMovedRegion = uint64_t{1} << 16;
const std::vector<uint8_t> kDeferredSize = {0xFF, 0xFF, 0xFF, 0xFF};

std::string sizePhrase(riff::OversizedField kind, uint64_t field)
{
  switch (kind) {
  case riff::OversizedField::wrapped: return QORLocalizedFormat("WAVEDoctor_pastFourGiB_wrapped", field);
  case riff::OversizedField::stuck: return QORLocalizedFormat("WAVEDoctor_pastFourGiB_stuck", field);
  case riff::OversizedField::zero: return QORLocalizedString("WAVEDoctor_pastFourGiB_zero");
  case riff::OversizedField::other: break;
  }
  return QORLocalizedFormat("WAVEDoctor_pastFourGiB_other", field);
}

}  // namespace

// The data's 32-bit size holds the low bits of its length, is stuck, or
// is 0: the length is the one after which chunks follow to the end of the
// file, else the rest of the file.
uint64_t WAVEDoctor::oversizedDataLength(uint32_t sizeField, uint64_t position)
{
  const uint64_t fileLength = patient()->length();
  const uint64_t dataStart = position + kChunkHeaderSize;
  const uint64_t held = dataStart <= fileLength ? fileLength - dataStart : 0;
  const uint64_t length = riff::chunkLengthPastReach(*patient(), position, sizeField).value_or(held);
  oversizedData_ = OversizedData{position, sizeField, length};
  return length;
}

// Every cut or size a 32-bit field can hold would lose the audio past
// 4 GiB: the one repair is RF64, by patches where the writer reserved room
// for the ds64, else by a rebuild.
std::shared_ptr<ErrorChartEntry> WAVEDoctor::appendPastReachFinding()
{
  const uint64_t fileLength = patient()->length();
  const uint64_t trueSize = fileLength - riff::kPreamble;
  std::string data;
  if (oversizedData_) {
    const riff::OversizedField kind = riff::oversizedField(oversizedData_->sizeField, oversizedData_->length);
    data = QORLocalizedFormat("WAVEDoctor_pastFourGiB_data", oversizedData_->length,
                              sizePhrase(kind, oversizedData_->sizeField));
  }
  auto finding = makeFinding(
      "WAVEDoctor_error_pastFourGiB_title",
      localizedFormat("WAVEDoctor_error_pastFourGiB_description", fileLength,
                      sizePhrase(riff::oversizedField(riffSize_, trueSize), riffSize_), data),
      ChartEntryLevelWarning);
  appendEntry(finding);
  if (auto promote = promotionTreatment()) {
    addTreatment(promote, *finding);
    return finding;
  }
  auto rebuild = makeTreatment("WAVEDoctor_treatment_pastFourGiB_rebuild_name",
                               "WAVEDoctor_treatment_pastFourGiB_rebuild_description", TreatmentPrognosisGood);
  rebuild->setRewrite(true);
  addTreatment(rebuild, *finding);
  return finding;
}

// RIFF becomes RF64 and the reserved JUNK its ds64, where the walk found the
// data chunk and a JUNK chunk of at least 28 bytes at offset 12 or right
// after a format chunk there.
std::shared_ptr<Treatment> WAVEDoctor::promotionTreatment()
{
  if (!oversizedData_ || lostTrackOfChunks())
    return nullptr;
  uint32_t firstSize = 0;
  patient()->setPosition(kFirstChunkPosition + 4);
  patient()->getIntValue(firstSize);
  std::optional<std::vector<uint8_t>> region;
  const uint32_t first = codeAt(kFirstChunkPosition);
  if (first == kJUNK)
    region = ds64InPlaceOfJUNK(firstSize);
  else if (first == kFormat)
    region = ds64AheadOfFormat(firstSize);
  if (!region || kFirstChunkPosition + region->size() > oversizedData_->position)
    return nullptr;
  auto promote = makeTreatment("WAVEDoctor_treatment_pastFourGiB_promote_name",
                               "WAVEDoctor_treatment_pastFourGiB_promote_description", TreatmentPrognosisGood);
  addPatch(*promote, 0, {'R', 'F', '6', '4'});
  addPatch(*promote, riff::kSizePosition, kDeferredSize);
  addPatch(*promote, kFirstChunkPosition, std::move(*region));
  addPatch(*promote, oversizedData_->position + 4, kDeferredSize);
  return promote;
}

// The JUNK chunk renamed ds64, its size kept, its payload the sizes.
std::optional<std::vector<uint8_t>> WAVEDoctor::ds64InPlaceOfJUNK(uint32_t junkSize)
{
  if (junkSize < kSmallestReservation)
    return std::nullopt;
  std::vector<uint8_t> region = {'d', 's', '6', '4'};
  appendUnsigned(region, junkSize, 4, ByteOrder::little);
  const std::vector<uint8_t> payload = ds64Payload(kSmallestReservation);
  region.insert(region.end(), payload.begin(), payload.end());
  return region;
}

// "fmt " then JUNK at 12: the region up to the end of JUNK rewritten as the
// ds64 (taking JUNK's room) followed by the format chunk as it was.
std::optional<std::vector<uint8_t>> WAVEDoctor::ds64AheadOfFormat(uint32_t formatSize)
{
  const uint64_t junkPosition = nextChunkPosition(kRIFFLayout, kFirstChunkPosition, formatSize);
  if (junkPosition > kLargestMovedRegion || codeAt(junkPosition) != kJUNK)
    return std::nullopt;
  uint32_t junkSize = 0;
  patient()->setPosition(junkPosition + 4);
  patient()->getIntValue(junkSize);
  if (junkSize < kSmallestReservation || junkSize > kLargestMovedRegion)
    return std::nullopt;
  std::vector<uint8_t> format;
  patient()->setPosition(kFirstChunkPosition);
  if (!patient()->getData(format, junkPosition - kFirstChunkPosition) ||
      format.size() != junkPosition - kFirstChunkPosition)
    return std::nullopt;
  const uint64_t ds64Length = junkSize + junkSize % 2;  // JUNK's pad byte joins it
  std::vector<uint8_t> region = {'d', 's', '6', '4'};
  appendUnsigned(region, ds64Length, 4, ByteOrder::little);
  const std::vector<uint8_t> payload = ds64Payload(ds64Length);
  region.insert(region.end(), payload.begin(), payload.end());
  region.insert(region.end(), format.begin(), format.end());
  return region;
}

// The ds64 payload of LENGTH bytes (at least 28): the file's size less 8,
// the data's, the frames, a table length of 0, zeros after.
std::vector<uint8_t> WAVEDoctor::ds64Payload(uint64_t length)
{
  const uint64_t fileLength = patient()->length();
  const uint64_t dataLength = oversizedData_->length;
  uint64_t frames = facts().frames.value_or(0);
  const AudioFacts& audio = facts();
  if (audio.encoding && wave::storesFramedSamples(*audio.encoding) && audio.blockAlignment &&
      *audio.blockAlignment != 0)
    frames = dataLength / *audio.blockAlignment;
  rf64::DS64 ds64;
  ds64.riffSize = fileLength - riff::kPreamble;
  ds64.dataSize = dataLength;
  ds64.sampleCount = frames;
  return ds64.encode(length);
}

}  // namespace auscult
