// Bytes given only to WAV64Doctor, for depth in its readers; the seeds are
// WAV64 files, so most inputs pass its recognition test.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  auscult::fuzz::admit(data, size, "WAV64Doctor");
  return 0;
}
