#pragma once

// A RIFF WAVE file with two unknown chunks whose IDs read like page markup,
// and the title each chunk's row has in the window list, the text chart and
// the JSON alike: the ID as the file holds it.

#include "support/RIFFFile.h"

#include <cstdint>
#include <string>

namespace auscult::test {

struct MarkupChunk {
  const char* id;
  const char* title;
};

inline constexpr MarkupChunk kMarkupChunks[] = {
    {"&lt;", "&lt; chunk"},  // four characters that an HTML decoder would turn into "<"
    {"<   ", "<    chunk"},  // a real "<", which pages escape
};

inline ByteList waveWithMarkupChunks()
{
  RIFFFile file;
  file.chunk("fmt ", fmtPCM(1, 8000, 16));
  for (const MarkupChunk& chunk : kMarkupChunks)
    file.chunk(chunk.id, {0, 0});
  return file.chunk("data", {0, 0, 0, 0});  // two silent frames
}

}  // namespace auscult::test
