#pragma once

#include "containers/ChunkKind.h"
#include "containers/Wave64GUID.h"

namespace auscult {

// The chunk kinds of Wave64, by the code of their GUID. fmt, data, fact and
// bext hold what their RIFF WAVE namesakes hold.
inline constexpr ChunkKind kWave64ChunkKinds[] = {
    {fourCharCode("fmt "), "fmt", true, ChunkSizeRange::atLeast(16),  // the PCM format fields
     "WAV64Doctor_fmtChunk_title", "WAV64Doctor_fmtChunk_usage", "WAV64Doctor_fmtChunk_description"},
    {fourCharCode("data"), "data", true, ChunkSizeRange::unlimited(),
     "WAV64Doctor_dataChunk_title", "WAV64Doctor_dataChunk_usage", "WAV64Doctor_dataChunk_description"},
    {fourCharCode("fact"), "fact", false, ChunkSizeRange::unlimited(),
     "WAV64Doctor_factChunk_title", "WAV64Doctor_factChunk_usage", "WAV64Doctor_factChunk_description"},
    {fourCharCode("bext"), "bext", true, ChunkSizeRange::atLeast(602),  // the fixed broadcast fields
     "WAV64Doctor_bextChunk_title", "WAV64Doctor_bextChunk_usage", "WAV64Doctor_bextChunk_description"},
    {wave64::kMarkerCode, "marker", true, ChunkSizeRange::unlimited(),
     "WAV64Doctor_markerChunk_title", "WAV64Doctor_markerChunk_usage", "WAV64Doctor_markerChunk_description"},
};

}  // namespace auscult
