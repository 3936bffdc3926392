#include "rebuild/AudioFormat.h"

#include "containers/WaveFormatTags.h"
#include "platform/FourCharCode.h"
#include "platform/ByteOrder.h"
#include "platform/QORExtended80.h"

#include <bit>
#include <fmt/format.h>

namespace auscult {
namespace {

constexpr uint32_t kCAFLinearPCM = fourCharCode("lpcm");
constexpr uint32_t kCAFFlagIsFloat = 0x1;

bool isAIFFFloat(uint32_t compression)
{
  return compression == fourCharCode("fl32") || compression == fourCharCode("FL32") ||
         compression == fourCharCode("fl64") || compression == fourCharCode("FL64");
}

}  // namespace

AudioFormatProperties propertiesOfFormat(const AudioFormat& format)
{
  const std::vector<uint8_t>& d = format.description;
  AudioFormatProperties properties;
  switch (format.container) {
  case AudioContainer::WAVE:
  case AudioContainer::Wave64:
    // "fmt ", little-endian: tag 0, channels 2, rate 4, byte rate 8, block align 12, bits 14.
    properties.numberOfChannels = u16le(d, 2);
    properties.sampleRate = u32le(d, 4);
    properties.bitDepth = u16le(d, 14);
    properties.floatingPoint = format.encoding == wave::kFormatIEEEFloat;
    break;
  case AudioContainer::RIFX:
    // The same "fmt ", big-endian.
    properties.numberOfChannels = u16be(d, 2);
    properties.sampleRate = u32be(d, 4);
    properties.bitDepth = u16be(d, 14);
    properties.floatingPoint = format.encoding == wave::kFormatIEEEFloat;
    break;
  case AudioContainer::AIFF:
  case AudioContainer::AIFC: {
    // "COMM", big-endian: channels 0, frames 2, sample size 6, 80-bit rate 8.
    properties.numberOfChannels = u16be(d, 0);
    properties.bitDepth = u16be(d, 6);
    if (d.size() >= 18)
      properties.sampleRate = QORDoubleFromExtended80(d.data() + 8);
    properties.floatingPoint = isAIFFFloat(format.encoding);
    break;
  }
  case AudioContainer::CAF:
    // "desc", big-endian: 64-bit float rate 0, format 8, flags 12, bytes per
    // packet 16, frames per packet 20, channels 24, bits 28.
    properties.sampleRate = std::bit_cast<double>(u64be(d, 0));
    properties.numberOfChannels = u32be(d, 24);
    properties.bitDepth = u32be(d, 28);
    properties.floatingPoint = format.encoding == kCAFLinearPCM && (u32be(d, 12) & kCAFFlagIsFloat) != 0;
    break;
  }
  return properties;
}

std::string metadataKey(size_t index, const ChunkIdentifier& identifier)
{
  // Six digits keep the keys in file order for any count of chunks a walk
  // reads (it stops long before a million).
  return fmt::format("{:06} {}", index, stringWithFourCharCode(identifier.code));
}

}  // namespace auscult
