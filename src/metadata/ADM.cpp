/*
 * Reads the object-audio metadata of a WAVE file in three forms: a binary table of track entries,
 * an XML document, and that XML compressed. The table decoder takes its fields from a chunk reader
 * and collects the used entries. The XML decoder parses the text, then walks the tree with a
 * visitor that writes counts and UIDs straight into the result. The compressed form first finds
 * where its stream starts, inflates it under a size limit, and hands the text to the XML decoder.
 */
#include "metadata/ADM.h"

#include "metadata/ChunkRecordCap.h"

#include <cstring>
#include <iterator>
#include <pugixml.hpp>
#include <zlib.h>

namespace auscult {
namespace {

std::string textField(const std::vector<uint8_t>& bytes, size_t at, size_t size)
{
  std::string text;
  for (size_t i = at; i < at + size && i < bytes.size() && bytes[i] != 0; ++i)
    text += static_cast<char>(bytes[i]);
  return text;
}

std::string_view localName(const char* name)
{
  const std::string_view full(name);
  const size_t colon = full.rfind(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

// Every element, whatever its namespace prefix.
struct ElementCounter : pugi::xml_tree_walker {
  explicit ElementCounter(ADMDocument& document) : document_(document) {}

  bool for_each(pugi::xml_node& node) override
  {
    if (node.type() != pugi::node_element)
      return true;
    const std::string_view name = localName(node.name());
    for (size_t i = 0; i < std::size(ADMDocument::kCountedElements); ++i) {
      if (name == ADMDocument::kCountedElements[i])
        ++document_.counts[i];
    }
    if (name == "audioTrackUID") {
      // An element without the attribute has already been counted above but adds no UID. Repeated
      // UIDs collapse in the set, so its size can be smaller than the count.
      if (const char* uid = node.attribute("UID").as_string(nullptr))
        document_.trackUIDs.insert(uid);
    }
    return true;
  }

private:
  ADMDocument& document_;
};

}  // namespace

Chna Chna::decode(ChunkFieldReader& fields)
{
  Chna chna;
  chna.trackCount = fields.u16Field(0);
  chna.uidCount = fields.u16Field(2);
  const uint64_t held = fields.bytesFrom(4) / kEntrySize;
  chna.uidCountPastChunk = chna.uidCount.value > held;

  const uint64_t read = std::min<uint64_t>(chna.uidCount.value, held);
  std::set<uint16_t> indexes;
  uint64_t used = 0;
  for (uint64_t i = 0; i < read; ++i) {
    BytesField bytes = fields.bytesField(4 + i * kEntrySize, kEntrySize);
    if (bytes.value.size() != kEntrySize)
      break;
    const std::vector<uint8_t>& entry = bytes.value;
    ChnaTrack track{static_cast<uint16_t>(entry[0] | entry[1] << 8), textField(entry, 2, 12)};
    if (track.trackIndex == 0)
      continue;
    indexes.insert(track.trackIndex);
    // The cap limits only the detailed entries. Tracks and indexes are kept for each used entry,
    // so 1500 used ones give 1000 entries, 500 left out and 1500 tracks.
    if (used++ < kMostRecordsShown)
      chna.entries.push_back({i + 1, bytes, track, textField(entry, 14, 14), textField(entry, 28, 11)});
    chna.tracks.push_back(std::move(track));
  }
  chna.entriesLeftOut = used > kMostRecordsShown ? used - kMostRecordsShown : 0;
  chna.distinctTrackIndexes = indexes.size();
  return chna;
}

ADMDocument ADMDocument::decode(std::string_view xml)
{
  ADMDocument summary;
  xml = withoutTrailingNULs(xml);
  pugi::xml_document document;
  const pugi::xml_parse_result result =
      document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
  ElementCounter counter(summary);
  // Walked before the result is checked: pugixml keeps the nodes it built before a syntax error,
  // so a malformed document still gets counts for the part that parsed.
  document.traverse(counter);
  if (!result)
    summary.malformed = XMLSyntaxError{placeOfOffset(xml, static_cast<uint64_t>(std::max<ptrdiff_t>(result.offset, 0))),
                                 result.description()};
  return summary;
}

std::optional<std::string> inflated(const uint8_t* data, size_t size, uint64_t limit, bool* tooLarge)
{
  if (tooLarge)
    *tooLarge = false;
  z_stream stream;
  std::memset(&stream, 0, sizeof stream);
  if (inflateInit2(&stream, 15 + 32) != Z_OK)  // zlib or gzip header, told apart by zlib
    return std::nullopt;
  std::string out;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(std::min<size_t>(size, 0xFFFFFFFFu));
  char buffer[65536];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END)
      break;
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (out.size() > limit) {
      if (tooLarge)
        *tooLarge = true;
      // A status other than Z_STREAM_END makes the function return nothing, but only after
      // inflateEnd has released zlib's state.
      status = Z_BUF_ERROR;
      break;
    }
    // Input used up with room left in the buffer means zlib has nothing more to give. A full
    // buffer may leave output pending, so the loop then calls inflate again.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
      break;  // the chunk ended before the stream did
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END)
    return std::nullopt;
  return out;
}

CompressedADM CompressedADM::decode(const std::vector<uint8_t>& bytes)
{
  CompressedADM compressed;
  // zlib streams start 0x78, gzip streams 0x1F 0x8B.
  const auto startsStream = [&bytes](size_t at) {
    return bytes.size() > at + 1 && (bytes[at] == 0x78 || (bytes[at] == 0x1F && bytes[at + 1] == 0x8B));
  };
  // Bytes 01 00 78 9C give offset 2 and version 1; 78 9C at the very front gives offset 0 and no
  // version.
  const size_t at = startsStream(0) ? 0 : 2;
  if (at == 2 && bytes.size() >= 2)
    compressed.version = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  std::optional<std::string> xml;
  if (bytes.size() > at)
    xml = inflated(bytes.data() + at, bytes.size() - at, ADMDocument::kMostXMLBytes, &compressed.tooLarge);
  if (!xml)
    return compressed;
  compressed.inflatedSize = xml->size();
  compressed.document = ADMDocument::decode(*xml);
  return compressed;
}

}  // namespace auscult
