/*
 * Builds chart entries for chunk kinds that several formats share. entryForChunkOfKind makes the
 * common entry or a finding in its place; the iXML and ID3 readers call it first and add decoded
 * rows only if it gave a plain chunk entry.
 */
#include "doctors/SharedChunkReaders.h"

#include "containers/SharedChunkKinds.h"
#include "doctors/ChunkDoctor.h"
#include "doctors/MetadataRows.h"
#include "metadata/ID3Tag.h"
#include "metadata/IXML.h"

#include <fmt/format.h>
#include <string_view>
#include <vector>

namespace auscult {

std::shared_ptr<ChartEntry> SharedChunkReaders::entryForiXMLChunk(uint64_t length)
{
  static constexpr const ChunkKind& kIXML = chunkKindWithID(kSharedChunkKinds, "iXML");
  // Taken while the patient stands at the first data byte, before entryForChunkOfKind fetches the
  // chunk's first bytes.
  ChunkFieldReader fields = doctor_.fieldsOf(length);
  auto entry = entryForChunkOfKind(kIXML, length);
  if (entry->kind() != "chunk")
    return entry;
  // An oversized text is not decoded in part: the row gives the limit, and the doctor's metadata
  // stays untouched.
  if (length > IXML::kMostBytesRead) {
    entry->addContentItem(localized("Doctor_iXML_notRead"), "", fmt::format("{}", IXML::kMostBytesRead), false);
    return entry;
  }
  const std::vector<uint8_t> text = fields.upTo(0, IXML::kMostBytesRead);
  const IXML ixml = IXML::decode(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  addIXMLRows(*entry, ixml);
  doctor_.metadata().ixml = ixml.facts;
  doctor_.metadata().ixmlEntry = entry;
  return entry;
}

std::shared_ptr<ChartEntry> SharedChunkReaders::entryForID3Tag(const ChunkKind& kind, uint64_t length)
{
  ChunkFieldReader fields = doctor_.fieldsOf(length);
  auto entry = entryForChunkOfKind(kind, length);
  // Decodes at most kMostBytesRead bytes, but also passes the chunk's full length.
  if (entry->kind() == "chunk")
    addID3TagRows(*entry, ID3Tag::decode(fields.upTo(0, ID3Tag::kMostBytesRead), length));
  return entry;
}

std::shared_ptr<ChartEntry> SharedChunkReaders::entryForChunkOfKind(const ChunkKind& kind, uint64_t length)
{
  // The duplicate test comes first, so a repeat of a once-only kind is reported as such even if
  // its length is wrong too.
  if (kind.onceOnly && doctor_.hasEntryForChunk(kind.code))
    return doctor_.entryForDuplicateChunk(kind.code);
  if (auto error = doctor_.lengthErrorForChunk(kind.name, length, kind.sizes))
    return error;
  auto entry = ChunkChartEntry::entryWithChunkName(kind.code, length);
  entry->setChunkTitle(localized(kind.titleKey));
  entry->setUsage(localized(kind.usageKey));
  entry->setDescription(localized(kind.descriptionKey));
  entry->addGenericDataItem(localized("Doctor_dataItem_title"), doctor_.firstBytesOfChunk(length));
  return entry;
}

}  // namespace auscult
