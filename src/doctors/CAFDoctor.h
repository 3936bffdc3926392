#pragma once

#include "containers/FormatChunks.h"
#include "containers/ChunkKind.h"
#include "doctors/ChunkDoctor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

// The doctor for Core Audio Format files: the 8-byte file header "caff",
// version and flags, then chunks of a 4-byte ID, an 8-byte size and the data,
// with no pad byte, every number big-endian. The audio description chunk
// must come first; the walk hands each chunk to its reader, and afterwards
// checks for the chunks the description makes necessary.
class CAFDoctor : public ChunkDoctor {
public:
  // The file starts with the bytes "caff".
  static bool canDiagnosePatient(QORFileReader& patient);

  std::string name() const override { return "CAF"; }
  // True when the walk reached the end of the file and the chunks the audio
  // description needs are there.
  bool diagnose() override;

  // A second chunk of a kind that may occur once: level Warning, and a
  // treatment that writes "free" over its ID, so that it reads as free space.
  std::shared_ptr<ErrorChartEntry> entryForDuplicateChunk(uint32_t code) override;
  // CAF's length finding: no pad byte is looked for, every finding ends the
  // walk, and a chunk past the end of the file gets its 8-byte size set to
  // what the file holds. The shared readers ask it too.
  std::shared_ptr<ErrorChartEntry> lengthFindingForChunk(std::string_view name, uint64_t length,
                                                         ChunkSizeRange range) override;
  // The chunk's row, with the full 64-bit size as its length text.
  std::shared_ptr<ChunkChartEntry> chunkEntry(const ChunkKind& kind, uint64_t length) override;

  // The audio description the desc chunk gave; all zero until it is read.
  const CAFAudioDescription& desc() const { return desc_; }

protected:
  std::span<const ChunkReader> chunkReaders() const override;
  std::shared_ptr<DataTreatment> lengthFieldPatch(uint64_t dataPosition, uint64_t dataLength) const override;
  const ChunkLayout& chunkLayout() const override { return kCAFLayout; }

private:
  // The keys of the nine items of a marker record, in mark or in regn.
  struct MarkerKeys {
    std::string_view type;
    std::string_view position;
    std::string_view id;
    std::string_view hours;
    std::string_view minutes;
    std::string_view seconds;
    std::string_view frames;
    std::string_view offset;
    std::string_view channel;
  };
  // A label key made into the text of one numbered record.
  using Label = std::function<LocalizedText(std::string_view key)>;

  // -- The walk (CAFDoctor.cpp)
  bool checkDescIsFirst();
  bool walkChunks();
  // The entry of the chunk whose data the patient stands at: its reader's,
  // or the unknown-chunk finding.
  std::shared_ptr<ChartEntry> entryForCAFChunk(uint32_t code, uint64_t size);
  bool checkRequiredChunks();
  // A finding of level Error, which ends the diagnosis.
  std::shared_ptr<ErrorChartEntry> appendErrorFinding(std::string_view titleKey, LocalizedText description);
  void setFramesFact();

  // -- The readers of fixed fields and raw data (CAFDoctorReaders.cpp)
  std::shared_ptr<ChartEntry> entryFordescChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryFordataChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForchanChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForfreeChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForinstChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForkukiChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForedctChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForpaktChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForuuidChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForpeakChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForovvwChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryFormidiChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForumidChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForldscChunkWithLength(uint64_t length);
  // The reader of the kinds whose data is shown undecoded: the chunk's first
  // bytes under ITEM_KEY.
  std::shared_ptr<ChartEntry> entryForRawChunk(const ChunkKind& kind, uint64_t length, std::string_view itemKey);
  void setDescriptionFacts();
  // The audio of the data chunk at START holding HELD bytes in the file.
  void setAudioRangeFacts(uint64_t start, uint64_t held);
  uint64_t heldToTheEnd(uint64_t start, uint64_t remaining);
  // The finding of chunks at POSITION after audio whose size, -1, says it
  // runs to the end of the file.
  std::shared_ptr<ErrorChartEntry> chunksAfterAudioFinding(uint64_t position);

  // -- The readers of counted records and strings (CAFDoctorRecordReaders.cpp).
  // None reads past the chunk's end: a count that claims more than the chunk
  // holds is flagged and its list ends there.
  std::shared_ptr<ChartEntry> entryFormarkChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForregnChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForinfoChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForstrgChunkWithLength(uint64_t length);
  // The rows of the 28-byte marker record at offset AT.
  static void addMarkerItems(ChartEntry& entry, ChunkFieldReader& fields, uint64_t at, const MarkerKeys& keys,
                             const Label& label);

  CAFAudioDescription desc_;
  // The packet table's count of valid frames, when it gave one.
  std::optional<uint64_t> paktValidFrames_;
  // Where chunks follow the audio of a data chunk of size -1: the walk goes on there.
  std::optional<uint64_t> chunksAfterAudio_;
};

}  // namespace auscult
