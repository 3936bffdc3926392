#include "salvage/SalvagePlan.h"

#include "containers/ContainerHeaders.h"
#include "containers/Encodings.h"
#include "containers/FormatChunks.h"
#include "containers/Wave64GUID.h"
#include "platform/ByteOrder.h"
#include "platform/FourCharCode.h"
#include "platform/QORLocalizedString.h"
#include "rebuild/AudioContainerWriter.h"

#include <cmath>

namespace auscult {
namespace {

// A score this much better than the reference's own offset moves the start.
constexpr double kBetterAlignment = 0.02;

// An 80-bit extended float, big-endian, as AIFF stores a sample rate.
std::vector<uint8_t> extended80(double value)
{
  std::vector<uint8_t> bytes(10, 0);
  if (value <= 0.0)
    return bytes;
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);  // value = fraction * 2^exponent, fraction in [0.5, 1)
  const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
  storeUnsigned(bytes, 0, static_cast<uint64_t>(16383 + exponent - 1), 2, ByteOrder::big);
  storeUnsigned(bytes, 2, mantissa, 8, ByteOrder::big);
  return bytes;
}

}  // namespace

AudioContainer SalvagePlan::containerFor(RawEncoding encoding)
{
  const RawEncodingTraits& traits = traitsOf(encoding);
  if (encoding == RawEncoding::s8)
    return AudioContainer::AIFF;
  if (traits.bytesPerSample == 1 || traits.byteOrder == ByteOrder::little)
    return AudioContainer::WAVE;
  return traits.kind == SampleKind::floatingPoint ? AudioContainer::AIFC : AudioContainer::AIFF;
}

namespace {

uint16_t waveTag(RawEncoding encoding)
{
  switch (traitsOf(encoding).kind) {
  case SampleKind::floatingPoint: return wave::kFormatIEEEFloat;
  case SampleKind::muLaw: return wave::kFormatMuLaw;
  case SampleKind::aLaw: return wave::kFormatALaw;
  default: return wave::kFormatPCM;
  }
}

// The format chunk's data for READING at RATE in CONTAINER; FRAMES for COMM.
std::vector<uint8_t> formatChunk(AudioContainer container, const RawReading& reading, double rate, uint64_t frames)
{
  const uint32_t width = bytesPerSample(reading.encoding);
  std::vector<uint8_t> data;
  if (container == AudioContainer::WAVE) {
    const uint16_t tag = waveTag(reading.encoding);
    appendUnsigned(data, tag, 2, ByteOrder::little);
    appendUnsigned(data, reading.channels, 2, ByteOrder::little);
    appendUnsigned(data, static_cast<uint32_t>(std::lround(rate)), 4, ByteOrder::little);
    appendUnsigned(data, static_cast<uint64_t>(std::lround(rate)) * reading.frameSize(), 4, ByteOrder::little);
    appendUnsigned(data, reading.frameSize(), 2, ByteOrder::little);
    appendUnsigned(data, width * 8, 2, ByteOrder::little);
    if (tag != wave::kFormatPCM)
      appendUnsigned(data, 0, 2, ByteOrder::little);  // no extension
    return data;
  }
  appendUnsigned(data, reading.channels, 2, ByteOrder::big);
  appendUnsigned(data, frames, 4, ByteOrder::big);
  appendUnsigned(data, width * 8, 2, ByteOrder::big);
  const std::vector<uint8_t> extended = extended80(rate);
  data.insert(data.end(), extended.begin(), extended.end());
  if (container == AudioContainer::AIFC) {
    appendUnsigned(data, width == 4 ? fourCharCode("fl32") : fourCharCode("fl64"), 4, ByteOrder::big);
    appendUnsigned(data, 0, 2, ByteOrder::big);  // an empty name and its pad byte
  }
  return data;
}

ChunkIdentifier codeIdentifier(uint32_t code)
{
  ChunkIdentifier identifier;
  identifier.code = code;
  return identifier;
}

// The chunks found after the audio, where they are in the byte order of
// CONTAINER; a chunk of the other family would make no sense in it.
void addChunksAfter(AudioMetadata& metadata, const LostHeader& remains, AudioContainer container, uint64_t fileLength)
{
  const ByteOrder order = container == AudioContainer::WAVE ? ByteOrder::little : ByteOrder::big;
  if (container != AudioContainer::WAVE && container != AudioContainer::AIFF && container != AudioContainer::AIFC)
    return;
  size_t index = metadata.size();
  for (const ChunkAfterAudio& chunk : remains.chunksAfter) {
    if (chunk.byteOrder != order)
      continue;
    MetadataItem item;
    item.role = MetadataItem::Role::chunk;
    item.identifier = codeIdentifier(chunk.code);
    item.sourceOffset = chunk.offset + 8;
    item.sourceLength = std::min(chunk.dataLength, fileLength - std::min(fileLength, item.sourceOffset));
    metadata.emplace(metadataKey(index++, item.identifier), item);
  }
}

std::optional<CopyPlan> writePlan(AudioContainerWriter::Input input, QORError* error)
{
  AudioContainerWriter writer;
  if (!writer.prepare(std::move(input), error))
    return std::nullopt;
  return writer.plan();
}


uint64_t wholeFrames(uint64_t length, uint64_t frameSize)
{
  return frameSize == 0 ? length : length / frameSize * frameSize;
}

// AIFF's sound data start with their offset and block size, CAF's with the edit count.
uint64_t audioPrefix(AudioContainer container)
{
  return container == AudioContainer::CAF ? 4 : (container == AudioContainer::AIFF || container == AudioContainer::AIFC) ? 8 : 0;
}

// The places of the format chunk and the audio, ahead of the chunks found
// after the audio.
void placeFormatAndAudio(AudioMetadata& metadata, AudioContainer container)
{
  const bool iff = container == AudioContainer::AIFF || container == AudioContainer::AIFC;
  const uint32_t formatCode = iff ? fourCharCode("COMM") : container == AudioContainer::CAF ? fourCharCode("desc") : fourCharCode("fmt ");
  const uint32_t audioCode = iff ? fourCharCode("SSND") : fourCharCode("data");
  const auto place = [&](MetadataItem::Role role, uint32_t code, uint64_t zeroFill) {
    MetadataItem item;
    item.role = role;
    item.identifier = codeIdentifier(code);
    if (container == AudioContainer::Wave64) {
      item.identifier.hasGUID = true;
      item.identifier.guid = wave64::guid(code, wave64::kStandardTail);
    }
    item.zeroFill = zeroFill;
    metadata.emplace(metadataKey(metadata.size(), item.identifier), item);
  };
  place(MetadataItem::Role::format, formatCode, 0);
  place(MetadataItem::Role::audio, audioCode, audioPrefix(container));
}

}  // namespace

uint64_t SalvagePlan::audioEnd(QORFileReader& file, const LostHeader& remains, uint64_t start, uint64_t frameSize,
                               std::optional<RawEncoding> encoding)
{
  uint64_t end = remains.audioEnd;
  if (end <= start)
    return start;
  // RIFF and IFF chunks start on even bytes: 8-bit mono audio of an odd
  // length that started on an even byte was followed by a zero pad byte,
  // at the end of the file or before the chunks after it. Where a zero
  // byte is no silence (unsigned 8-bit, µ-law, A-law), a last zero after a
  // byte of sound is taken for that pad byte.
  std::vector<uint8_t> last;
  if (frameSize == 1 && encoding && encoding != RawEncoding::s8 && start % 2 == 0 && (end - start) % 2 == 0 && end - start >= 2 && file.setPosition(end - 2) &&
      file.getData(last, 2) && last[1] == 0 && last[0] != 0)
    --end;
  return start + wholeFrames(end - start, frameSize);
}

std::optional<CopyPlan> SalvagePlan::asReading(QORFileReader& file, const LostHeader& remains, const RawReading& reading,
                                               double rate, std::optional<uint64_t> start, QORError* error)
{
  const uint64_t frame = reading.frameSize();
  uint64_t audioStart = start.value_or(remains.audioStart);
  if (!start) {
    // The first whole frame where the bytes look like audio.
    const uint64_t phase = reading.offset % frame;
    const uint64_t within = (audioStart + frame - phase % frame) % frame;
    audioStart += within == 0 ? 0 : frame - within;
  }
  if (audioStart >= remains.audioEnd) {
    report(error, QORError(QORLocalizedString("Salvage_error_noAudio")));
    return std::nullopt;
  }
  const uint64_t audioLength = audioEnd(file, remains, audioStart, frame, reading.encoding) - audioStart;
  const AudioContainer container = containerFor(reading.encoding);

  AudioContainerWriter::Input input;
  input.format.container = container;
  input.format.encoding = waveTag(reading.encoding);
  input.format.description = formatChunk(container, reading, rate, audioLength / frame);
  input.format.bytesPerPacket = frame;
  input.format.framesPerPacket = 1;
  input.audioOffset = audioStart;
  input.audioLength = audioLength;
  placeFormatAndAudio(input.metadata, container);
  addChunksAfter(input.metadata, remains, container, file.length());
  return writePlan(std::move(input), error);
}

uint64_t SalvagePlan::alignedStart(QORFileReader& file, const LostHeader& remains, const QORAudioFileReader& reference)
{
  const uint64_t referenceStart = reference.audioOffset();
  const uint64_t frame = reference.format().bytesPerPacket;
  const AudioFormatProperties properties = propertiesOfFormat(reference.format());
  const std::optional<RawEncoding> encoding =
      rawEncodingOf(properties.sampleKind, properties.bitDepth, properties.byteOrder);
  if (!encoding || frame == 0 || properties.numberOfChannels == 0 || frame != bytesPerSample(*encoding) * properties.numberOfChannels)
    return referenceStart;
  const RawAudioSample sample = RawAudioSample::of(file, std::max(remains.audioStart, referenceStart), remains.audioEnd);
  const auto scoreAt = [&](uint64_t start) {
    return RawAudioGuess::scoreOf(sample, RawReading{*encoding, properties.numberOfChannels, start % frame, 0.0});
  };
  const double atReference = scoreAt(referenceStart);
  uint64_t best = referenceStart;
  double bestScore = atReference;
  // Each offset within one frame once, the nearest to the reference's first.
  for (uint64_t step = 1; step < frame; ++step) {
    const uint64_t later = referenceStart + step;
    const double score = scoreAt(later);
    if (score > bestScore + kBetterAlignment) {
      best = later;
      bestScore = score;
    }
  }
  // A start within the frame before the reference's where that is nearer.
  if (best != referenceStart && best - referenceStart > frame / 2 && best >= frame)
    best -= frame;
  return best;
}

std::optional<CopyPlan> SalvagePlan::likeReference(QORFileReader& file, const LostHeader& remains,
                                                   const QORAudioFileReader& reference, std::optional<uint64_t> start,
                                                   QORError* error)
{
  const AudioFormat& format = reference.format();
  const uint64_t audioStart = start.value_or(alignedStart(file, remains, reference));
  if (audioStart >= remains.audioEnd) {
    report(error, QORError(QORLocalizedString("Salvage_error_noAudio")));
    return std::nullopt;
  }
  const AudioFormatProperties properties = propertiesOfFormat(format);
  const uint64_t audioLength =
      audioEnd(file, remains, audioStart, format.bytesPerPacket,
               rawEncodingOf(properties.sampleKind, properties.bitDepth, properties.byteOrder)) -
      audioStart;

  AudioContainerWriter::Input input;
  input.format = format;
  // The frames of this take, not the reference's.
  if ((format.container == AudioContainer::AIFF || format.container == AudioContainer::AIFC) &&
      format.bytesPerPacket != 0 && input.format.description.size() >= iff::kFramesOffset + 4)
    storeUnsigned(input.format.description, iff::kFramesOffset,
                  audioLength / format.bytesPerPacket * std::max<uint64_t>(1, format.framesPerPacket), 4, ByteOrder::big);
  input.labels = reference.labels();
  input.audioOffset = audioStart;
  input.audioLength = audioLength;
  placeFormatAndAudio(input.metadata, format.container);
  addChunksAfter(input.metadata, remains, format.container, file.length());
  return writePlan(std::move(input), error);
}

}  // namespace auscult
