#pragma once

#include "metadata/ChunkFieldReader.h"
#include "metadata/IXML.h"
#include "metadata/MetadataField.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

// One entry of a chna chunk.
struct ChnaTrack {
  uint16_t trackIndex = 0;
  std::string uid;
};

// The chna chunk of broadcast WAVE for object-based audio (ADM): a track
// count and a UID count (16-bit each), then 40-byte entries: track index
// (16-bit, from 1), track UID (12 characters), track format reference (14),
// pack format reference (11), a pad byte. Writers reserve room for more
// entries than they fill: an entry of track index 0 is unused.
struct Chna {
  static constexpr uint64_t kEntrySize = 40;

  // A used entry as the chunk holds it: its number among all entries (from
  // 1), its bytes and their fields.
  struct Entry {
    uint64_t number = 0;
    BytesField bytes;
    ChnaTrack track;
    std::string trackFormat;
    std::string packFormat;
  };

  MetadataField<uint16_t> trackCount;
  MetadataField<uint16_t> uidCount;
  // The UID count claims more entries than the chunk holds.
  bool uidCountPastChunk = false;
  // The used entries read, at most kMostRecordsShown of them, and how many
  // more were left out.
  std::vector<Entry> entries;
  uint64_t entriesLeftOut = 0;
  // Every used entry's track, and how many distinct track indexes they name.
  std::vector<ChnaTrack> tracks;
  uint64_t distinctTrackIndexes = 0;

  // The used entries disagree with the counts.
  bool countsDisagree() const { return tracks.size() != uidCount.value || distinctTrackIndexes != trackCount.value; }

  static Chna decode(ChunkFieldReader& fields);
};

// An ADM document (the axml chunk, or bxml's inflated): counts of its
// programmes, contents, objects, pack formats and track UIDs (whatever the
// elements' namespace prefix), the UIDs for the chna check, and where
// malformed XML breaks.
struct ADMDocument {
  // The most XML read or inflated and parsed: a parsed document takes
  // several times its size, and diagnosis stays within its memory. A larger
  // document is not summarised (and not a finding).
  static constexpr uint64_t kMostXMLBytes = 4 * 1024 * 1024;

  // The elements counted, in the order the counts are held.
  static constexpr std::string_view kCountedElements[] = {"audioProgramme", "audioContent", "audioObject",
                                                          "audioPackFormat", "audioTrackUID"};

  uint64_t counts[std::size(kCountedElements)] = {};
  std::set<std::string> trackUIDs;
  std::optional<XMLSyntaxError> malformed;

  static ADMDocument decode(std::string_view xml);
};

// The bxml chunk: the ADM document compressed with zlib (or gzip), after a
// 2-byte version where the stream does not start at once.
struct CompressedADM {
  std::optional<uint16_t> version;  // little-endian, at offset 0
  // The document inflates to more than ADMDocument::kMostXMLBytes: it is
  // not summarised.
  bool tooLarge = false;
  // The size it inflates to and its summary; none when the stream is damaged.
  std::optional<uint64_t> inflatedSize;
  ADMDocument document;

  static CompressedADM decode(const std::vector<uint8_t>& bytes);
};

// The bytes a zlib or gzip stream inflates to; nothing when the stream is
// damaged or inflates to more than LIMIT bytes (then TOO_LARGE is set).
std::optional<std::string> inflated(const uint8_t* data, size_t size, uint64_t limit, bool* tooLarge = nullptr);

}  // namespace auscult
