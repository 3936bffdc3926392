#pragma once

#include <cstdint>

namespace auscult {

// The kind of file a doctor diagnosed, as the audio facts carry it.
enum class FileContainer : uint8_t { WAVE, RIFX, RF64, BW64, Wave64, AIFF, AIFFC, CAF, AU, AULittleEndian };

// The name reports and charts give the container: the doctor's. AIFF-C is
// read by the AIFF doctor and little-endian AU by the AU doctor, so they
// share those names.
constexpr const char* textOfFileContainer(FileContainer container)
{
  switch (container) {
  case FileContainer::WAVE: return "WAVE";
  case FileContainer::RIFX: return "RIFX";
  case FileContainer::RF64: return "RF64";
  case FileContainer::BW64: return "BW64";
  case FileContainer::Wave64: return "Wave64";
  case FileContainer::AIFF:
  case FileContainer::AIFFC: return "AIFF";
  case FileContainer::CAF: return "CAF";
  case FileContainer::AU:
  case FileContainer::AULittleEndian: return "AU";
  }
  return "";
}

}  // namespace auscult
