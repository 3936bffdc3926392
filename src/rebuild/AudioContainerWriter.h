#pragma once

#include "rebuild/AudioFormat.h"
#include "platform/CopyPlan.h"
#include "platform/QORError.h"

#include <cstdint>
#include <vector>

namespace auscult {

// Lays out a new file of one container as a plan over the source's bytes
// (the repair's stream writes it): its header with sizes that match, then the
// chunks in order, each sized and padded by the
// container's rules (a zero pad byte after odd RIFF and IFF data, 8-byte
// alignment in Wave64, 64-bit sizes in CAF). The format chunk comes from the
// format, and a channel layout from the labels only where the source has
// none; every other byte is copied from the source unchanged, the audio and
// the source's channel layout included.
class AudioContainerWriter {
public:
  struct Input {
    AudioFormat format;
    std::vector<ChannelLabel> labels;
    AudioMetadata metadata;
    uint64_t audioOffset = 0;  // the audio's bytes in the source
    uint64_t audioLength = 0;
  };

  // Lays out the file as a plan; fails when it cannot be written in its
  // container (an AIFF file of 4 GiB or more). A WAVE file past 4 GiB is
  // written as RF64, and an RF64 or BW64 source as the same kind.
  bool prepare(Input input, QORError* error);
  uint64_t fileLength() const { return fileLength_; }
  // The prepared file, byte range by byte range.
  const CopyPlan& plan() const { return plan_; }

private:
  using Piece = CopyPlan::Piece;
  struct Chunk {
    ChunkIdentifier identifier;
    std::vector<Piece> pieces;
    uint64_t dataLength = 0;
  };

  void addChunk(const ChunkIdentifier& identifier, std::vector<Piece> pieces);
  std::vector<uint8_t> formatChunkData() const;
  std::vector<uint8_t> layoutChunkData() const;
  std::vector<uint8_t> fileHeader() const;
  std::vector<uint8_t> chunkHeader(const Chunk& chunk) const;
  uint64_t paddingAfter(const Chunk& chunk) const;
  bool fits(QORError* error) const;
  void makePlan();
  // -- RF64 and BW64 (AudioContainerWriterRF64.cpp).
  bool writesDS64() const;
  void addDS64Chunk();
  void fillDS64Chunk();
  std::vector<uint8_t> rf64FileHeader() const;
  bool defersToDS64(const Chunk& chunk) const;

  Input input_;
  std::vector<Chunk> chunks_;
  uint64_t fileLength_ = 0;
  bool ds64_ = false;  // an RF64 or BW64 file, its ds64 chunk first
  CopyPlan plan_;
};

}  // namespace auscult
