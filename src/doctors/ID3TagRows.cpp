/*
 * Turns a decoded ID3Tag into chart rows; nothing is parsed here. An empty tag or an unsound
 * header returns early with its own row, so the version, flags and size are drawn only for a
 * header that can be read. Warnings about the size and the frames come next, then the frames,
 * whose IDs and text are escaped because they come from the tag.
 */
#include "doctors/MetadataRows.h"

#include "chart/ChartEntryLevel.h"
#include "chart/Html.h"
#include "chart/RowFlags.h"
#include "metadata/ChunkRecordCap.h"

#include <fmt/format.h>

namespace auscult {
namespace {

// Joins the texts of the set flags in the fixed order of the calls below: experimental and footer
// give those two texts with ", " between them. With no flag set the text stays empty and the
// "none" text stands in.
std::string flagsText(const ID3Tag& tag)
{
  std::string text;
  const auto add = [&text](bool set, std::string_view key) {
    if (!set)
      return;
    if (!text.empty())
      text += ", ";
    text += QORLocalizedString(key);
  };
  add(tag.unsynchronisation, "Doctor_ID3_flag_unsynchronisation");
  add(tag.extendedHeader, "Doctor_ID3_flag_extendedHeader");
  add(tag.experimental, "Doctor_ID3_flag_experimental");
  add(tag.footer, "Doctor_ID3_flag_footer");
  return text.empty() ? QORLocalizedString("Doctor_ID3_flag_none") : text;
}

}  // namespace

void addID3TagRows(ChartEntry& entry, const ID3Tag& tag)
{
  if (tag.empty) {
    entry.addContentItem(localized("Doctor_ID3_tag"), "", QORLocalizedString("Doctor_ID3_empty"), false);
    return;
  }
  if (tag.headerUnsound) {
    entry.addGenericDataItem(localized("Doctor_ID3_tag"), tag.headerBytes);
    flagRow(entry, "Doctor_ID3_error_unreadable", ChartEntryLevelWarning);
    return;
  }
  // headerBytes must reach past the size field (kSizeOffset + 4 bytes), as the three rows below
  // point into it.
  const uint8_t* header = tag.headerBytes.data();
  entry.addContentItem(localized("Doctor_ID3_version"), ChartEntry::hexStringForBytes(header + ID3Tag::kVersionOffset, 2),
                       fmt::format("2.{}.{}", tag.majorVersion, tag.revision), false);
  entry.addContentItem(localized("Doctor_ID3_flags"), ChartEntry::hexStringForBytes(header + ID3Tag::kFlagsOffset, 1),
                       flagsText(tag), false);
  entry.addContentItem(localized("Doctor_ID3_size"), ChartEntry::hexStringForBytes(header + ID3Tag::kSizeOffset, 4),
                       localizedFormat("Doctor_ID3_size_value", tag.declaredSize, tag.chunkLength).text,
                       tag.pastChunk);
  if (tag.pastChunk)
    flagRow(entry, "Doctor_ID3_error_pastChunk", ChartEntryLevelWarning);
  if (tag.framesUnreadable)
    flagRow(entry, "Doctor_ID3_error_unreadable", ChartEntryLevelWarning);

  for (const ID3Tag::Frame& frame : tag.frames) {
    const std::string name = QORLocalizedFormat("Doctor_ID3_frame", htmlEscape(frame.id));
    const std::string value =
        frame.isText ? htmlEscape(frame.text) : localizedFormat("Doctor_ID3_frame_bytes", frame.size).text;
    entry.addContentItem(LocalizedText(name, "Doctor_ID3_frame"), "", value, false);
  }
  // frameCount is compared, not the length of frames, so frames without a row are still told: 5
  // over the cap prints 5.
  if (tag.frameCount > kMostRecordsShown)
    entry.addContentItem(localized("Doctor_ID3_framesLeftOut"), "", fmt::format("{}", tag.frameCount - kMostRecordsShown),
                         false);
}

}  // namespace auscult
