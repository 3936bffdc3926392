#pragma once

#include "doctors/CAFAudioDescription.h"
#include "containers/ChunkKind.h"
#include "doctors/ChunkDoctor.h"

#include <cstdint>
#include <functional>
#include <memory>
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
  // what the file holds. The shared readers get the same through the hooks
  // below.
  std::shared_ptr<ErrorChartEntry> lengthErrorForCAFChunk(std::string_view name, uint64_t length,
                                                          ChunkSizeRange range);

  // The audio description the desc chunk gave; all zero until it is read.
  const CAFAudioDescription& desc() const { return desc_; }

protected:
  std::span<const ChunkReader> chunkReaders() const override;
  std::shared_ptr<DataTreatment> lengthFieldPatch(uint64_t dataPosition, uint64_t dataLength) const override;
  bool chunksHavePadByte() const override { return false; }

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
  bool walkChunks();
  bool isPaddingToTheEnd(uint64_t position);
  // The entry of the chunk whose data the patient stands at: its reader's,
  // or unknownChunk.
  std::shared_ptr<ChartEntry> entryForCAFChunk(uint32_t code, uint64_t size);
  bool requiredChunksArePresent();
  void appendError(std::string_view titleKey, LocalizedText description);

  // -- The skeleton every reader shares (CAFDoctorReaders.cpp)
  // The duplicate or length finding that replaces the chunk's entry, if any.
  std::shared_ptr<ErrorChartEntry> chunkError(const ChunkKind& kind, uint64_t length);
  // The chunk's entry with its texts and the full 64-bit size as its length text.
  std::shared_ptr<ChunkChartEntry> chunkEntry(const ChunkKind& kind, uint64_t length);
  // The entry of a chunk shown as its first bytes under ITEM_KEY.
  std::shared_ptr<ChartEntry> entryWithFirstBytes(const ChunkKind& kind, uint64_t length, std::string_view itemKey);
  // COUNT bytes from the patient's position; zeros where they cannot be read.
  std::vector<uint8_t> fixedFields(uint64_t count);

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

  // -- The readers of counted records and strings (CAFDoctorRecordReaders.cpp).
  // None reads past the chunk's end: a count that claims more than the chunk
  // holds is flagged and its list ends there.
  std::shared_ptr<ChartEntry> entryFormarkChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForregnChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForinfoChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForstrgChunkWithLength(uint64_t length);
  static void addMarkerItems(ChartEntry& entry, std::span<const uint8_t> record, const MarkerKeys& keys,
                             const Label& label);

  CAFAudioDescription desc_;
};

}  // namespace auscult
