/*
 * Builds chunk rows and their pages. A row starts with the texts for an unknown kind, and a reader
 * that knows the chunk replaces them through the setters. The code decides the row title: with
 * code 0 it follows the chunk title, otherwise it is made from the code and stays.
 */
#include "chart/ChunkChartEntry.h"

#include "chart/Html.h"
#include "chart/PageTemplate.h"
#include "platform/FourCharCode.h"

#include <fmt/format.h>

namespace auscult {

ChunkChartEntry::ChunkChartEntry()
{
  setLevel(ChartEntryLevelNormal);
  setIndented(true);
  // The code is still 0 here, so this also sets the row title, which entryWithChunkName replaces
  // for a non-zero code.
  setChunkTitle(localized("ChunkChartEntry_unknown_title"));
  setUsage(localized("ChunkChartEntry_unknown_usage"));
  setDescription(localized("ChunkChartEntry_unknown_description"));
}

std::shared_ptr<ChunkChartEntry> ChunkChartEntry::entryWithChunkName(uint32_t code, uint64_t length)
{
  auto entry = std::make_shared<ChunkChartEntry>();
  // Row titles are no page's text, so the code stands in them unescaped.
  if (code != 0)
    entry->setTitle(localizedFormat("ChunkChartEntry_generic_title", stringWithFourCharCode(code)));
  entry->code_ = code;
  entry->length_ = length;
  // Only the low 32 bits are kept: a length of 0x100000010 reads "0000 0010", though length_ holds
  // it whole.
  entry->lengthString_ = hexStringForIntValue(static_cast<int32_t>(static_cast<uint32_t>(length)));
  return entry;
}

void ChunkChartEntry::setChunkTitle(LocalizedText chunkTitle)
{
  chunkTitle_ = std::move(chunkTitle);
  if (code_ == 0)
    setTitle(localizedFormat("ChunkChartEntry_known_title", chunkTitle_.text));
}

std::optional<std::string> ChunkChartEntry::details() const
{
  std::optional<PageTemplate> page = PageTemplate::load("Clinic_chunk");
  if (!page)
    return std::nullopt;
  // The code comes from the file, so it is escaped where it enters the page.
  const std::string code = code_ == 0 ? std::string() : htmlEscape(stringWithFourCharCode(code_)) + " - ";
  page->replace("%code%", code)
      .replace("%title%", chunkTitle_.text)
      .replace("%usage%", usage_.text)
      .replace("%description%", description_.text)
      .replace("%length%", fmt::format("{}", length_))
      .replace("%lengthHex%", lengthString_)
      .replace("%contents%", renderContents())
      .replace("%errors%", renderErrors());
  return page->text();
}

}  // namespace auscult
