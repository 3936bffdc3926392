#pragma once

// A RIFF WAVE file with two unknown chunks whose IDs read like page markup,
// and the title each chunk's row has in the window list, the text chart and
// the JSON alike: the ID as the file holds it.

#include "support/ContainerBytes.h"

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
  Bytes file;
  file.text("RIFF").u32le(0).text("WAVE");  // form size set below
  file.bytes(makeChunk(Container::WAVE, "fmt ",
                       Bytes()
                           .u16le(1)      // format tag: PCM
                           .u16le(1)      // channels
                           .u32le(8000)   // sample rate
                           .u32le(16000)  // bytes per second
                           .u16le(2)      // block alignment
                           .u16le(16)     // bits per sample
                           .data()));
  for (const MarkupChunk& chunk : kMarkupChunks)
    file.bytes(makeChunk(Container::WAVE, chunk.id, {0, 0}));
  file.bytes(makeChunk(Container::WAVE, "data", {0, 0, 0, 0}));  // two silent frames
  ByteList bytes = file.data();
  fixFormSize(bytes, Container::WAVE);
  return bytes;
}

}  // namespace auscult::test
