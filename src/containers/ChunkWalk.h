#pragma once

#include "containers/ChunkIdentifier.h"
#include "containers/ChunkLayout.h"
#include "containers/DS64.h"
#include "platform/QORFileReader.h"

#include <cstdint>
#include <optional>

namespace auscult {

// Where the walk took a chunk's data length from.
enum class ChunkSizeSource : uint8_t {
  field,          // the chunk's own size field
  ds64,           // the data size of an RF64 or BW64 file's ds64 chunk
  ds64Table,      // an entry of the ds64's table, for a field of 0xFFFFFFFF
  pastReach,      // the data of a RIFF file past 4 GiB: the field's low bits plus what it lost
  toTheEnd,       // nothing tells: the rest of the file (a size never written, a CAF size of -1)
  beforeChunksAfterAudio,  // audio whose size was never written, up to the chunks appended after it
};

// One chunk as the walk meets it. A header cut short by the end of the file
// reads as zeros where its fields are missing.
struct WalkedChunk {
  ChunkIdentifier identifier;  // the ID; in Wave64 its GUID, and as code the GUID's first four bytes
  uint64_t position = 0;       // the header's first byte
  uint64_t dataOffset = 0;     // the first data byte; 2^64 - 1 where that lies past any file
  uint64_t sizeField = 0;      // the size field as it stands (Wave64: the header counted)
  uint64_t length = 0;         // the data length the walk takes
  ChunkSizeSource source = ChunkSizeSource::field;
  uint64_t available = 0;      // how many of those bytes the file holds

  bool hasValidID() const { return isChunkIDValid(identifier.code); }
};

// The rules where the walk's callers differ. Each keeps the one it always had.
struct ChunkWalkPolicy {
  // Whether the first chunk is read like any other, wherever a byte of it
  // stands, or always (a header past the end reads as zeros).
  enum class FirstChunk : uint8_t { likeTheRest, whereAByteIs, always };
  FirstChunk firstChunk = FirstChunk::likeTheRest;
  // A chunk header and nothing after it at the end of the file: a chunk when
  // its ID is valid, always, or never.
  enum class BareHeader : uint8_t { withValidID, always, never };
  BareHeader bareHeaderAtEnd = BareHeader::withValidID;
  // Fewer bytes than a header at the end: no chunk, or a chunk whose header
  // was cut short unless they are all zero (padding a writer added).
  bool readsCutHeaderUnlessZeros = false;
  // The size rules of the lenient reader: the ds64's sizes, the data of a
  // RIFF file past 4 GiB, audio whose size was never written, a CAF data
  // chunk of size -1 followed by chunks, and the missing pad byte.
  bool appliesSizeRules = false;
  // "Leads on": whether an odd last chunk whose pad byte was left out
  // reaches the end of the file.
  bool lastPadMayBeMissing = false;
  // The bytes from the place of a missing pad byte to the end of the file
  // that the test for it needs: the next chunk's header, or one byte more.
  uint64_t bytesAfterMissingPad = 8;
};

// The one walk over a file's chunks, on the layout of its container: from
// the first chunk (or START) it reads each header, applies the size rules and
// steps to the next chunk past the data and its padding, until the rest of
// the file holds no chunk. A caller that learns better where a chunk ends
// (a finding about its size) says so with useLength() or goOnAt().
class ChunkWalk {
public:
  ChunkWalk(QORFileReader& file, const ChunkLayout& layout, ChunkWalkPolicy policy = {});
  ChunkWalk(QORFileReader& file, const ChunkLayout& layout, ChunkWalkPolicy policy, uint64_t start);

  // The chunk at the walk's position, or nothing where the walk ends.
  std::optional<WalkedChunk> next();
  // Where the next chunk is looked for.
  uint64_t position() const { return position_; }
  // The chunk just met is taken to hold LENGTH bytes of data: the walk goes
  // on past them and their padding.
  void useLength(uint64_t length);
  // The walk goes on at POSITION.
  void goOnAt(uint64_t position) { position_ = position; }
  // Whether the walk stopped short of the end of the file, on bytes that hold no chunk.
  bool endedOnStrayBytes() const { return position_ < file_.length(); }

  // The chunk at POSITION with LENGTH bytes of data "leads on": its data and
  // padding end the file, or a chunk header with a valid ID follows them.
  bool leadsOn(uint64_t position, uint64_t length) const;
  // Whether the pad byte of odd data ending at PAD_POSITION was left out: the
  // next chunk's ID stands right there, and none a byte later.
  bool padByteIsMissingAt(uint64_t padPosition) const;
  // The four-character code at POSITION; 0 where it cannot be read.
  uint32_t codeAt(uint64_t position) const;
  // The ds64 of an RF64 or BW64 file at offset 12, as the size rules read it.
  const std::optional<rf64::DS64>& ds64() const { return ds64_; }

private:
  bool chunkStartsAt(uint64_t position) const;
  WalkedChunk readHeader(uint64_t position) const;
  void applySizeRules(WalkedChunk& chunk);
  uint64_t riffLength(uint32_t code, uint64_t field, uint64_t position, ChunkSizeSource& source);
  bool sizeNeverWritten(const WalkedChunk& chunk) const;
  std::optional<uint64_t> chunksAfterCAFAudio(const WalkedChunk& chunk);
  uint64_t positionAfter(const WalkedChunk& chunk) const;
  void readDS64();

  QORFileReader& file_;
  const ChunkLayout& layout_;
  ChunkWalkPolicy policy_;
  uint64_t position_;
  bool first_ = true;
  std::optional<WalkedChunk> last_;
  // The size rules' state: the ds64 and the table entries not yet taken,
  // whether the data chunk was sized, the first desc chunk's packet size.
  std::optional<rf64::DS64> ds64_;
  std::vector<rf64::DS64Entry> tableLeft_;
  bool dataSized_ = false;
  bool audioMet_ = false;
  std::optional<uint64_t> cafBytesPerPacket_;
};

}  // namespace auscult
