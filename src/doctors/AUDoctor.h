#pragma once

#include "doctors/Doctor.h"

#include <cstdint>
#include <string>

namespace auscult {

// The doctor for Sun/NeXT AU files: a fixed 24-byte header of big-endian
// 32-bit fields, an optional annotation up to the data offset, then the
// sound data. There are no chunks to walk: the doctor checks the header
// fields in a fixed order and reports the first defect as one error entry,
// or, when the header is sound, one AUHeaderChartEntry with its fields.
class AUDoctor : public Doctor {
public:
  // The file starts with the bytes ".snd"; no other magic number is taken.
  static bool canDiagnosePatient(QORFileReader& patient);

  std::string name() const override { return "AU"; }
  // True when the header is sound and its entry was appended; false when an
  // error entry was appended instead. Appends exactly one entry either way.
  bool diagnose() override;

private:
  // The five fields after the magic number, in host order.
  struct Header {
    uint32_t headerSize = 0;  // H, the offset of the sound data
    uint32_t dataSize = 0;    // D, 0xFFFFFFFF when unspecified
    uint32_t encoding = 0;    // E
    uint32_t sampleRate = 0;  // R, in hertz
    uint32_t channels = 0;    // C
  };

  uint32_t readBigEndianInt();
  Header readHeader();
  bool annotationIsTerminated(const Header& header);

  // Each returns true when it appended an error entry.
  bool reportHeaderSize(const Header& header, uint64_t fileLength);
  bool reportDataSize(const Header& header, uint64_t fileLength);
  bool reportEncoding(const Header& header);
  bool reportChannels(const Header& header);
  bool reportAnnotation(const Header& header);
  void appendHeaderEntry(const Header& header);
};

}  // namespace auscult
