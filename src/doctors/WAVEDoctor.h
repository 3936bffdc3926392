#pragma once

#include "doctors/ChunkDoctor.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace auscult {

// The doctor for RIFF WAVE files: "RIFF", a 32-bit size, "WAVE", then chunks
// of a 4-byte ID, a 4-byte size and the data, padded to an even length; every
// integer little-endian. It checks the RIFF header against the file, walks the
// chunks, hands each to its reader and finally asks for a "fmt " and a "data"
// chunk. The readers of "fmt ", "data", "fact" and "bext" serve Wave64 too,
// through the two hooks below.
class WAVEDoctor : public ChunkDoctor {
public:
  // The file starts with the bytes "RIFF".
  static bool canDiagnosePatient(QORFileReader& patient);

  std::string name() const override { return "WAVE"; }
  // True when the walk reached the end of the file and both required chunks
  // were found.
  bool diagnose() override;

  // -- The readers, each called with the patient at the chunk's first data byte.
  std::shared_ptr<ChartEntry> entryForfmt_ChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryFordataChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForfactChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForbextChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForwavlChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForinstChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForcue_ChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForLISTChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForsmplChunkWithLength(uint64_t length);

protected:
  // The prefix of every key the WAVE readers use; Wave64 reads the same chunks with its own keys.
  virtual std::string_view keyPrefix() const { return "WAVEDoctor_"; }
  // The table of the chunk kinds this doctor reads; Wave64 has its own.
  virtual std::span<const ChunkKind> chunkKinds() const;
  // The kind of the chunk CODE that the WAVE and Wave64 readers share.
  const ChunkKind& kindOf(uint32_t code) const;

  std::span<const ChunkReader> chunkReaders() const override;
  bool lengthFieldIsLittleEndian() const override { return true; }

private:
  // The key NAME with this doctor's prefix, e.g. key("fmtChunk_title").
  std::string key(std::string_view name) const { return std::string(keyPrefix()).append(name); }

  // -- The walk (WAVEDoctor.cpp). Each step returns false when it appended
  // the finding that ends the diagnosis.
  bool checkHeader();
  bool walkChunks();
  bool checkRequiredChunks();
  void reportIFFSizeTooBig(uint32_t riffSize, uint64_t fileLength);
  void reportIFFSizeTooSmall(uint32_t riffSize, uint64_t fileLength);
  void reportBadRIFFType(uint32_t formType);
  void reportBadChunkName(uint32_t code, uint64_t position, uint64_t previousPosition);
  void reportMissingChunk(std::string_view titleKey, std::string_view descriptionKey);

  // -- Reader helpers (WAVEDoctorChunkReaders.cpp).
  // The entry of a chunk CODE of LENGTH bytes, with its kind's three texts.
  std::shared_ptr<ChunkChartEntry> chunkEntry(uint32_t code, uint64_t length, LocalizedText title,
                                              LocalizedText usage, LocalizedText description) const;
  // The entry of a chunk whose rows are one preview of its first bytes.
  std::shared_ptr<ChartEntry> previewEntry(uint32_t code, uint64_t length, LocalizedText title, LocalizedText usage,
                                           LocalizedText description, LocalizedText previewName);
};

}  // namespace auscult
