#pragma once

#include "platform/ByteOrder.h"
#include "platform/QORFileReader.h"
#include "salvage/RawAudioGuess.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace auscult {

// A chunk found after the audio of a file whose header is gone, in a chain
// of chunks that runs to the end of the file.
struct ChunkAfterAudio {
  uint32_t code = 0;
  uint64_t offset = 0;      // of its header
  uint64_t dataLength = 0;  // as its size field says
  uint64_t length = 0;      // header, data and pad byte, as far as the file holds them
  ByteOrder byteOrder = ByteOrder::little;
};

// What is left of a recording whose header was zeroed or overwritten: where
// its bytes start to look like audio, the chunks after the audio, how those
// bytes read, and a sample rate where the file still tells it. Finding out
// reads at most kMostBytesRead of the file, however long it is.
struct LostHeader {
  static constexpr uint64_t kMostBytesRead = 1 << 20;
  static constexpr uint64_t kZeroFillSearched = 512 * 1024;
  static constexpr uint64_t kTailSearched = 256 * 1024;
  // After the zero fill, for a surviving format chunk or audio chunk header.
  static constexpr uint64_t kHeadSearched = 64 * 1024;
  // The least confidence of the likeliest reading that makes bytes audio:
  // text, code, programs, noise and compressed data stay below 0.07; quiet
  // or low-fidelity recordings (8-bit, 8 kHz, near silence) score from 0.12.
  static constexpr double kAudioLikeConfidence = 0.15;
  // Fewer bytes than this tell nothing about what they are.
  static constexpr uint64_t kFewestAudioBytes = 1024;

  // The first byte after the zero fill at the file's start, or after a
  // surviving audio chunk header, or after what survived of the other chunks.
  uint64_t audioStart = 0;
  uint64_t audioEnd = 0;    // where the chunks after the audio start, else the file's end
  std::vector<ChunkAfterAudio> chunksAfter;
  std::vector<RawReading> readings;  // the likeliest first
  std::optional<double> sampleRate;  // from a surviving fmt chunk or the bext coding history
  std::string sampleRateSource;      // "fmt" or "bext", with the rate

  // The file's remains, when its bytes look like audio; nothing for text,
  // noise, compressed data, a constant, silence or a file of another kind.
  static std::optional<LostHeader> examine(QORFileReader& file);
  // The same, however little the bytes look like audio (for a guess the
  // person asked for).
  static LostHeader examineAnyway(QORFileReader& file);
};

}  // namespace auscult
