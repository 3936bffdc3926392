#pragma once

#include "containers/ChunkKind.h"

namespace auscult {

// The chunk kinds of RIFF WAVE.
//   ID      name   once  sizes
inline constexpr ChunkKind kWAVEChunkKinds[] = {
    {fourCharCode("fmt "), "fmt", true, ChunkSizeRange::atLeast(16),  // the PCM format fields
     "WAVEDoctor_fmtChunk_title", "WAVEDoctor_fmtChunk_usage", "WAVEDoctor_fmtChunk_description"},
    {fourCharCode("data"), "data", true, ChunkSizeRange::unlimited(),
     "WAVEDoctor_dataChunk_title", "WAVEDoctor_dataChunk_usage", "WAVEDoctor_dataChunk_description"},
    {fourCharCode("fact"), "fact", false, ChunkSizeRange::unlimited(),
     "WAVEDoctor_factChunk_title", "WAVEDoctor_factChunk_usage", "WAVEDoctor_factChunk_description"},
    {fourCharCode("bext"), "bext", true, ChunkSizeRange::atLeast(602),  // the fixed broadcast fields
     "WAVEDoctor_bextChunk_title", "WAVEDoctor_bextChunk_usage", "WAVEDoctor_bextChunk_description"},
    {fourCharCode("wavl"), "wavl", false, ChunkSizeRange::unlimited(),
     "WAVEDoctor_wavlChunk_title", "WAVEDoctor_wavlChunk_usage", "WAVEDoctor_wavlChunk_description"},
    {fourCharCode("LIST"), "LIST", false, ChunkSizeRange::atLeast(4),  // the list type
     "WAVEDoctor_LISTChunk_title", "WAVEDoctor_LISTChunk_usage", "WAVEDoctor_LISTChunk_description"},
    {fourCharCode("inst"), "inst", true, ChunkSizeRange::exactly(7),  // seven one-byte fields
     "WAVEDoctor_instChunk_title", "WAVEDoctor_instChunk_usage", "WAVEDoctor_instChunk_description"},
    {fourCharCode("cue "), "cue ", true, ChunkSizeRange::atLeast(4),  // the cue-point count
     "WAVEDoctor_cueChunk_title", "WAVEDoctor_cueChunk_usage", "WAVEDoctor_cueChunk_description"},
    {fourCharCode("smpl"), "smpl", true, ChunkSizeRange::atLeast(36),  // nine 32-bit fields
     "WAVEDoctor_smplChunk_title", "WAVEDoctor_smplChunk_usage", "WAVEDoctor_smplChunk_description"},
    {fourCharCode("chna"), "chna", true, ChunkSizeRange::atLeast(4),  // the track and UID counts
     "WAVEDoctor_chnaChunk_title", "WAVEDoctor_chnaChunk_usage", "WAVEDoctor_chnaChunk_description"},
    {fourCharCode("axml"), "axml", true, ChunkSizeRange::unlimited(),
     "WAVEDoctor_axmlChunk_title", "WAVEDoctor_axmlChunk_usage", "WAVEDoctor_axmlChunk_description"},
    {fourCharCode("bxml"), "bxml", true, ChunkSizeRange::unlimited(),
     "WAVEDoctor_bxmlChunk_title", "WAVEDoctor_bxmlChunk_usage", "WAVEDoctor_bxmlChunk_description"},
    {fourCharCode("MD5 "), "MD5 ", true, ChunkSizeRange::exactly(16),  // one MD5 digest
     "WAVEDoctor_MD5Chunk_title", "WAVEDoctor_MD5Chunk_usage", "WAVEDoctor_MD5Chunk_description"},
};

}  // namespace auscult
