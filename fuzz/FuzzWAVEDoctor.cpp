// Bytes given only to WAVEDoctor, for depth in its readers; the seeds are
// WAVE files, so most inputs pass its recognition test.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  auscult::fuzz::admit(data, size, "WAVEDoctor");
  return 0;
}
