// Bytes given only to CAFDoctor, for depth in its readers; the seeds are
// CAF files, so most inputs pass its recognition test.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  auscult::fuzz::admit(data, size, "CAFDoctor");
  return 0;
}
