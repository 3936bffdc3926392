/*
 * Turns an already decoded RIFF list into rows of a chart entry. addRIFFInfoRows writes the list
 * type, then passes each item in list order to addItemRow, and last adds a row if the listing
 * stopped early. Labels, notes and regions also go into the caller's metadata facts, so a row and
 * its fact hold the same text. Values and ranges come from the decoded items; the patient is not
 * read here.
 */
#include "doctors/MetadataRows.h"

#include "chart/Html.h"
#include "metadata/ChunkRecordCap.h"
#include "metadata/MetadataText.h"
#include "platform/FourCharCode.h"

namespace auscult {
namespace {

struct InfoKey {
  // Four characters and the terminating null; a longer literal does not compile.
  const char id[5];
  const char* nameKey;
};
// The INFO IDs of the RIFF standard, and the few programs add to them.
constexpr InfoKey kInfoKeys[] = {
    {"IARL", "Doctor_INFO_IARL"}, {"IART", "Doctor_INFO_IART"}, {"ICMS", "Doctor_INFO_ICMS"},
    {"ICMT", "Doctor_INFO_ICMT"}, {"ICOP", "Doctor_INFO_ICOP"}, {"ICRD", "Doctor_INFO_ICRD"},
    {"ICRP", "Doctor_INFO_ICRP"}, {"IDIM", "Doctor_INFO_IDIM"}, {"IDPI", "Doctor_INFO_IDPI"},
    {"IENG", "Doctor_INFO_IENG"}, {"IGNR", "Doctor_INFO_IGNR"}, {"IKEY", "Doctor_INFO_IKEY"},
    {"ILGT", "Doctor_INFO_ILGT"}, {"IMED", "Doctor_INFO_IMED"}, {"INAM", "Doctor_INFO_INAM"},
    {"IPLT", "Doctor_INFO_IPLT"}, {"IPRD", "Doctor_INFO_IPRD"}, {"ISBJ", "Doctor_INFO_ISBJ"},
    {"ISFT", "Doctor_INFO_ISFT"}, {"ISHP", "Doctor_INFO_ISHP"}, {"ISRC", "Doctor_INFO_ISRC"},
    {"ISRF", "Doctor_INFO_ISRF"}, {"ITCH", "Doctor_INFO_ITCH"}, {"ITRK", "Doctor_INFO_ITRK"},
    {"ISMP", "Doctor_INFO_ISMP"}, {"IDIT", "Doctor_INFO_IDIT"}, {"ILNG", "Doctor_INFO_ILNG"},
};

LocalizedText infoName(uint32_t id)
{
  for (const InfoKey& key : kInfoKeys) {
    if (fourCharCode(key.id) == id)
      return localized(key.nameKey);
  }
  // An ID outside the table is still shown, as its own characters. They come from the file, so
  // they are escaped before they enter the HTML text.
  return localizedFormat("Doctor_INFO_other", htmlEscape(stringWithFourCharCode(id)));
}

void addItemRow(ChartEntry& entry, const RIFFInfo::Item& item, MetadataFacts& facts)
{
  const std::string bytes = ChartEntry::hexStringForData(item.data.value);
  // Each kind but "other" returns from its own case, so only "other" reaches the generic row below
  // the switch.
  switch (item.kind) {
  case RIFFInfo::ItemKind::info:
    entry.addContentItem(infoName(item.id), bytes, metadataTextValue(item.data.value), false, item.data.range);
    return;
  case RIFFInfo::ItemKind::label:
  // Labels and notes have the same shape, a cue ID and a text; they differ only in the facts
  // container and the title key.
  case RIFFInfo::ItemKind::note: {
    const bool label = item.kind == RIFFInfo::ItemKind::label;
    const std::string text = metadataTextValue(item.text());
    (label ? facts.labels : facts.notes).emplace(item.cue, text);
    entry.addContentItem(localizedFormat(label ? "Doctor_adtl_label" : "Doctor_adtl_note", item.cue), bytes, text,
                         false, item.data.range);
    return;
  }
  case RIFFInfo::ItemKind::region: {
    LabelledRegion region{item.cue, item.regionLength, metadataTextValue(item.text())};
    entry.addContentItem(localizedFormat("Doctor_adtl_region", region.id), bytes,
                         localizedFormat("Doctor_adtl_region_value", region.length,
                                         htmlEscape(stringWithFourCharCode(item.purpose)), region.text)
                             .text,
                         false, item.data.range);
    // Moved only after the row is made, since the row still reads the region's ID, length and
    // text.
    facts.regions.push_back(std::move(region));
    return;
  }
  case RIFFInfo::ItemKind::other:
    break;
  }
  entry.addContentItem(localizedFormat("Doctor_LIST_subchunk", htmlEscape(stringWithFourCharCode(item.id))), bytes,
                       localizedFormat("Doctor_LIST_subchunk_value", item.size).text, false, item.data.range);
}

}  // namespace

void addRIFFInfoRows(ChartEntry& entry, const RIFFInfo& list, MetadataFacts& facts)
{
  const uint32_t listType = list.listType.value;
  entry.addContentItem(localized("Doctor_LIST_type"), ChartEntry::hexStringForIntValue(static_cast<int32_t>(listType)),
                       htmlEscape(stringWithFourCharCode(listType)), false, list.listType.range);
  for (const RIFFInfo::Item& item : list.items)
    addItemRow(entry, item, facts);
  // At most one closing row appears: if sub-chunks were left out, that note wins and pastList is
  // not shown.
  if (list.subChunksLeftOut)
    addRecordsLeftOutRow(entry, 1, true);
  else if (list.pastList)
    entry.addContentItem(localized("Doctor_LIST_pastList"), "", htmlEscape(stringWithFourCharCode(*list.pastList)),
                         false);
}

}  // namespace auscult
