// Arbitrary bytes through the whole doctor table, as the clinic admits a file.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  auscult::fuzz::admit(data, size);
  return 0;
}
