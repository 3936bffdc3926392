#pragma once

#include "doctors/WAVEDoctor.h"

#include <string>

namespace auscult {

// The doctor for RIFX files: RIFF WAVE with "RIFX" in place of "RIFF" and
// every number big-endian, the RIFF size, the chunk sizes and the fields of
// the chunks alike. It is the WAVE doctor on the big-endian chunk layout:
// the same walk, checks and readers, which read and patch every number in
// the layout's byte order; its rows keep WAVE's keys.
class RIFXDoctor : public WAVEDoctor {
public:
  // The file starts with the bytes "RIFX".
  static bool canDiagnosePatient(QORFileReader& patient);

  std::string name() const override { return "RIFX"; }

protected:
  const ChunkLayout& chunkLayout() const override { return kRIFXLayout; }
};

}  // namespace auscult
