/*
 * Reads the audio properties back out of a format's raw description, decoding it by the
 * container's own rules, and makes the keys that metadata chunks are filed under.
 */
#include "rebuild/AudioFormat.h"

#include "containers/ChunkLayout.h"
#include "containers/Encodings.h"
#include "containers/FormatChunks.h"
#include "platform/FourCharCode.h"

#include <fmt/format.h>

namespace auscult {

AudioFormatProperties propertiesOfFormat(const AudioFormat& format)
{
  const std::vector<uint8_t>& d = format.description;
  AudioFormatProperties properties;
  switch (format.container) {
  case AudioContainer::WAVE:
  case AudioContainer::Wave64:
  case AudioContainer::RIFX: {
    // The bytes are the same fields in all three containers, but RIFX stores them big-endian, so
    // the order comes from the chunk layout.
    const wave::WaveFormat fmt = wave::WaveFormat::decode(d, chunkLayout(format.container).byteOrder);
    properties.numberOfChannels = fmt.channels;
    properties.sampleRate = fmt.sampleRate;
    properties.bitDepth = fmt.bitsPerSample;
    // Judged by format.encoding, not by a tag in the decoded chunk.
    properties.floatingPoint = format.encoding == wave::kFormatIEEEFloat;
    properties.sampleKind = wave::sampleKindOfTag(format.encoding);
    properties.byteOrder = chunkLayout(format.container).byteOrder;
    break;
  }
  case AudioContainer::AIFF:
  case AudioContainer::AIFC: {
    const iff::AIFFCommon comm = iff::AIFFCommon::decode(d, false);
    properties.numberOfChannels = static_cast<uint16_t>(comm.channels);
    properties.bitDepth = static_cast<uint16_t>(comm.sampleSize);
    properties.sampleRate = comm.sampleRate;
    // The lookup may find nothing; the encoding then counts as not floating point, of kind other
    // and big-endian.
    const aiff::Compression* compression = aiff::findCompression(format.encoding);
    properties.floatingPoint = compression != nullptr && compression->kind == SampleKind::floatingPoint;
    properties.sampleKind = compression != nullptr ? compression->kind : SampleKind::other;
    properties.byteOrder = compression != nullptr ? compression->order : ByteOrder::big;
    break;
  }
  case AudioContainer::CAF: {
    const CAFAudioDescription desc = CAFAudioDescription::decode(d);
    properties.sampleRate = desc.mSampleRate;
    properties.numberOfChannels = desc.mChannelsPerFrame;
    properties.bitDepth = desc.mBitsPerChannel;
    // The float flag counts only for linear PCM, because other CAF encodings give the format flags
    // meanings of their own.
    properties.floatingPoint = format.encoding == caf::kLinearPCM && (desc.mFormatFlags & caf::kFlagIsFloat) != 0;
    properties.sampleKind = caf::sampleKindOf(format.encoding, desc.mFormatFlags);
    properties.byteOrder = caf::byteOrderOf(desc.mFormatFlags);
    break;
  }
  }
  return properties;
}

// The index also keeps chunks with the same ID apart: a "data" chunk at index 12 gets the key
// "000012 data". Without the zeros, "10" would sort ahead of "9".
std::string metadataKey(size_t index, const ChunkIdentifier& identifier)
{
  // Six digits keep the keys in file order for any count of chunks a walk
  // reads (it stops long before a million).
  return fmt::format("{:06} {}", index, stringWithFourCharCode(identifier.code));
}

}  // namespace auscult
