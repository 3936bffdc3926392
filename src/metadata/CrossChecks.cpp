/*
 * Compares what the metadata states about a recording with other metadata and with the audio
 * facts, and keeps the pairs that differ. CrossChecks::of passes the same two read-only inputs to
 * the helpers and stores each result in its own field, so the calls share no state and don't
 * depend on their order. A comparison needs both sides: where a value is absent or can't be read,
 * the check stays silent instead of reporting a difference.
 */
#include "metadata/CrossChecks.h"

#include "containers/Encodings.h"

#include <charconv>
#include <cmath>

namespace auscult {
namespace {

// The whole text must be a decimal number that fits 32 bits, as from_chars skips no blanks and the
// end test refuses leftovers: "48000" gives 48000, while "48000 Hz", an empty text and
// "4294967296" give nothing.
std::optional<uint32_t> numberIn(std::string_view text)
{
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// The channels a coding-history mode names, where it names a count.
std::optional<uint32_t> channelsOfMode(std::string_view mode)
{
  if (mode == "mono")
    return 1;
  if (mode == "stereo" || mode == "dual-mono" || mode == "joint-stereo")
    return 2;
  // An unlisted mode, or a listed one in other letter case, gives no count, so the channel
  // comparison is skipped for it.
  return std::nullopt;
}

std::optional<uint64_t> roundedRate(const AudioFacts& audio)
{
  // Rounding lets a fractional rate be compared with the whole numbers the metadata states:
  // 44099.6 counts as 44100.
  return audio.sampleRate ? std::optional<uint64_t>(static_cast<uint64_t>(std::llround(*audio.sampleRate)))
                          : std::nullopt;
}

std::optional<CrossChecks::TimeReference> checkTimeReference(const GatheredMetadata& metadata)
{
  const auto& stamp = metadata.ixml.timestampSamples;
  // The sign is tested before the cast, as -1 would turn into a huge unsigned number; a negative
  // reference yields no result.
  if (!metadata.bextTimeReference || !stamp || *metadata.bextTimeReference < 0 ||
      static_cast<uint64_t>(*metadata.bextTimeReference) == *stamp)
    return std::nullopt;
  return CrossChecks::TimeReference{*metadata.bextTimeReference, *stamp};
}

std::vector<CrossChecks::NumberDisagreement> checkIXML(const IXMLFacts& ixml, const AudioFacts& audio)
{
  std::vector<CrossChecks::NumberDisagreement> differences;
  const auto compare = [&differences](CrossChecks::Quantity quantity, std::optional<uint64_t> file,
                                      std::optional<uint64_t> said) {
    if (file && said && *file != *said)
      differences.push_back({quantity, *said, *file});
  };
  compare(CrossChecks::Quantity::sampleRate, roundedRate(audio), ixml.fileSampleRate);
  compare(CrossChecks::Quantity::bitDepth, audio.bitsPerSample, ixml.bitDepth);
  compare(CrossChecks::Quantity::channels, audio.channels, ixml.trackCount);
  return differences;
}

// The last line tells what the file's audio is now.
std::vector<CrossChecks::HistoryDisagreement> checkCodingHistory(const GatheredMetadata& metadata,
                                                                 const AudioFacts& audio)
{
  std::vector<CrossChecks::HistoryDisagreement> differences;
  if (!metadata.lastCodingHistoryLine)
    return differences;
  const auto& parts = metadata.lastCodingHistoryLine->parts;
  // at() throws for an absent letter, so an absent part becomes an empty text, which then reads as
  // no number and no mode.
  const auto part = [&parts](char letter) { return parts.contains(letter) ? parts.at(letter) : std::string(); };
  const auto compare = [&](char letter, CrossChecks::Quantity quantity, std::optional<uint64_t> file,
                           std::optional<uint32_t> said) {
    // A line with F=48000 and a file at 44100 add sampleRate, "48000" and 44100.
    if (parts.contains(letter) && file && said && *file != *said)
      differences.push_back({quantity, parts.at(letter), *file});
  };
  compare('F', CrossChecks::Quantity::sampleRate, roundedRate(audio), numberIn(part('F')));
  compare('W', CrossChecks::Quantity::bitDepth, audio.bitsPerSample, numberIn(part('W')));
  compare('M', CrossChecks::Quantity::channels, audio.channels, channelsOfMode(part('M')));
  return differences;
}

std::optional<CrossChecks::TrackPastChannels> checkChnaChannels(const GatheredMetadata& metadata,
                                                                const AudioFacts& audio)
{
  if (!audio.channels)
    return std::nullopt;
  for (const ChnaTrack& track : metadata.chnaTracks) {
    // An index equal to the channel count passes: with 2 channels, 2 is accepted and 3 is
    // returned. The search stops at the first such track.
    if (track.trackIndex > *audio.channels)
      return CrossChecks::TrackPastChannels{track.trackIndex, *audio.channels};
  }
  return std::nullopt;
}

std::optional<CrossChecks::ChnaNotInXML> checkChnaXML(const GatheredMetadata& metadata)
{
  if (!metadata.admTrackUIDs)
    return std::nullopt;
  CrossChecks::ChnaNotInXML result;
  for (const ChnaTrack& track : metadata.chnaTracks) {
    // The increment runs for a missing UID alone, and its old value of 0 marks the first miss,
    // whose UID is kept. Two tracks with the same missing UID count as two.
    if (!metadata.admTrackUIDs->contains(track.uid) && result.missing++ == 0)
      result.firstUID = track.uid;
  }
  return result.missing > 0 ? std::optional(result) : std::nullopt;
}

std::optional<CrossChecks::Fact> checkFact(const GatheredMetadata& metadata, const AudioFacts& audio)
{
  // The presence tests come before the dereferences later in the condition, so their order
  // matters.
  if (!metadata.factSampleCount || !audio.frames || !audio.encoding || audio.container != FileContainer::WAVE ||
      !wave::storesFramedSamples(*audio.encoding) || *metadata.factSampleCount == *audio.frames)
    return std::nullopt;
  return CrossChecks::Fact{*metadata.factSampleCount, *audio.frames};
}

}  // namespace

CrossChecks CrossChecks::of(const GatheredMetadata& metadata, const AudioFacts& audio)
{
  CrossChecks checks;
  checks.timeReference = checkTimeReference(metadata);
  checks.ixml = checkIXML(metadata.ixml, audio);
  checks.codingHistory = checkCodingHistory(metadata, audio);
  checks.chnaTrackPastChannels = checkChnaChannels(metadata, audio);
  checks.chnaNotInXML = checkChnaXML(metadata);
  checks.fact = checkFact(metadata, audio);
  return checks;
}

}  // namespace auscult
