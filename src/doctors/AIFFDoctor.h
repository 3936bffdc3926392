#pragma once

#include "doctors/ChunkDoctor.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {


// The doctor for AIFF and AIFF-C files: a "FORM" chunk of form type "AIFF" or
// "AIFC" holding chunks back to back, every integer big-endian. It checks the
// FORM header against the file length, walks the chunks, and then checks that
// the required chunks are there and that every marker an instrument loop or a
// comment refers to exists.
class AIFFDoctor : public ChunkDoctor {
public:
  // The file starts with the bytes "FORM"; the form type is checked later.
  static bool canDiagnosePatient(QORFileReader& patient);

  std::string name() const override { return "AIFF"; }
  // True when the header is sound, the walk reached the end of the file and
  // the required chunks are present; missing markers do not count.
  bool diagnose() override;

  // The marker IDs the MARK chunk defines, in file order.
  const std::vector<int16_t>& existingMarkers() const { return existingMarkers_; }
  // The non-zero marker IDs the INST loops and COMT comments refer to.
  const std::vector<int16_t>& requestedMarkers() const { return requestedMarkers_; }

protected:
  std::span<const ChunkReader> chunkReaders() const override;

private:
  // -- The walk and its structural findings (AIFFDoctor.cpp).
  bool walkChunks(uint32_t formType);
  bool startsAChunk(uint64_t position);
  bool checkRequiredChunks(uint32_t formType);
  void checkMarkers();
  uint32_t readBigEndianIntAt(uint64_t position);
  void appendIffSizeTooBig(uint32_t formSize);
  void appendIffSizeTooSmall(uint32_t formSize);
  void appendBadFORMType(uint32_t formType);
  void appendBadChunkName(uint32_t code, uint64_t chunkPosition, uint64_t previousPosition);
  void appendLastChunkTooShort(uint64_t chunkPosition, uint64_t endPosition);
  void appendMissingChunk(const char* titleKey, const char* descriptionKey);
  std::shared_ptr<ErrorChartEntry> appendError(const char* titleKey, LocalizedText description, uint32_t level);
  std::shared_ptr<Treatment> extendTreatment(const char* nameKey, const char* descriptionKey, uint32_t prognosis,
                                             uint64_t chunkPosition);

  // -- The chunk readers (AIFFDoctorReaders.cpp). Each is called with the
  // patient at the chunk's first data byte and the chunk's size field.
  std::shared_ptr<ChartEntry> entryForFVERChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForCOMMChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForSSNDChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForINSTChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForMARKChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForAPPLChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForCOMTChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForNAMEChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForAUTHChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForCOPYChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForANNOChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForMIDIChunkWithLength(uint64_t length);
  std::shared_ptr<ChartEntry> entryForAESDChunkWithLength(uint64_t length);

  // What the readers share: the duplicate and length checks, the entry of a
  // chunk kind, and the readers of the text and data chunks.
  std::shared_ptr<ChartEntry> chunkFinding(const ChunkKind& kind, uint64_t length);
  std::shared_ptr<ChartEntry> entryForTextChunk(const ChunkKind& kind, std::string_view itemKey, uint64_t length);
  std::shared_ptr<ChartEntry> entryForDataChunk(const ChunkKind& kind, std::string_view itemKey, uint64_t length);
  void requestMarker(int16_t marker);

  std::vector<int16_t> existingMarkers_;
  std::vector<int16_t> requestedMarkers_;
};

}  // namespace auscult
