/*
 * Turns the raw bytes of WAVE, AIFF, CAF and AU format headers into host-order structs, and writes
 * a few fields back. The decoders check no values: they copy what the bytes claim, so callers must
 * judge a zero or absurd field themselves. The two in-place encoders change one field in a
 * caller's buffer and never resize it, while the CAF encoder builds a whole new description.
 */
#include "containers/FormatChunks.h"

#include "containers/ContainerHeaders.h"
#include "containers/Encodings.h"
#include "platform/QORExtended80.h"

#include <bit>

namespace auscult {

wave::WaveFormat wave::WaveFormat::decode(std::span<const uint8_t> bytes, ByteOrder order)
{
  const auto u16 = [&](uint64_t at) { return static_cast<uint16_t>(loadUnsigned(bytes, at, 2, order)); };
  const auto u32 = [&](uint64_t at) { return static_cast<uint32_t>(loadUnsigned(bytes, at, 4, order)); };
  WaveFormat format;
  format.formatTag = u16(kFormatTagOffset);
  format.channels = u16(kChannelsOffset);
  format.sampleRate = u32(kSampleRateOffset);
  format.averageBytesPerSecond = u32(kAverageBytesPerSecondOffset);
  format.blockAlign = u16(kBlockAlignOffset);
  format.bitsPerSample = u16(kBitsPerSampleOffset);
  format.samplesPerBlock = u16(kSamplesPerBlockOffset);
  format.channelMask = u32(kChannelMaskOffset);
  format.encoding = format.formatTag;
  // The subformat counts only when its whole GUID is there, 24 + 16 = 40 bytes; in a shorter chunk
  // the encoding stays the EXTENSIBLE tag itself.
  if (format.formatTag == kFormatExtensible && bytes.size() >= kSubformatOffset + kSubformatSize)
    format.encoding = subformatTag(bytes.subspan(kSubformatOffset), order);
  return format;
}

void wave::WaveFormat::encodeChannelMask(std::vector<uint8_t>& bytes, uint32_t mask, ByteOrder order)
{
  // The mask ends at byte 24, so a shorter buffer is left alone instead of being written past its
  // end.
  if (loadUnsigned(bytes, kFormatTagOffset, 2, order) == kFormatExtensible &&
      bytes.size() >= kChannelMaskOffset + 4)
    storeUnsigned(bytes, kChannelMaskOffset, mask, 4, order);
}

iff::AIFFCommon iff::AIFFCommon::decode(std::span<const uint8_t> bytes, bool compressed)
{
  AIFFCommon comm;
  comm.channels = static_cast<int16_t>(u16be(bytes, kChannelsOffset));
  comm.frames = u32be(bytes, kFramesOffset);
  comm.sampleSize = static_cast<int16_t>(u16be(bytes, kSampleSizeOffset));
  // The converter gets a bare pointer and no length, so the 18 bytes must be checked here; a
  // shorter chunk keeps the rate 0.0.
  if (bytes.size() >= kSampleRateOffset + kSampleRateSize)
    comm.sampleRate = QORDoubleFromExtended80(bytes.data() + kSampleRateOffset);
  // An AIFF-C chunk cut off before byte 22 gives 0 here, not 'NONE'.
  comm.compressionType = compressed ? u32be(bytes, kCompressionTypeOffset) : aiff::kNone;
  return comm;
}

void iff::AIFFCommon::encodeFramesAtMost(std::vector<uint8_t>& bytes, uint64_t frames)
{
  // With 1000 stored, 800 FRAMES writes 800 and 1200 changes nothing. As FRAMES is below a 32-bit
  // value when written, it fits the four bytes.
  if (bytes.size() >= kFramesOffset + 4 && u32be(bytes, kFramesOffset) > frames)
    storeUnsigned(bytes, kFramesOffset, frames, 4, ByteOrder::big);
}

CAFAudioDescription CAFAudioDescription::decode(std::span<const uint8_t> bytes)
{
  CAFAudioDescription description;
  // The bits are reinterpreted, not converted: 0x40E5888000000000 becomes 44100.0.
  description.mSampleRate = std::bit_cast<double>(u64be(bytes, caf::kSampleRateOffset));
  description.mFormatID = u32be(bytes, caf::kFormatIDOffset);
  description.mFormatFlags = u32be(bytes, caf::kFormatFlagsOffset);
  description.mBytesPerPacket = u32be(bytes, caf::kBytesPerPacketOffset);
  description.mFramesPerPacket = u32be(bytes, caf::kFramesPerPacketOffset);
  description.mChannelsPerFrame = u32be(bytes, caf::kChannelsPerFrameOffset);
  description.mBitsPerChannel = u32be(bytes, caf::kBitsPerChannelOffset);
  return description;
}

std::vector<uint8_t> CAFAudioDescription::encode() const
{
  std::vector<uint8_t> bytes;
  appendUnsigned(bytes, std::bit_cast<uint64_t>(mSampleRate), 8, ByteOrder::big);
  // The order of this list is the file layout and must match the offsets decode reads: 8 + 6 × 4 =
  // 32 bytes.
  for (const uint32_t field :
       {mFormatID, mFormatFlags, mBytesPerPacket, mFramesPerPacket, mChannelsPerFrame, mBitsPerChannel})
    appendUnsigned(bytes, field, 4, ByteOrder::big);
  return bytes;
}

au::AUHeader au::AUHeader::decode(std::span<const uint8_t> bytes, ByteOrder order)
{
  const auto u32 = [&](uint64_t at) { return static_cast<uint32_t>(loadUnsigned(bytes, at, 4, order)); };
  AUHeader header;
  header.dataOffset = u32(kDataOffsetPosition);
  header.dataSize = u32(kDataSizePosition);
  header.encoding = u32(kEncodingPosition);
  header.sampleRate = u32(kSampleRatePosition);
  header.channels = u32(kChannelsPosition);
  return header;
}

}  // namespace auscult
