#pragma once

#include "doctors/ChunkDoctor.h"
#include "doctors/RIFFChunkReaders.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

// The doctor for RIFF WAVE files: "RIFF", a 32-bit size, "WAVE", then chunks
// of a 4-byte ID, a 4-byte size and the data, padded to an even length; every
// integer little-endian (big-endian in RIFX, whose doctor is this one on the
// RIFX layout: every number is read and patched in the layout's byte order). It walks the chunks of the whole file, hands each to
// its reader, judges the RIFF size against the file (its finding leads the
// chart) and finally asks for a "fmt " and a "data" chunk. The readers of
// "fmt ", "data", "fact" and "bext" are the ones Wave64 shares
// (RIFFChunkReaders).
class WAVEDoctor : public ChunkDoctor {
public:
  WAVEDoctor();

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
  std::shared_ptr<ChartEntry> entryForchnaChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForaxmlChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForbxmlChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForMD5_ChunkWithLength(uint64_t length);
  // A RIFF file has no use for a ds64 chunk: a chunk like any unknown one.
  // RF64 and BW64 read it.
  virtual std::shared_ptr<ChartEntry> entryFords64ChunkWithLength(uint64_t length);

protected:
  std::span<const ChunkReader> chunkReaders() const override;
  bool lengthFieldIsLittleEndian() const override { return chunkLayout().byteOrder == ByteOrder::little; }
  const ChunkLayout& chunkLayout() const override { return kRIFFLayout; }
  std::shared_ptr<DataTreatment> lengthFieldPatch(uint64_t dataPosition, uint64_t dataLength) const override;

  // -- The steps RF64 and BW64 share, on their own header.
  bool checkFormType();
  bool walkChunks();
  bool checkRequiredChunks();
  void completeFacts() { riffReaders_.completeFacts(); }
  // The data length the walk takes for the chunk at POSITION with CODE and
  // SIZE_FIELD: the field itself in RIFF; RF64 overrides some from its ds64.
  virtual uint64_t walkedChunkLength(uint32_t code, uint32_t sizeField, uint64_t position);

private:
  // -- The walk (WAVEDoctor.cpp). Each check returns true when the diagnosis
  // may go on; each append…Finding appends its finding and returns it.
  // How the RIFF size S stands to a file of L bytes.
  enum class RIFFSizeFit {
    fits,             // S = L − 8
    tooBig,
    pastByOne,        // S = L − 7, L odd: it may count the last chunk's missing pad byte
    tooSmall,
    shortOfLastByte,  // S = L − 9, the last byte zero: it may leave out the last chunk's pad byte
    pastReach,        // L − 8 ≥ 2^32: no 32-bit S can say it
  };
  RIFFSizeFit riffSizeFit();
  bool walksAfter(RIFFSizeFit fit) const;
  void checkRIFFSize(RIFFSizeFit fit, bool walked, bool padLeftOut);
  bool lastByteIsZero();
  bool noteSizeLeavingOutPad();
  std::shared_ptr<ErrorChartEntry> appendIFFSizeTooBigFinding(uint32_t riffSize, uint64_t fileLength);
  std::shared_ptr<ErrorChartEntry> appendIFFSizeTooSmallFinding(uint32_t riffSize, uint64_t fileLength);
  std::shared_ptr<ErrorChartEntry> appendBadRIFFTypeFinding(uint32_t formType);
  std::shared_ptr<ErrorChartEntry> appendBadChunkNameFinding(uint32_t code, uint64_t position,
                                                             uint64_t previousPosition);
  std::shared_ptr<ErrorChartEntry> appendMissingChunkFinding(std::string_view titleKey,
                                                             std::string_view descriptionKey);

  // -- A file past 4 GiB (WAVEDoctorOversized.cpp).
  uint64_t oversizedDataLength(uint32_t sizeField, uint64_t position);
  std::shared_ptr<ErrorChartEntry> appendPastReachFinding();
  std::shared_ptr<Treatment> promotionTreatment();
  std::optional<std::vector<uint8_t>> ds64InPlaceOfJUNK(uint32_t junkSize);
  std::optional<std::vector<uint8_t>> ds64AheadOfFormat(uint32_t formatSize);
  std::vector<uint8_t> ds64Payload(uint64_t length);
  // The 32-bit number at POSITION in the layout's byte order; 0 where it
  // cannot be read.
  uint32_t sizeFieldAt(uint64_t position) const;
  // SIZE as a 32-bit size field in the layout's byte order.
  std::vector<uint8_t> sizeFieldBytes(uint64_t size) const;

  // -- Reader helpers (WAVEDoctorChunkReaders.cpp).
  // The entry of a chunk of KIND whose one row is a preview of its first
  // bytes, named by PREVIEW_KEY.
  std::shared_ptr<ChartEntry> previewEntry(const ChunkKind& kind, uint64_t length, std::string_view previewKey);

  // The readers of the kinds Wave64 shares, with this doctor's kinds and keys.
  RIFFChunkReaders riffReaders_;
  // The RIFF size S as the header gives it.
  uint32_t riffSize_ = 0;
  // Where the data of the last chunk walked ends, its pad byte left out.
  uint64_t lastChunkEnd_ = 0;
  // The first data chunk of a file past 4 GiB: where it is, its 32-bit size
  // and the length the walk found for it.
  struct OversizedData {
    uint64_t position = 0;
    uint32_t sizeField = 0;
    uint64_t length = 0;
  };
  std::optional<OversizedData> oversizedData_;
};

}  // namespace auscult
