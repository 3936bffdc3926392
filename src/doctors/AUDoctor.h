#pragma once

#include "doctors/Doctor.h"
#include "platform/ByteOrder.h"

#include <cstdint>
#include <string>

namespace auscult {

// The doctor for Sun/NeXT AU files: a fixed 24-byte header of big-endian
// 32-bit fields, an optional annotation up to the data offset, then the
// sound data. There are no chunks to walk: the doctor checks the header
// fields in a fixed order and reports the first defect as one error entry,
// or, when the header is sound, one AUHeaderChartEntry with its fields, the
// finding of a data size that ends inside a frame, and its notes.
class AUDoctor : public Doctor {
public:
  // The file starts with the bytes ".snd", or "dns." for an AU file written
  // little-endian.
  static bool canDiagnosePatient(QORFileReader& patient);

  std::string name() const override { return "AU"; }
  // True when the header is sound and its entry was appended; false when an
  // error entry was appended instead.
  bool diagnose() override;

private:
  // The five fields after the magic number, in host order. A field the file
  // cannot give counts as 0.
  struct Header {
    uint32_t headerSize = 0;  // H, the offset of the sound data
    uint32_t dataSize = 0;    // D, 0xFFFFFFFF when unspecified
    uint32_t encoding = 0;    // E
    uint32_t sampleRate = 0;  // R, in hertz
    uint32_t channels = 0;    // C
    uint64_t readEnd = 4;     // the offset up to which the fields were read, after the magic number

    // Whether the field at POSITION was read rather than taken as 0.
    bool wasRead(uint64_t position) const { return position + 4 <= readEnd; }
  };

  Header readHeader();
  // The big-endian field at the patient's position, which is POSITION.
  uint32_t readNextField(Header& header, uint64_t position);
  bool annotationIsTerminated(const Header& header);
  void setFacts(const Header& header, uint64_t fileLength);

  // Each is true when the diagnosis may go on; otherwise it appended the
  // finding that ends it.
  bool checkHeaderSize(const Header& header, uint64_t fileLength);
  bool checkDataSize(const Header& header, uint64_t fileLength);
  void appendFatalFindings(const Header& header);
  void setHeldAudio(const Header& header, uint64_t fileLength);
  bool checkEncoding(const Header& header);
  bool checkChannels(const Header& header);
  void appendHeaderEntry(const Header& header);
  void appendPartialFrameFinding(const Header& header);
  void appendPartialFrameNote(const Header& header, uint64_t fileLength);
  // The notes on a sound header: an offset that is no multiple of 8, an
  // annotation without its zero byte, a low sample rate.
  void appendHeaderNotes(const Header& header);
  void addResetOffsetTreatment(const Header& header, uint64_t fileLength, ErrorChartEntry& finding);
  // The bytes of one frame: channels times the bytes of a sample; 1 where
  // the encoding has no fixed sample size or there are no channels, so that
  // every byte counts as a whole frame.
  uint64_t frameSize() const;
  // BYTES rounded down to whole frames.
  uint64_t wholeFrames(uint64_t bytes) const;
  // Whether the declared data size ends inside a frame; an unspecified one never does.
  bool holdsPartialFrame(const Header& header) const;
  // VALUE as a header field in the file's byte order.
  std::vector<uint8_t> fieldBytes(uint32_t value) const;

  ByteOrder byteOrder_ = ByteOrder::big;
};

}  // namespace auscult
