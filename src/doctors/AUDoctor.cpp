#include "doctors/AUDoctor.h"

#include "platform/ByteOrder.h"
#include "chart/AUHeaderChartEntry.h"
#include "containers/ContainerHeaders.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <vector>

namespace auscult {
namespace {

// The magic number, the five fields and nothing else.
constexpr uint32_t kFixedHeaderSize = au::kFixedHeaderSize;
constexpr uint32_t kUnspecifiedDataSize = au::kUnspecifiedDataSize;
// Encodings 1, 2, 3, 5, 6, 7, 23, 25 and 27: bit E set for each.
constexpr uint32_t kSupportedEncodings = 0x0A8000EE;
constexpr uint32_t kLowestSampleRate = 8000;
// Annotation bytes shown in the header entry: 16 and then "...".
constexpr uint64_t kAnnotationBytesShown = 18;
// The annotation is searched for its NUL one block at a time, so a huge
// header never costs more memory than this.
constexpr uint64_t kAnnotationBlockSize = 65536;

// The value for the data size field that covers every byte after the header.
// A size that does not fit in 32 bits becomes 0xFFFFFFFF, "unspecified",
// which readers take as "up to the end of the file"; cutting it to its low
// 32 bits would declare an arbitrary, smaller size.
uint32_t dataSizeCovering(uint64_t bytesAfterHeader)
{
  return static_cast<uint32_t>(std::min<uint64_t>(bytesAfterHeader, kUnspecifiedDataSize));
}

// A header finding; INDENTED for the fields of the header entry's place.
std::shared_ptr<ErrorChartEntry> makeError(std::string_view titleKey, LocalizedText description, uint32_t level,
                                           bool indented)
{
  auto entry = Doctor::makeFinding(titleKey, std::move(description), level);
  entry->setIndented(indented);
  return entry;
}

}  // namespace

bool AUDoctor::canDiagnosePatient(QORFileReader& patient)
{
  uint32_t magic = 0;
  patient.setPositionToBeginning();
  patient.getIntValue(magic);
  return byteReversed(magic) == au::kMagic;
}

bool AUDoctor::diagnose()
{
  const uint64_t fileLength = patient()->length();
  const Header header = readHeader();
  if (reportHeaderSize(header, fileLength) || reportDataSize(header, fileLength) || reportEncoding(header) ||
      reportChannels(header) || reportAnnotation(header))
    return false;
  appendHeaderEntry(header);
  return true;
}

uint32_t AUDoctor::readBigEndianInt()
{
  // A field that cannot be read counts as 0.
  uint32_t value = 0;
  patient()->getIntValue(value);
  return byteReversed(value);
}

AUDoctor::Header AUDoctor::readHeader()
{
  Header header;
  patient()->setPosition(4);
  header.headerSize = readBigEndianInt();  // offset 4, 4 bytes BE
  header.dataSize = readBigEndianInt();    // offset 8, 4 bytes BE
  header.encoding = readBigEndianInt();    // offset 12, 4 bytes BE
  header.sampleRate = readBigEndianInt();  // offset 16, 4 bytes BE
  header.channels = readBigEndianInt();    // offset 20, 4 bytes BE
  return header;
}

bool AUDoctor::reportHeaderSize(const Header& header, uint64_t fileLength)
{
  const char* suffixKey = nullptr;
  if (header.headerSize < kFixedHeaderSize)
    suffixKey = "AUDoctor_error_badHeader_description_suffix_tooSmall";
  else if (header.headerSize > fileLength)
    suffixKey = "AUDoctor_error_badHeader_description_suffix_tooBig";
  else if (header.headerSize % 8 != 0)
    suffixKey = "AUDoctor_error_badHeader_description_suffix_wrongMultiple";
  if (suffixKey == nullptr)
    return false;

  auto error = makeError(
      "AUDoctor_error_badHeader_title",
      localizedFormat("AUDoctor_error_badHeader_description_prefix", header.headerSize, QORLocalizedString(suffixKey)),
      ChartEntryLevelError, true);
  auto treatment = makeTreatment({}, "AUDoctor_treatment_badHeader_description", TreatmentPrognosisFair);
  addPatch(*treatment, 4, bigEndianBytes(kFixedHeaderSize));
  addTreatment(treatment, *error);
  appendEntry(error);
  return true;
}

bool AUDoctor::reportDataSize(const Header& header, uint64_t fileLength)
{
  if (header.dataSize == kUnspecifiedDataSize)
    return false;
  // H <= L was checked before, so this never wraps.
  const uint64_t bytesAfterHeader = fileLength - header.headerSize;
  if (header.dataSize == bytesAfterHeader)
    return false;

  if (header.dataSize > bytesAfterHeader) {
    auto error = makeError("AUDoctor_error_dataSizeTooBig_title",
                           localizedFormat("AUDoctor_error_dataSizeTooBig_description", header.dataSize),
                           ChartEntryLevelError, false);
    appendEntry(error);
    auto fix = makeTreatment({}, "AUDoctor_treatment_dataSizeTooBig_description", TreatmentPrognosisGood);
    addPatch(*fix, 8, bigEndianBytes(dataSizeCovering(bytesAfterHeader)));
    addTreatment(fix, *error);
    return true;
  }

  auto error = makeError("AUDoctor_error_dataSizeTooSmall_title",
                         localizedFormat("AUDoctor_error_dataSizeTooSmall_description", header.dataSize),
                         ChartEntryLevelWarning, false);
  appendEntry(error);
  auto truncate = makeTreatment({}, "AUDoctor_treatment_dataSizeTooSmall_truncate_description", TreatmentPrognosisGood);
  truncate->setName(localized("AUDoctor_treatment_dataSizeTooSmall_truncate_name"));
  // Both are below 2^32, so the sum never wraps in 64 bits.
  truncate->setFileLength(uint64_t{header.dataSize} + header.headerSize);
  addTreatment(truncate, *error);
  auto extend = makeTreatment({}, "AUDoctor_treatment_dataSizeTooSmall_extend_description", TreatmentPrognosisFair);
  extend->setName(localized("AUDoctor_treatment_dataSizeTooSmall_extend_name"));
  addPatch(*extend, 8, bigEndianBytes(dataSizeCovering(bytesAfterHeader)));
  addTreatment(extend, *error);
  return true;
}

bool AUDoctor::reportEncoding(const Header& header)
{
  if (header.encoding <= 27 && (kSupportedEncodings >> header.encoding & 1) != 0)
    return false;
  appendEntry(makeError("AUDoctor_error_badEncoding_title",
                        localizedFormat("AUDoctor_error_badEncoding_description", header.encoding),
                        ChartEntryLevelError, true));
  return true;
}

bool AUDoctor::reportChannels(const Header& header)
{
  if (header.channels != 0)
    return false;
  appendEntry(makeError("AUDoctor_error_badChannels_title", localized("AUDoctor_error_badChannels_description"),
                        ChartEntryLevelError, true));
  return true;
}

bool AUDoctor::reportAnnotation(const Header& header)
{
  if (header.headerSize <= kFixedHeaderSize || annotationIsTerminated(header))
    return false;
  auto error = makeError("AUDoctor_error_noAnnotationTermination_title",
                         localized("AUDoctor_error_noAnnotationTermination_description"), ChartEntryLevelError, true);
  auto treatment = makeTreatment({}, "AUDoctor_treatment_noAnnotationTermination_description", TreatmentPrognosisFair);
  // The last byte of the annotation; H > 24 here.
  addPatch(*treatment, uint64_t{header.headerSize} - 1, {0});
  addTreatment(treatment, *error);
  appendEntry(error);
  return true;
}

bool AUDoctor::annotationIsTerminated(const Header& header)
{
  // The annotation runs from offset 24 to H, which lies within the file.
  patient()->setPosition(kFixedHeaderSize);
  uint64_t remaining = header.headerSize - kFixedHeaderSize;
  std::vector<uint8_t> block;
  while (remaining > 0) {
    const uint64_t count = std::min(remaining, kAnnotationBlockSize);
    block.clear();
    // Bytes that cannot be read hold no NUL.
    if (!patient()->getData(block, count))
      return false;
    if (std::find(block.begin(), block.end(), 0) != block.end())
      return true;
    remaining -= count;
  }
  return false;
}

void AUDoctor::appendHeaderEntry(const Header& header)
{
  auto entry = AUHeaderChartEntry::entry();
  entry->setLength(header.headerSize);
  const bool lowSampleRate = header.sampleRate < kLowestSampleRate;
  // The magic number was checked when the doctor was chosen.
  entry->addContentItem(localized("AUDoctor_contentItem_magicNumber"), "2E73 6E64", ".snd", false);
  entry->addContentItemWithUnsignedIntValue(localized("AUDoctor_contentItem_headerSize"), header.headerSize, false);
  entry->addContentItemWithUnsignedIntValue(localized("AUDoctor_contentItem_dataSize"), header.dataSize, false);
  entry->addContentItemWithUnsignedIntValue(localized("AUDoctor_contentItem_encoding"), header.encoding, false);
  entry->addContentItemWithUnsignedIntValue(localized("AUDoctor_contentItem_sampleRate"), header.sampleRate,
                                            lowSampleRate);
  entry->addContentItemWithUnsignedIntValue(localized("AUDoctor_contentItem_channels"), header.channels, false);
  if (header.headerSize > kFixedHeaderSize) {
    std::vector<uint8_t> annotation;
    patient()->setPosition(kFixedHeaderSize);
    patient()->getData(annotation, std::min<uint64_t>(header.headerSize - kFixedHeaderSize, kAnnotationBytesShown));
    entry->addGenericDataItem(localized("AUDoctor_contentItem_annotation"), annotation);
  }
  if (lowSampleRate) {
    entry->setLevel(ChartEntryLevelWarning);
    entry->addError(localized("AUDoctor_warning_lowSampleRate"));
  }
  appendEntry(entry);
}

}  // namespace auscult
