#pragma once

// Small files for tests that check folders of them: one clean of each common
// container, one repairable, and the writing of a file at a nested path.
#include "support/AIFFFile.h"
#include "support/AUFile.h"
#include "support/RIFFFile.h"

#include <filesystem>
#include <fstream>

namespace auscult::test {

// Bytes that are neither silence nor a repeated frame, so a misplaced copy shows.
inline ByteList patternedAudio(size_t bytes)
{
  ByteList audio(bytes);
  for (size_t i = 0; i < bytes; ++i)
    audio[i] = static_cast<uint8_t>(i * 7);
  return audio;
}

// 16-bit stereo at 44100 Hz, 100 frames: diagnosed clean.
inline ByteList cleanWave()
{
  return RIFFFile().chunk("fmt ", fmtPCM(2, 44100, 16)).chunk("data", patternedAudio(400));
}

// 16-bit mono, 100 frames: diagnosed clean.
inline ByteList cleanAIFF()
{
  return AIFFFile().chunk("COMM", commFields(1, 100, 16)).chunk("SSND", ssndFields(patternedAudio(200)));
}

// 16-bit mono AU whose data size is one frame short: repairable.
inline ByteList repairableAU(uint32_t sampleRate = 8000)
{
  return AUFile().dataSize(398).sampleRate(sampleRate).channels(1).sound(patternedAudio(400));
}

// Writes BYTES to FILE, making its folders first.
inline void writeFile(const std::filesystem::path& file, const ByteList& bytes)
{
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace auscult::test
