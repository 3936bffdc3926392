#pragma once

#include "containers/ChunkKind.h"

namespace auscult {

// The ID of four blanks, which a repaired duplicate chunk carries.
inline constexpr uint32_t kFourBlanks = 0x20202020;

// The chunk kinds that RIFF WAVE, Wave64, AIFF and CAF files share.
inline constexpr ChunkKind kSharedChunkKinds[] = {
    {fourCharCode("iXML"), "iXML", true, ChunkSizeRange::unlimited(),
     "Doctor_iXMLChunk_title", "Doctor_iXMLChunk_usage", "Doctor_iXMLChunk_description"},
    {fourCharCode("QOAn"), "QOAn", true, ChunkSizeRange::unlimited(),
     "Doctor_QOAnChunk_title", "Doctor_QOAnChunk_usage", "Doctor_QOAnChunk_description"},
    {fourCharCode("anal"), "anal", true, ChunkSizeRange::unlimited(),
     "Doctor_analChunk_title", "Doctor_analChunk_usage", "Doctor_analChunk_description"},
    {fourCharCode("QOmd"), "QOmd", true, ChunkSizeRange::unlimited(),
     "Doctor_QOmdChunk_title", "Doctor_QOmdChunk_usage", "Doctor_QOmdChunk_description"},
    {kFourBlanks, "&nbsp;&nbsp;&nbsp;&nbsp;", false, ChunkSizeRange::unlimited(),
     "Doctor_unusedChunk_title", "Doctor_unusedChunk_usage", "Doctor_unusedChunk_description"},
    {fourCharCode("JUNK"), "JUNK", false, ChunkSizeRange::unlimited(),
     "Doctor_junkChunk_title", "Doctor_junkChunk_usage", "Doctor_junkChunk_description"},
    {fourCharCode("id3 "), "id3 ", false, ChunkSizeRange::unlimited(),
     "Doctor_ID3Chunk_title", "Doctor_ID3Chunk_usage", "Doctor_ID3Chunk_description"},
    {fourCharCode("ID3 "), "ID3 ", false, ChunkSizeRange::unlimited(),
     "Doctor_ID3Chunk_title", "Doctor_ID3Chunk_usage", "Doctor_ID3Chunk_description"},
};

}  // namespace auscult
