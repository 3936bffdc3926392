#pragma once

#include "doctors/ChunkDoctor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

// The doctor for AIFF and AIFF-C files: a "FORM" chunk of form type "AIFF" or
// "AIFC" holding chunks back to back, every integer big-endian. It walks the
// chunks of the whole file, checks that the required chunks are there and
// that every marker an instrument loop or a comment refers to exists, and
// judges the FORM size against the file length (its finding leads the
// chart). The audio's facts come from COMM and SSND.
class AIFFDoctor : public ChunkDoctor {
public:
  // The file starts with the bytes "FORM"; the form type is checked later.
  static bool canDiagnosePatient(QORFileReader& patient);

  std::string name() const override { return "AIFF"; }
  // True when the form type is sound, the walk reached the end of the file
  // and the required chunks are present; a FORM size finding and missing
  // markers do not count.
  bool diagnose() override;

  // The marker IDs the MARK chunk defines, in file order.
  const std::vector<int16_t>& existingMarkers() const { return existingMarkers_; }
  // The non-zero marker IDs the INST loops and COMT comments refer to.
  const std::vector<int16_t>& requestedMarkers() const { return requestedMarkers_; }

protected:
  std::span<const ChunkReader> chunkReaders() const override;

private:
  // -- The header, the walk and its structural findings (AIFFDoctor.cpp).
  bool walksAfter(uint32_t formSize) const;
  void checkFormSize(uint32_t formSize, bool padLeftOut);
  bool noteFormSizeLeavingOutPad(uint32_t formSize);
  bool checkFormType(uint32_t formType);
  bool walkChunks(uint32_t formType);
  bool checkRequiredChunks(uint32_t formType);
  bool checkFrameCount();
  bool checkMarkers();
  uint32_t readBigEndianIntAt(uint64_t position);
  std::shared_ptr<ErrorChartEntry> appendIffSizeTooBigFinding(uint32_t formSize);
  std::shared_ptr<ErrorChartEntry> appendIffSizeTooSmallFinding(uint32_t formSize);
  std::shared_ptr<ErrorChartEntry> appendBadFORMTypeFinding(uint32_t formType);
  std::shared_ptr<Treatment> restoreIDTreatment(uint32_t code, uint64_t position) const;
  std::shared_ptr<ErrorChartEntry> appendBadChunkNameFinding(uint32_t code, uint64_t chunkPosition,
                                                             uint64_t previousPosition);
  std::shared_ptr<ErrorChartEntry> appendLastChunkTooShortFinding(uint64_t chunkPosition, uint64_t endPosition);
  std::shared_ptr<ErrorChartEntry> appendMissingChunkFinding(const char* titleKey, const char* descriptionKey);
  std::shared_ptr<ErrorChartEntry> appendMissingMarkerFinding(int16_t marker);
  std::shared_ptr<ErrorChartEntry> appendFinding(const char* titleKey, LocalizedText description, uint32_t level);
  std::shared_ptr<Treatment> extendToEndTreatment(const char* nameKey, const char* descriptionKey, uint32_t prognosis,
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

  // What the readers share: the readers of the text and data chunks, the
  // audio's bytes that SSND gives, and the markers INST and COMT refer to.
  std::shared_ptr<ChartEntry> entryForTextChunk(const ChunkKind& kind, std::string_view itemKey, uint64_t length);
  std::shared_ptr<ChartEntry> entryForDataChunk(const ChunkKind& kind, std::string_view itemKey, uint64_t length);
  void recordSoundBytes(uint64_t length);
  void appendSSNDOffsetFinding(uint64_t start, uint32_t offset, uint64_t length);
  void requestMarker(int16_t marker);

  std::vector<int16_t> existingMarkers_;
  std::vector<int16_t> requestedMarkers_;
  bool soundBytesRecorded_ = false;
  std::optional<uint64_t> commFramesPosition_;  // the first COMM's frame count field  // only the first SSND chunk gives the audio's bytes
  uint64_t lastChunkEnd_ = 0;  // the end of the last chunk's data, without its pad byte
};

}  // namespace auscult
