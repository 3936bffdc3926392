#include "platform/QORChunkKinds.h"

#include "platform/FourCharCode.h"

#include <algorithm>
#include <cstring>

namespace auscult::QORChunkKinds {
namespace {

struct KindLimits {
  uint32_t code;
  QORChunkSizeLimits limits;
};

constexpr uint64_t kAny = QORChunkSizeLimits::kUnbounded;

// The sizes each container's chunk kinds may have.
constexpr KindLimits kWAVELimits[] = {
    {fourCharCode("fmt "), {16, kAny}},   // the PCM format fields
    {fourCharCode("inst"), {7, 7}},       // seven one-byte fields
    {fourCharCode("cue "), {4, kAny}},    // the cue-point count
    {fourCharCode("LIST"), {4, kAny}},    // the list type
    {fourCharCode("smpl"), {36, kAny}},   // nine 32-bit fields
    {fourCharCode("bext"), {602, kAny}},  // the fixed broadcast fields
};

constexpr KindLimits kAIFFLimits[] = {
    {fourCharCode("FVER"), {4, 4}},    // one timestamp
    {fourCharCode("COMM"), {18, 278}}, // the AIFF fields, then type and a 255-character name
    {fourCharCode("SSND"), {8, kAny}}, // offset and block size
    {fourCharCode("INST"), {20, 20}},  // the instrument fields
    {fourCharCode("MARK"), {2, kAny}}, // the marker count
    {fourCharCode("APPL"), {4, kAny}}, // the signature
    {fourCharCode("COMT"), {2, kAny}}, // the comment count
    {fourCharCode("AESD"), {24, 24}},  // the channel status bytes
};

constexpr KindLimits kCAFLimits[] = {
    {fourCharCode("desc"), {32, 32}},   // the audio description
    {fourCharCode("chan"), {12, kAny}}, // tag, bitmap and description count
    {fourCharCode("mark"), {8, kAny}},  // time type and marker count
    {fourCharCode("regn"), {8, kAny}},  // time type and region count
    {fourCharCode("inst"), {28, 28}},   // the instrument fields
    {fourCharCode("info"), {4, kAny}},  // the entry count
    {fourCharCode("edct"), {4, kAny}},  // the entry count
    {fourCharCode("pakt"), {24, kAny}}, // the packet table header
    {fourCharCode("strg"), {4, kAny}},  // the string count
    {fourCharCode("uuid"), {16, kAny}}, // the UUID
    {fourCharCode("peak"), {4, kAny}},  // the edit count
    {fourCharCode("ovvw"), {8, kAny}},  // edit count and frames per sample
    {fourCharCode("umid"), {64, 64}},   // one UMID
};

// The last twelve bytes of the standard Wave64 chunk GUIDs, and of the
// private ones.
constexpr uint8_t kWave64StandardTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr char kWave64PrivateTail[] = "QorvexSystem";

template <size_t N>
QORChunkSizeLimits find(const KindLimits (&table)[N], uint32_t code)
{
  for (const KindLimits& kind : table) {
    if (kind.code == code)
      return kind.limits;
  }
  return {};
}

}  // namespace

QORChunkSizeLimits sizeLimits(QORAudioContainer container, const QORChunkIdentifier& identifier)
{
  switch (container) {
  case QORAudioContainer::WAVE: return find(kWAVELimits, identifier.code);
  case QORAudioContainer::Wave64: {
    // Wave64 decodes only its fmt and bext chunks as WAVE does.
    const uint32_t code = codeOfWave64GUID(identifier.guid);
    if (code == fourCharCode("fmt ") || code == fourCharCode("bext"))
      return find(kWAVELimits, code);
    return {};
  }
  case QORAudioContainer::AIFF:
  case QORAudioContainer::AIFC: return find(kAIFFLimits, identifier.code);
  case QORAudioContainer::CAF: return find(kCAFLimits, identifier.code);
  }
  return {};
}

uint32_t codeOfWave64GUID(const std::array<uint8_t, 16>& guid)
{
  if (std::memcmp(guid.data() + 4, kWave64StandardTail, 12) != 0 &&
      std::memcmp(guid.data() + 4, kWave64PrivateTail, 12) != 0)
    return 0;
  return static_cast<uint32_t>(guid[0]) << 24 | static_cast<uint32_t>(guid[1]) << 16 |
         static_cast<uint32_t>(guid[2]) << 8 | guid[3];
}

}  // namespace auscult::QORChunkKinds
