#include "doctors/AUDoctor.h"

#include "platform/ByteOrder.h"
#include "chart/AUHeaderChartEntry.h"
#include "chart/Html.h"
#include "chart/NoteChartEntry.h"
#include "containers/ContainerHeaders.h"
#include "containers/Encodings.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <fmt/format.h>
#include <string>
#include <optional>
#include <vector>

namespace auscult {
namespace {

// The magic number, the five fields and nothing else.
constexpr uint32_t kFixedHeaderSize = au::kFixedHeaderSize;
constexpr uint32_t kUnspecifiedDataSize = au::kUnspecifiedDataSize;
using au::kLittleEndianMagic;
constexpr uint32_t kLowestSampleRate = 8000;
// Annotation bytes shown in the header entry: 16 and then "...".
constexpr uint64_t kAnnotationBytesShown = 18;
// The annotation is searched for its NUL one block at a time, so a huge
// header never costs more memory than this.
constexpr uint64_t kAnnotationBlockSize = 65536;

// The bits of one sample of ENCODING; empty for the encodings whose samples
// are not whole bytes of one size (the ADPCM ones) and for unknown ones.
std::optional<uint32_t> bitsPerSampleOf(uint32_t encoding)
{
  const au::Encoding* known = au::findEncoding(encoding);
  if (known == nullptr || known->bits == 0)
    return std::nullopt;
  return known->bits;
}

// The encoding row's value: the number, and the encoding's name where the
// format defines it, so that 4 reads as the 24-bit linear PCM it is.
std::string encodingText(uint32_t encoding)
{
  if (au::findEncoding(encoding) == nullptr)
    return std::to_string(encoding);
  return fmt::format("{} ({})", encoding,
                     htmlEscape(QORLocalizedString(fmt::format("AUDoctor_encoding_{}", encoding))));
}

// The value for the data size field that covers every byte after the header.
// A size that does not fit in 32 bits becomes 0xFFFFFFFF, "unspecified",
// which readers take as "up to the end of the file"; cutting it to its low
// 32 bits would declare an arbitrary, smaller size.
uint32_t dataSizeCovering(uint64_t bytesAfterHeader)
{
  return static_cast<uint32_t>(std::min<uint64_t>(bytesAfterHeader, kUnspecifiedDataSize));
}

// A header finding; INDENTED for the fields of the header entry's place.
std::shared_ptr<ErrorChartEntry> makeHeaderFinding(std::string_view titleKey, LocalizedText description,
                                                   uint32_t level, bool indented)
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
  magic = byteReversed(magic);
  return magic == au::kMagic || magic == kLittleEndianMagic;
}

bool AUDoctor::diagnose()
{
  uint32_t magic = 0;
  patient()->setPositionToBeginning();
  patient()->getIntValue(magic);
  byteOrder_ = byteReversed(magic) == kLittleEndianMagic ? ByteOrder::little : ByteOrder::big;
  const uint64_t fileLength = patient()->length();
  const Header header = readHeader();
  setFacts(header, fileLength);  // whatever the checks find
  if (!checkHeaderSize(header, fileLength) || !checkDataSize(header, fileLength)) {
    // What no treatment mends is named too, after what one does: it is why
    // the file cannot be repaired.
    appendFatalFindings(header);
    return false;
  }
  if (!checkEncoding(header) || !checkChannels(header))
    return false;
  appendHeaderEntry(header);
  appendPartialFrameFinding(header);
  appendHeaderNotes(header);
  appendPartialFrameNote(header, fileLength);
  return true;
}

uint64_t AUDoctor::frameSize() const
{
  return audioFacts().blockAlignment.value_or(1);
}

uint64_t AUDoctor::wholeFrames(uint64_t bytes) const
{
  return bytes - bytes % frameSize();
}

bool AUDoctor::holdsPartialFrame(const Header& header) const
{
  return header.dataSize != kUnspecifiedDataSize && header.dataSize % frameSize() != 0;
}

std::vector<uint8_t> AUDoctor::fieldBytes(uint32_t value) const
{
  return bytesOfUnsigned(value, 4, byteOrder_);
}

// What writers commonly do and readers accept: worth a word, not a defect.
void AUDoctor::appendHeaderNotes(const Header& header)
{
  // SoX, Python and others end the header at 28, 39 or 44 bytes.
  if (header.headerSize % 8 != 0)
    appendEntry(makeNote("AUDoctor_note_headerSizeNotMultipleOf8_title",
                         localizedFormat("AUDoctor_note_headerSizeNotMultipleOf8_description", header.headerSize)));
  // Many writers fill the annotation with text to its last byte.
  if (header.headerSize > kFixedHeaderSize && !annotationIsTerminated(header))
    appendEntry(makeNote("AUDoctor_note_annotationNotTerminated_title",
                         localized("AUDoctor_note_annotationNotTerminated_description")));
  if (header.sampleRate < kLowestSampleRate)
    appendEntry(makeNote("AUDoctor_note_lowSampleRate_title", localized("AUDoctor_note_lowSampleRate_description")));
}

AUDoctor::Header AUDoctor::readHeader()
{
  Header header;
  patient()->setPosition(au::kDataOffsetPosition);
  header.headerSize = readNextField(header, au::kDataOffsetPosition);  // offset 4, 4 bytes BE
  header.dataSize = readNextField(header, au::kDataSizePosition);      // offset 8, 4 bytes BE
  header.encoding = readNextField(header, au::kEncodingPosition);      // offset 12, 4 bytes BE
  header.sampleRate = readNextField(header, au::kSampleRatePosition);  // offset 16, 4 bytes BE
  header.channels = readNextField(header, au::kChannelsPosition);      // offset 20, 4 bytes BE
  return header;
}

uint32_t AUDoctor::readNextField(Header& header, uint64_t position)
{
  uint32_t value = 0;  // a field that cannot be read counts as 0
  // A field counts as read when every field before it was read too.
  if (patient()->getIntValue(value) && header.readEnd == position)
    header.readEnd = position + 4;
  return byteOrder_ == ByteOrder::big ? byteReversed(value) : value;
}

// The facts as far as the header tells them, sound or not: each field that
// could be read, and the audio's bytes where the data offset lies in the file.
void AUDoctor::setFacts(const Header& header, uint64_t fileLength)
{
  AudioFacts& audio = facts();
  audio.container = byteOrder_ == ByteOrder::little ? FileContainer::AULittleEndian : FileContainer::AU;
  if (header.wasRead(au::kEncodingPosition)) {
    audio.encoding = header.encoding;
    audio.bitsPerSample = bitsPerSampleOf(header.encoding);
    const au::Encoding* known = au::findEncoding(header.encoding);
    audio.sampleKind = known != nullptr ? known->kind : SampleKind::other;
    audio.byteOrder = byteOrder_;
  }
  if (header.wasRead(au::kSampleRatePosition))
    audio.sampleRate = header.sampleRate;
  if (header.wasRead(au::kChannelsPosition)) {
    audio.channels = header.channels;
    // A frame of no channels has no size.
    if (audio.bitsPerSample && header.channels != 0)
      audio.blockAlignment = uint64_t{header.channels} * (*audio.bitsPerSample / 8);
  }
  setHeldAudio(header, fileLength);
  if (!header.wasRead(au::kDataOffsetPosition) || header.headerSize > fileLength)
    return;
  audio.audioOffset = header.headerSize;
  if (!header.wasRead(au::kDataSizePosition))
    return;
  const uint64_t bytesAfterHeader = fileLength - header.headerSize;
  // A size of 0 with bytes after the header was never written (a recording
  // cut off by a power loss): those bytes are its audio.
  const bool sizeUnknown = header.dataSize == kUnspecifiedDataSize || header.dataSize == 0;
  const uint64_t bytes = sizeUnknown ? bytesAfterHeader : std::min<uint64_t>(header.dataSize, bytesAfterHeader);
  // A partial frame at the end is no sound: readers leave it out, as the
  // rebuild's reader does in the chunk formats.
  audio.audioLength = wholeFrames(bytes);
  audio.setFramesFromLength();
}

// The most audio a reading of the file supports: a data size that ends
// inside a frame is short of the frame it cuts into, which the file may hold
// (one of whole frames is believed); where the declared data ends the file
// after the fixed header, the header size alone disagrees, and the audio
// starts at 24. Never past the whole frames the file holds.
void AUDoctor::setHeldAudio(const Header& header, uint64_t fileLength)
{
  if (!header.wasRead(au::kDataSizePosition))
    return;
  const bool sizeDeclared = header.dataSize != kUnspecifiedDataSize && header.dataSize != 0;
  uint64_t offset = header.headerSize;
  if (sizeDeclared && header.headerSize != kFixedHeaderSize && kFixedHeaderSize + uint64_t{header.dataSize} == fileLength)
    offset = kFixedHeaderSize;
  if (offset < kFixedHeaderSize || offset > fileLength)
    return;
  uint64_t length = wholeFrames(fileLength - offset);
  if (sizeDeclared && offset == header.headerSize) {
    const uint64_t frame = frameSize();
    length = std::min(length, (uint64_t{header.dataSize} + frame - 1) / frame * frame);
  }
  facts().heldAudioOffset = offset;
  facts().heldAudioLength = length;
}

// Any data offset from the fixed header's end to the end of the file will
// do. One outside that range is a finding; resetting it to 24 is offered
// only where the declared data then ends exactly at the end of the file, so
// that no annotation byte is ever taken for sound.
bool AUDoctor::checkHeaderSize(const Header& header, uint64_t fileLength)
{
  const char* suffixKey = nullptr;
  if (header.headerSize < kFixedHeaderSize)
    suffixKey = "AUDoctor_error_badHeader_description_suffix_tooSmall";
  else if (header.headerSize > fileLength)
    suffixKey = "AUDoctor_error_badHeader_description_suffix_tooBig";
  if (suffixKey == nullptr)
    return true;

  auto finding = makeHeaderFinding(
      "AUDoctor_error_badHeader_title",
      localizedFormat("AUDoctor_error_badHeader_description_prefix", header.headerSize, QORLocalizedString(suffixKey)),
      ChartEntryLevelError, true);
  addResetOffsetTreatment(header, fileLength, *finding);
  appendEntry(finding);
  return false;
}

void AUDoctor::addResetOffsetTreatment(const Header& header, uint64_t fileLength, ErrorChartEntry& finding)
{
  if (header.dataSize == kUnspecifiedDataSize || uint64_t{kFixedHeaderSize} + header.dataSize != fileLength)
    return;
  auto treatment = makeTreatment("AUDoctor_treatment_badHeader_name", "AUDoctor_treatment_badHeader_description",
                                 TreatmentPrognosisFair);
  addPatch(*treatment, au::kDataOffsetPosition, fieldBytes(kFixedHeaderSize));
  addTreatment(treatment, finding);
}

bool AUDoctor::checkDataSize(const Header& header, uint64_t fileLength)
{
  if (header.dataSize == kUnspecifiedDataSize)
    return true;
  // H <= L was checked before, so this never wraps.
  const uint64_t bytesAfterHeader = fileLength - header.headerSize;
  // Fewer bytes than a frame past the declared whole frames are no more
  // sound: a note names them after the header.
  if (header.dataSize <= bytesAfterHeader && bytesAfterHeader - wholeFrames(header.dataSize) < frameSize())
    return true;

  if (header.dataSize > bytesAfterHeader) {
    auto finding = makeHeaderFinding("AUDoctor_error_dataSizeTooBig_title",
                                     localizedFormat("AUDoctor_error_dataSizeTooBig_description", header.dataSize),
                                     ChartEntryLevelError, false);
    appendEntry(finding);
    auto fix = makeTreatment("AUDoctor_treatment_dataSizeTooBig_name", "AUDoctor_treatment_dataSizeTooBig_description",
                             TreatmentPrognosisGood);
    addPatch(*fix, au::kDataSizePosition, fieldBytes(dataSizeCovering(wholeFrames(bytesAfterHeader))));
    addTreatment(fix, *finding);
    addResetOffsetTreatment(header, fileLength, *finding);
    return false;
  }

  // Too small: a warning, yet the diagnosis ends with it like with any finding.
  auto finding = makeHeaderFinding("AUDoctor_error_dataSizeTooSmall_title",
                                   localizedFormat("AUDoctor_error_dataSizeTooSmall_description", header.dataSize),
                                   ChartEntryLevelWarning, false);
  appendEntry(finding);
  // A declared size that ends inside a frame is set to its whole frames, as
  // the partial frame's own treatment does.
  const bool partialFrame = holdsPartialFrame(header);
  auto truncate = makeTreatment("AUDoctor_treatment_dataSizeTooSmall_truncate_name",
                                partialFrame ? "AUDoctor_treatment_dataSizeTooSmall_truncatePartialFrame_description"
                                             : "AUDoctor_treatment_dataSizeTooSmall_truncate_description",
                                TreatmentPrognosisGood);
  // Both are below 2^32, so the sum never wraps in 64 bits.
  truncate->setFileLength(uint64_t{header.dataSize} + header.headerSize);
  if (partialFrame)
    addPatch(*truncate, au::kDataSizePosition, fieldBytes(static_cast<uint32_t>(wholeFrames(header.dataSize))));
  addTreatment(truncate, *finding);
  auto extend = makeTreatment("AUDoctor_treatment_dataSizeTooSmall_extend_name",
                              "AUDoctor_treatment_dataSizeTooSmall_extend_description", TreatmentPrognosisFair);
  addPatch(*extend, au::kDataSizePosition, fieldBytes(dataSizeCovering(wholeFrames(bytesAfterHeader))));
  addTreatment(extend, *finding);
  return false;
}

// A declared size that ends inside a frame: the size of the whole frames is
// written, and the bytes of the partial frame stay where they are, past the
// declared data, which the note after the header then names.
void AUDoctor::appendPartialFrameFinding(const Header& header)
{
  if (!holdsPartialFrame(header))
    return;
  const uint32_t whole = static_cast<uint32_t>(wholeFrames(header.dataSize));  // below D, so below 2^32
  auto finding = makeHeaderFinding("AUDoctor_error_partialFrame_title",
                                   localizedFormat("AUDoctor_error_partialFrame_description", header.dataSize,
                                                   frameSize(), header.dataSize - whole),
                                   ChartEntryLevelWarning, true);
  auto fix = makeTreatment("AUDoctor_treatment_partialFrame_name", "AUDoctor_treatment_partialFrame_description",
                           TreatmentPrognosisGood);
  addPatch(*fix, au::kDataSizePosition, fieldBytes(whole));
  addTreatment(fix, *finding);
  appendEntry(finding);
}

// The bytes at the end of the file past the sound's last whole frame, fewer
// than a frame (checkDataSize made sure): readers leave them out.
void AUDoctor::appendPartialFrameNote(const Header& header, uint64_t fileLength)
{
  const uint64_t bytesAfterHeader = fileLength - header.headerSize;
  const uint64_t sound = header.dataSize == kUnspecifiedDataSize ? bytesAfterHeader : header.dataSize;
  const uint64_t partialFrame = bytesAfterHeader - wholeFrames(sound);
  if (partialFrame > 0)
    appendEntry(makeNote("AUDoctor_note_partialFrame_title",
                         localizedFormat("AUDoctor_note_partialFrame_description", partialFrame, frameSize())));
}

// The encoding and the channels, as far as the header holds them, after a
// finding on the sizes.
void AUDoctor::appendFatalFindings(const Header& header)
{
  if (header.wasRead(au::kEncodingPosition))
    checkEncoding(header);
  if (header.wasRead(au::kChannelsPosition))
    checkChannels(header);
}

bool AUDoctor::checkEncoding(const Header& header)
{
  // Every current AU writer writes 4, 24-bit linear PCM.
  if (au::findEncoding(header.encoding) != nullptr)
    return true;
  appendEntry(makeHeaderFinding("AUDoctor_error_badEncoding_title",
                                localizedFormat("AUDoctor_error_badEncoding_description", header.encoding),
                                ChartEntryLevelError, true));
  return false;
}

bool AUDoctor::checkChannels(const Header& header)
{
  if (header.channels != 0)
    return true;
  appendEntry(makeHeaderFinding("AUDoctor_error_badChannels_title",
                                localized("AUDoctor_error_badChannels_description"), ChartEntryLevelError, true));
  return false;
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
  entry->setRegion(FileRegion::clamped(0, header.headerSize, 0, 0, patient()->length()));
  // The magic number was checked when the doctor was chosen.
  if (byteOrder_ == ByteOrder::big)
    entry->addContentItem(localized("AUDoctor_contentItem_magicNumber"), "2E73 6E64", ".snd", false);
  else
    entry->addContentItem(localized("AUDoctor_contentItem_magicNumber"), "646E 732E", "dns.", false);
  entry->addContentItemWithUnsignedIntValue(localized("AUDoctor_contentItem_headerSize"), header.headerSize, false);
  entry->addContentItemWithUnsignedIntValue(localized("AUDoctor_contentItem_dataSize"), header.dataSize,
                                            holdsPartialFrame(header));
  entry->addContentItem(localized("AUDoctor_contentItem_encoding"),
                        ChartEntry::hexStringForIntValue(static_cast<int32_t>(header.encoding)),
                        encodingText(header.encoding), false);
  entry->addContentItemWithUnsignedIntValue(localized("AUDoctor_contentItem_sampleRate"), header.sampleRate, false);
  entry->addContentItemWithUnsignedIntValue(localized("AUDoctor_contentItem_channels"), header.channels, false);
  if (header.headerSize > kFixedHeaderSize) {
    std::vector<uint8_t> annotation;
    patient()->setPosition(kFixedHeaderSize);
    patient()->getData(annotation, std::min<uint64_t>(header.headerSize - kFixedHeaderSize, kAnnotationBytesShown));
    entry->addGenericDataItem(localized("AUDoctor_contentItem_annotation"), annotation);
  }
  appendEntry(entry);
}

}  // namespace auscult
