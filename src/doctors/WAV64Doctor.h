#pragma once

#include "doctors/ChunkDoctor.h"
#include "doctors/RIFFChunkReaders.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

// The doctor for Sony Wave64 files: a RIFF-like container whose chunks are
// named by 16-byte GUIDs, whose sizes are unsigned 64-bit little-endian
// numbers that count the chunk's own 24-byte header, and whose chunks start
// on multiples of 8 bytes. It checks the three header fields, walks the
// chunks and hands each to the reader its GUID names: the readers of "fmt ",
// "data", "fact" and "bext" it shares with RIFF WAVE (RIFFChunkReaders) under
// its own keys, its marker reader, or the readers every chunk doctor shares.
class WAV64Doctor : public ChunkDoctor {
public:
  WAV64Doctor();

  // The 12 bytes that follow the first four of a GUID.
  using GUIDTail = std::array<uint8_t, 12>;

  // The file starts with the bytes "riff" (lower case).
  static bool canDiagnosePatient(QORFileReader& patient);

  std::string name() const override { return "Wave64"; }
  // True when the header's GUIDs are sound, the walk ended without an entry
  // of level Error (a file size finding does not count) and the file has a
  // data chunk.
  bool diagnose() override;

  // The entry of one chunk: the reader for CODE when TAIL completes its GUID,
  // otherwise the generic entry with code 0.
  std::shared_ptr<ChartEntry> entryForChunk(uint32_t code, const GUIDTail& tail, uint64_t length);

  // -- The readers, each called with the patient at the chunk's first data byte.
  std::shared_ptr<ChartEntry> entryForfmt_ChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryFordataChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForfactChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForbextChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForMarkerChunkWithLength(uint64_t length);

  // A repeated chunk becomes a junk chunk: its GUID is overwritten with the
  // Wave64 junk GUID, which every reader skips.
  std::shared_ptr<ErrorChartEntry> entryForDuplicateChunk(uint32_t code) override;

  using ChunkDoctor::entryForChunk;

protected:
  // Wave64 chunks have no four-character code: their rows are titled by kind.
  uint32_t entryCodeFor(uint32_t) const override { return 0; }

  // The 8-byte size field 16 bytes into the chunk, counting the header.
  std::shared_ptr<DataTreatment> lengthFieldPatch(uint64_t dataPosition, uint64_t dataLength) const override;
  // Chunks are followed by up to 7 alignment bytes, never by a pad byte.
  const ChunkLayout& chunkLayout() const override { return kWave64Layout; }

private:
  struct GUIDReader;
  static std::span<const GUIDReader> guidReaders();

  // -- The walk. Each check returns true when the diagnosis may go on.
  bool checkHeader();
  bool walkChunks();
  bool checkDataChunk();
  // Appends a header finding (level Error) with its one treatment, named by
  // TREATMENT_NAME_KEY, which writes DATA at POSITION, and returns the finding.
  std::shared_ptr<ErrorChartEntry> appendHeaderFinding(std::string_view titleKey, LocalizedText description,
                                                       std::string_view treatmentNameKey,
                                                       std::string_view treatmentKey, uint32_t prognosis,
                                                       uint64_t position, std::vector<uint8_t> data);
  // Whether the chart holds a chunk row (not an error in its place) titled by TITLE_KEY.
  bool hasEntryWithChunkTitle(std::string_view titleKey) const;

  // The readers of the kinds RIFF WAVE shares, with this doctor's kinds and keys.
  RIFFChunkReaders riffReaders_;
};

}  // namespace auscult
