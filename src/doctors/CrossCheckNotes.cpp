/*
 * Turns the disagreements CrossChecks finds between a file's metadata and its audio into chart
 * rows. crossCheckNotes runs the checks once, then looks at each result in a fixed order, which is
 * also the order of the notes it returns. A check that can hold several differences still makes
 * one note, with its differences joined into one text. The chna track check differs: it flags the
 * chna row already made, so the returned list can be empty even though a disagreement was found.
 */
#include "doctors/MetadataRows.h"

#include "chart/ChartEntryLevel.h"
#include "chart/Html.h"
#include "chart/RowFlags.h"
#include "metadata/CrossChecks.h"

namespace auscult {
namespace {

using Notes = std::vector<std::shared_ptr<ChartEntry>>;

// Channels leaves the switch and shares the return after it, so a quantity added without a case of
// its own would be worded as a channel difference.
std::string_view ixmlKey(CrossChecks::Quantity quantity)
{
  switch (quantity) {
  case CrossChecks::Quantity::sampleRate:
    return "Doctor_note_ixmlDisagrees_rate";
  case CrossChecks::Quantity::bitDepth:
    return "Doctor_note_ixmlDisagrees_depth";
  case CrossChecks::Quantity::channels:
    break;
  }
  return "Doctor_note_ixmlDisagrees_channels";
}

// Same shape as ixmlKey, but channels gets the mode wording.
std::string_view historyKey(CrossChecks::Quantity quantity)
{
  switch (quantity) {
  case CrossChecks::Quantity::sampleRate:
    return "Doctor_note_historyDisagrees_rate";
  case CrossChecks::Quantity::bitDepth:
    return "Doctor_note_historyDisagrees_depth";
  case CrossChecks::Quantity::channels:
    break;
  }
  return "Doctor_note_historyDisagrees_mode";
}

// The differences of one check, joined into one note's text.
template <typename Disagreement, typename Describe>
std::string joined(const std::vector<Disagreement>& differences, Describe describe)
{
  // The separator goes in only once there is text before it, so two differences give "first;
  // second" and a single one stands without a separator.
  std::string text;
  for (const Disagreement& difference : differences) {
    if (!text.empty())
      text += "; ";
    text += describe(difference);
  }
  return text;
}

}  // namespace

std::vector<std::shared_ptr<ChartEntry>> crossCheckNotes(const MetadataFacts& facts, const AudioFacts& audio)
{
  Notes notes;
  const CrossChecks checks = CrossChecks::of(facts, audio);
  if (checks.timeReference) {
    notes.push_back(noteRow("Doctor_note_timeReferenceDisagrees_title",
                            localizedFormat("Doctor_note_timeReferenceDisagrees_description",
                                            checks.timeReference->bext, checks.timeReference->ixml)));
  }
  if (!checks.ixml.empty()) {
    const std::string differences = joined(checks.ixml, [](const CrossChecks::NumberDisagreement& difference) {
      return QORLocalizedFormat(ixmlKey(difference.quantity), difference.said, difference.file);
    });
    notes.push_back(noteRow("Doctor_note_ixmlDisagrees_title",
                            localizedFormat("Doctor_note_ixmlDisagrees_description", differences)));
  }
  if (!checks.codingHistory.empty()) {
    const std::string differences =
        joined(checks.codingHistory, [](const CrossChecks::HistoryDisagreement& difference) {
          // Here the stated value is text and is escaped before it enters the note; the iXML check
          // above passes its value on unescaped.
          return QORLocalizedFormat(historyKey(difference.quantity), htmlEscape(difference.said), difference.file);
        });
    notes.push_back(noteRow("Doctor_note_historyDisagrees_title",
                            localizedFormat("Doctor_note_historyDisagrees_description", differences)));
  }
  // This needs the chna row as well as the disagreement, since the result is a flag on that row
  // and not a note of its own. The level passed is a warning.
  if (checks.chnaTrackPastChannels && facts.chnaEntry) {
    flagRowWithNote(*facts.chnaEntry,
                    localizedFormat("Doctor_chna_error_trackPastChannels", checks.chnaTrackPastChannels->trackIndex,
                                    checks.chnaTrackPastChannels->channels),
                    ChartEntryLevelWarning);
  }
  if (checks.chnaNotInXML) {
    // The UID is escaped because it is put into the description's text.
    notes.push_back(noteRow("Doctor_note_chnaNotInXML_title",
                            localizedFormat("Doctor_note_chnaNotInXML_description", checks.chnaNotInXML->missing,
                                            htmlEscape(checks.chnaNotInXML->firstUID))));
  }
  if (checks.fact) {
    notes.push_back(noteRow("Doctor_note_factDisagrees_title",
                            localizedFormat("Doctor_note_factDisagrees_description", checks.fact->sampleCount,
                                            checks.fact->frames)));
  }
  return notes;
}

}  // namespace auscult
