/*
 * Compares what the metadata says of the audio with the audio's own facts, and parts of the
 * metadata with each other. notes runs five independent checks, whose order is the order of the
 * notes returned. A check is silent when either side of a comparison is unknown, so a missing
 * value is never reported as a disagreement. Track indexes past the channels are the exception to
 * the notes: they flag the chna entry directly.
 */
#include "doctors/MetadataCrossChecks.h"

#include "chart/ChartEntry.h"
#include "chart/ChartEntryLevel.h"
#include "chart/Html.h"
#include "containers/Encodings.h"
#include "doctors/Doctor.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace auscult {
namespace {

// The digits must fill the whole text, and nothing is trimmed: "48000" gives 48000, while "
// 48000", "48k" and an empty text give nullopt, which the comparison then skips.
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
  // The match is exact and in lower case. A mode that fixes no count here gives nullopt, so it
  // can't disagree with the file.
  if (mode == "mono")
    return 1;
  if (mode == "stereo" || mode == "dual-mono" || mode == "joint-stereo")
    return 2;
  return std::nullopt;
}

// RIFF WAVE only: RF64 and BW64 take the count from ds64 (their fact may say
// -1), and Wave64 files rarely carry one.
bool isRIFF(const AudioFacts& audio)
{
  return audio.container == FileContainer::WAVE;
}

}  // namespace

std::vector<std::shared_ptr<ChartEntry>> MetadataCrossChecks::notes() const
{
  std::vector<std::shared_ptr<ChartEntry>> notes;
  checkTimeReference(notes);
  checkIXMLFormat(notes);
  checkCodingHistory(notes);
  checkChna(notes);
  checkFact(notes);
  return notes;
}

void MetadataCrossChecks::checkTimeReference(std::vector<std::shared_ptr<ChartEntry>>& notes) const
{
  const auto& stamp = metadata_.ixml.timestampSamples;
  // The sign is tested before the cast, as -1 would become 18446744073709551615 and be compared as
  // a real sample count.
  if (!metadata_.bextTimeReference || !stamp || *metadata_.bextTimeReference < 0 ||
      static_cast<uint64_t>(*metadata_.bextTimeReference) == *stamp)
    return;
  notes.push_back(Doctor::makeNote(
      "Doctor_note_timeReferenceDisagrees_title",
      localizedFormat("Doctor_note_timeReferenceDisagrees_description", *metadata_.bextTimeReference, *stamp)));
}

void MetadataCrossChecks::checkIXMLFormat(std::vector<std::shared_ptr<ChartEntry>>& notes) const
{
  const IXMLFacts& ixml = metadata_.ixml;
  std::string differences;
  // Gathers all differences into one text, parted by "; ", so the file gets a single note. The
  // metadata's value is passed to the format before the file's.
  const auto compare = [&differences](std::string_view key, std::optional<uint64_t> file, std::optional<uint64_t> said) {
    if (!file || !said || *file == *said)
      return;
    if (!differences.empty())
      differences += "; ";
    differences += QORLocalizedFormat(key, *said, *file);
  };
  // The rate is held as a floating-point number and the metadata's as a whole one, so it is
  // rounded first: 44099.9 compares as 44100.
  const std::optional<uint64_t> rate =
      audio_.sampleRate ? std::optional<uint64_t>(static_cast<uint64_t>(std::llround(*audio_.sampleRate)))
                        : std::nullopt;
  compare("Doctor_note_ixmlDisagrees_rate", rate, ixml.fileSampleRate);
  compare("Doctor_note_ixmlDisagrees_depth", audio_.bitsPerSample, ixml.bitDepth);
  compare("Doctor_note_ixmlDisagrees_channels", audio_.channels, ixml.trackCount);
  if (!differences.empty())
    notes.push_back(Doctor::makeNote("Doctor_note_ixmlDisagrees_title",
                                     localizedFormat("Doctor_note_ixmlDisagrees_description", differences)));
}

// The last line tells what the file's audio is now.
void MetadataCrossChecks::checkCodingHistory(std::vector<std::shared_ptr<ChartEntry>>& notes) const
{
  if (!metadata_.lastCodingHistoryLine)
    return;
  const auto& parts = metadata_.lastCodingHistoryLine->parts;
  std::string differences;
  // The number decides whether there is a difference, but the note quotes the history's own text:
  // M=stereo in a file of one channel compares 2 with 1 and shows "stereo". That text comes from
  // the file, so it is escaped.
  const auto compare = [&](char letter, std::string_view key, std::optional<uint64_t> file,
                           std::optional<uint32_t> said) {
    if (!parts.contains(letter) || !file || !said || *file == *said)
      return;
    if (!differences.empty())
      differences += "; ";
    differences += QORLocalizedFormat(key, htmlEscape(parts.at(letter)), *file);
  };
  const auto part = [&parts](char letter) { return parts.contains(letter) ? parts.at(letter) : std::string(); };
  const std::optional<uint64_t> rate =
      audio_.sampleRate ? std::optional<uint64_t>(static_cast<uint64_t>(std::llround(*audio_.sampleRate)))
                        : std::nullopt;
  compare('F', "Doctor_note_historyDisagrees_rate", rate, numberIn(part('F')));
  compare('W', "Doctor_note_historyDisagrees_depth", audio_.bitsPerSample, numberIn(part('W')));
  compare('M', "Doctor_note_historyDisagrees_mode", audio_.channels, channelsOfMode(part('M')));
  if (!differences.empty())
    notes.push_back(Doctor::makeNote("Doctor_note_historyDisagrees_title",
                                     localizedFormat("Doctor_note_historyDisagrees_description", differences)));
}

void MetadataCrossChecks::checkChna(std::vector<std::shared_ptr<ChartEntry>>& notes) const
{
  if (!metadata_.chnaEntry)
    return;
  if (audio_.channels) {
    for (const ChnaTrack& track : metadata_.chnaTracks) {
      // Track indexes count from 1 here, so an index equal to the channel count passes: with 2
      // channels, 2 is accepted and 3 is flagged. The loop stops at the first, giving one flag at
      // most.
      if (track.trackIndex > *audio_.channels) {
        Doctor::flagWithNote(*metadata_.chnaEntry,
                             localizedFormat("Doctor_chna_error_trackPastChannels", track.trackIndex,
                                             *audio_.channels),
                             ChartEntryLevelWarning);
        break;
      }
    }
  }
  // No set of UIDs means there is nothing to compare with; a set that is present but empty makes
  // every track count as missing.
  if (!metadata_.admTrackUIDs)
    return;
  uint64_t missing = 0;
  std::string first;
  for (const ChnaTrack& track : metadata_.chnaTracks) {
    // Counts chna records, not distinct UIDs, so a missing UID used by two tracks adds 2. The
    // increment runs only on a miss, which leaves the first missing UID in first.
    if (!metadata_.admTrackUIDs->contains(track.uid) && missing++ == 0)
      first = track.uid;
  }
  if (missing > 0)
    notes.push_back(Doctor::makeNote("Doctor_note_chnaNotInXML_title",
                                     localizedFormat("Doctor_note_chnaNotInXML_description", missing,
                                                     htmlEscape(first))));
}

void MetadataCrossChecks::checkFact(std::vector<std::shared_ptr<ChartEntry>>& notes) const
{
  // The counts are compared last, after the tests that both exist and that the container and the
  // encoding make them comparable; the dereferences rely on that order.
  if (!metadata_.factSampleCount || !audio_.frames || !audio_.encoding || !isRIFF(audio_) ||
      !wave::storesFramedSamples(*audio_.encoding) || *metadata_.factSampleCount == *audio_.frames)
    return;
  notes.push_back(Doctor::makeNote(
      "Doctor_note_factDisagrees_title",
      localizedFormat("Doctor_note_factDisagrees_description", *metadata_.factSampleCount, *audio_.frames)));
}

}  // namespace auscult
