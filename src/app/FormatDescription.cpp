/*
 * Puts an audio file's facts into one short line for people to read. The line starts from the
 * container, and the sample encoding, rate and channel count follow when they are known. The
 * encoding is named by its sample kind first, and by the container's own code only when the kind
 * does not settle it. An empty string from a helper means there is nothing to say, and that part
 * is dropped with its separator.
 */
#include "app/FormatDescription.h"

#include "containers/Encodings.h"
#include "platform/FourCharCode.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <vector>

namespace auscult {
namespace {

// Encodings that are not plain samples, by what each container calls them.
std::string compressedName(FileContainer container, uint32_t encoding)
{
  // Codes mean something only within their container, so that is chosen first: 23 is G.721 in an
  // AU file but reads "format 0x0017" in a WAVE file.
  switch (container) {
  case FileContainer::WAVE:
  case FileContainer::RIFX:
  case FileContainer::RF64:
  case FileContainer::BW64:
  case FileContainer::Wave64:
    if (encoding == wave::kFormatMSADPCM)
      return "MS ADPCM";
    if (encoding == wave::kFormatIMAADPCM)
      return "IMA ADPCM";
    if (encoding == 0x0055)
      return "MPEG Layer 3";
    return fmt::format("format 0x{:04X}", encoding);
  case FileContainer::AIFF:
  case FileContainer::AIFFC:
  case FileContainer::CAF:
    if (encoding == fourCharCode("ima4"))
      return "IMA ADPCM";
    if (encoding == fourCharCode("aac "))
      return "AAC";
    return fmt::format("“{}”", stringWithFourCharCode(encoding));
  case FileContainer::AU:
  case FileContainer::AULittleEndian:
    if (encoding == 23)
      return "G.721 ADPCM";
    if (encoding == 25)
      return "G.723 ADPCM";
    return fmt::format("encoding {}", encoding);
  }
  return {};
}

}  // namespace

std::string FormatDescription::containerName(FileContainer container)
{
  switch (container) {
  case FileContainer::AIFFC: return "AIFF-C";
  default: return textOfFileContainer(container);
  }
}

std::string FormatDescription::encodingName(const AudioFacts& facts)
{
  // The trailing space belongs to the prefix, so an unknown or zero width gives "PCM" with no gap
  // before it.
  const std::string bits = facts.bitsPerSample && *facts.bitsPerSample > 0
                               ? fmt::format("{}-bit ", *facts.bitsPerSample)
                               : std::string();
  if (facts.sampleKind) {
    switch (*facts.sampleKind) {
    case SampleKind::signedInteger:
    case SampleKind::unsignedInteger:
    case SampleKind::integerUnsignedInOneByte: return bits + "PCM";
    case SampleKind::floatingPoint: return bits + "float";
    case SampleKind::aLaw: return "A-law";
    case SampleKind::muLaw: return "µ-law";
    // Leaves the switch for the container's code below, as a missing sample kind does.
    case SampleKind::other: break;
    }
  }
  if (facts.container && facts.encoding)
    return compressedName(*facts.container, *facts.encoding);
  return {};
}

std::string FormatDescription::rateName(double rate)
{
  // Kilohertz with as many decimals as the rate needs, at most three.
  std::string number = fmt::format("{:.3f}", rate / 1000.0);
  // 44100 gives "44.100", then "44.1"; 100000 gives "100.000", then "100.". The point stops the
  // loop, so zeros of the whole number stay.
  while (number.back() == '0')
    number.pop_back();
  if (number.back() == '.')
    number.pop_back();
  return number + " kHz";
}

std::string FormatDescription::of(const AudioFacts& facts)
{
  if (!facts.container)
    return {};
  std::vector<std::string> parts{containerName(*facts.container)};
  if (std::string encoding = encodingName(facts); !encoding.empty())
    parts.push_back(std::move(encoding));
  // NaN already fails the comparison with zero; the finite test keeps out infinity.
  if (facts.sampleRate && *facts.sampleRate > 0 && std::isfinite(*facts.sampleRate))
    parts.push_back(rateName(*facts.sampleRate));
  if (facts.channels && *facts.channels > 0)
    parts.push_back(fmt::format("{} ch", *facts.channels));
  return fmt::format("{}", fmt::join(parts, " · "));
}

}  // namespace auscult
