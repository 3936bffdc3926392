#include "app/RawAudioEncoding.h"

#include "app/ClinicDialogs.h"
#include "containers/WaveFormatTags.h"
#include "platform/FourCharCode.h"

#include <QFile>

#include <sndfile.h>

namespace auscult {
namespace {

// AU encodings.
constexpr uint32_t kAUMuLaw = 1;
constexpr uint32_t kAUPCM8 = 2;
constexpr uint32_t kAUPCM16 = 3;
constexpr uint32_t kAUPCM24 = 4;
constexpr uint32_t kAUPCM32 = 5;
constexpr uint32_t kAUFloat = 6;
constexpr uint32_t kAUDouble = 7;
constexpr uint32_t kAUALaw = 27;

// CAF's linear PCM flags.
constexpr uint32_t kCAFFlagIsFloat = 1;
constexpr uint32_t kCAFFlagIsLittleEndian = 2;

std::optional<int> integerSubtype(int bytes, bool unsignedEight)
{
  switch (bytes) {
  case 1: return unsignedEight ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
  case 2: return SF_FORMAT_PCM_16;
  case 3: return SF_FORMAT_PCM_24;
  case 4: return SF_FORMAT_PCM_32;
  default: return std::nullopt;
  }
}

std::optional<int> floatSubtype(int bytes)
{
  if (bytes == 4)
    return SF_FORMAT_FLOAT;
  if (bytes == 8)
    return SF_FORMAT_DOUBLE;
  return std::nullopt;
}

// Four bytes of FILE at OFFSET, big-endian; none when they cannot be read.
std::optional<uint32_t> bigEndianAt(const std::filesystem::path& file, uint64_t offset)
{
  QFile source(qStringFromPath(file));
  if (!source.open(QIODevice::ReadOnly) || !source.seek(static_cast<qint64>(offset)))
    return std::nullopt;
  const QByteArray bytes = source.read(4);
  if (bytes.size() != 4)
    return std::nullopt;
  uint32_t value = 0;
  for (const char byte : bytes)
    value = (value << 8) | static_cast<uint8_t>(byte);
  return value;
}

// The flags of the CAF desc chunk: 4 bytes at offset 12 of its data.
std::optional<uint32_t> cafFormatFlags(const Chart& chart, const std::filesystem::path& file)
{
  for (const auto& entry : chart) {
    if (entry->describedCode() == fourCharCode("desc") && entry->region() && entry->region()->dataLength >= 16)
      return bigEndianAt(file, entry->region()->data().start + 12);
  }
  return std::nullopt;
}

}  // namespace

std::optional<RawAudioEncoding> RawAudioEncoding::of(const AudioFacts& facts, const Chart& chart,
                                                     const std::filesystem::path& file)
{
  if (!facts.encoding || !facts.channels || *facts.channels == 0)
    return std::nullopt;
  const uint32_t encoding = *facts.encoding;
  // The bytes of one sample: the frame's share where the frame size is known,
  // so that 12 bits in 2 bytes read as 16.
  int bytes = facts.bitsPerSample ? static_cast<int>((*facts.bitsPerSample + 7) / 8) : 0;
  if (facts.blockAlignment && *facts.blockAlignment % *facts.channels == 0)
    bytes = static_cast<int>(*facts.blockAlignment / *facts.channels);

  std::optional<int> subtype;
  int endian = SF_ENDIAN_BIG;
  const std::string& container = facts.container;
  if (container == "WAVE" || container == "RF64" || container == "BW64" || container == "Wave64") {
    endian = SF_ENDIAN_LITTLE;
    if (encoding == wave::kFormatPCM)
      subtype = integerSubtype(bytes, true);
    else if (encoding == wave::kFormatIEEEFloat)
      subtype = floatSubtype(bytes);
    else if (encoding == wave::kFormatALaw)
      subtype = SF_FORMAT_ALAW;
    else if (encoding == wave::kFormatMuLaw)
      subtype = SF_FORMAT_ULAW;
  } else if (container == "AIFF") {
    if (encoding == fourCharCode("sowt"))
      endian = SF_ENDIAN_LITTLE;
    if (encoding == fourCharCode("NONE") || encoding == fourCharCode("twos") || encoding == fourCharCode("in24") ||
        encoding == fourCharCode("in32"))
      subtype = integerSubtype(bytes, false);
    else if (encoding == fourCharCode("sowt"))
      subtype = integerSubtype(bytes, false);
    else if (encoding == fourCharCode("raw "))
      subtype = integerSubtype(bytes, true);
    else if (encoding == fourCharCode("fl32") || encoding == fourCharCode("FL32") ||
             encoding == fourCharCode("fl64") || encoding == fourCharCode("FL64"))
      subtype = floatSubtype(bytes);
    else if (encoding == fourCharCode("alaw") || encoding == fourCharCode("ALAW"))
      subtype = SF_FORMAT_ALAW;
    else if (encoding == fourCharCode("ulaw") || encoding == fourCharCode("ULAW"))
      subtype = SF_FORMAT_ULAW;
  } else if (container == "AU") {
    // ".snd" files are big-endian, "dns." files little-endian.
    if (bigEndianAt(file, 0) == fourCharCode("dns."))
      endian = SF_ENDIAN_LITTLE;
    switch (encoding) {
    case kAUMuLaw: subtype = SF_FORMAT_ULAW; break;
    case kAUALaw: subtype = SF_FORMAT_ALAW; break;
    case kAUPCM8:
    case kAUPCM16:
    case kAUPCM24:
    case kAUPCM32: subtype = integerSubtype(bytes, false); break;
    case kAUFloat:
    case kAUDouble: subtype = floatSubtype(bytes); break;
    default: break;
    }
  } else if (container == "CAF") {
    if (encoding == fourCharCode("lpcm")) {
      const std::optional<uint32_t> flags = cafFormatFlags(chart, file);
      if (!flags)
        return std::nullopt;
      endian = (*flags & kCAFFlagIsLittleEndian) != 0 ? SF_ENDIAN_LITTLE : SF_ENDIAN_BIG;
      subtype = (*flags & kCAFFlagIsFloat) != 0 ? floatSubtype(bytes) : integerSubtype(bytes, false);
    } else if (encoding == fourCharCode("alaw")) {
      subtype = SF_FORMAT_ALAW;
    } else if (encoding == fourCharCode("ulaw")) {
      subtype = SF_FORMAT_ULAW;
    }
  }
  if (!subtype)
    return std::nullopt;
  if (*subtype == SF_FORMAT_ALAW || *subtype == SF_FORMAT_ULAW)
    bytes = 1;
  return RawAudioEncoding{SF_FORMAT_RAW | *subtype | endian, bytes};
}

}  // namespace auscult
