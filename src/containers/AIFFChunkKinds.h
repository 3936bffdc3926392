#pragma once

#include "containers/ChunkKind.h"

namespace auscult {

// The chunk kinds of AIFF and AIFF-C.
inline constexpr ChunkKind kAIFFChunkKinds[] = {
    {fourCharCode("FVER"), "FVER", true, ChunkSizeRange::exactly(4),  // one timestamp
     "AIFFDoctor_FVERChunk_title", "AIFFDoctor_FVERChunk_usage", "AIFFDoctor_FVERChunk_description"},
    // The AIFF fields, then AIFF-C's compression type and a name of up to 255 characters.
    {fourCharCode("COMM"), "COMM", true, ChunkSizeRange::between(18, 278),
     "AIFFDoctor_COMMChunk_title", "AIFFDoctor_COMMChunk_usage", "AIFFDoctor_COMMChunk_description"},
    {fourCharCode("SSND"), "SSND", true, ChunkSizeRange::atLeast(8),  // offset and block size
     "AIFFDoctor_SSNDChunk_title", "AIFFDoctor_SSNDChunk_usage", "AIFFDoctor_SSNDChunk_description"},
    {fourCharCode("INST"), "INST", true, ChunkSizeRange::exactly(20),  // the instrument fields
     "AIFFDoctor_INSTChunk_title", "AIFFDoctor_INSTChunk_usage", "AIFFDoctor_INSTChunk_description"},
    {fourCharCode("MARK"), "MARK", true, ChunkSizeRange::atLeast(2),  // the marker count
     "AIFFDoctor_MARKChunk_title", "AIFFDoctor_MARKChunk_usage", "AIFFDoctor_MARKChunk_description"},
    {fourCharCode("APPL"), "APPL", false, ChunkSizeRange::atLeast(4),  // the signature
     "AIFFDoctor_APPLChunk_title", "AIFFDoctor_APPLChunk_usage", "AIFFDoctor_APPLChunk_description"},
    {fourCharCode("COMT"), "COMT", true, ChunkSizeRange::atLeast(2),  // the comment count
     "AIFFDoctor_COMTChunk_title", "AIFFDoctor_COMTChunk_usage", "AIFFDoctor_COMTChunk_description"},
    {fourCharCode("NAME"), "NAME", true, ChunkSizeRange::unlimited(),
     "AIFFDoctor_NAMEChunk_title", "AIFFDoctor_NAMEChunk_usage", "AIFFDoctor_NAMEChunk_description"},
    {fourCharCode("AUTH"), "AUTH", true, ChunkSizeRange::unlimited(),
     "AIFFDoctor_AUTHChunk_title", "AIFFDoctor_AUTHChunk_usage", "AIFFDoctor_AUTHChunk_description"},
    // The copyright chunk's ID is "(c) "; its keys say COPY.
    {fourCharCode("(c) "), "(c) ", true, ChunkSizeRange::unlimited(),
     "AIFFDoctor_COPYChunk_title", "AIFFDoctor_COPYChunk_usage", "AIFFDoctor_COPYChunk_description"},
    {fourCharCode("ANNO"), "ANNO", false, ChunkSizeRange::unlimited(),
     "AIFFDoctor_ANNOChunk_title", "AIFFDoctor_ANNOChunk_usage", "AIFFDoctor_ANNOChunk_description"},
    {fourCharCode("MIDI"), "MIDI", false, ChunkSizeRange::unlimited(),
     "AIFFDoctor_MIDIChunk_title", "AIFFDoctor_MIDIChunk_usage", "AIFFDoctor_MIDIChunk_description"},
    {fourCharCode("AESD"), "AESD", false, ChunkSizeRange::exactly(24),  // the channel status bytes
     "AIFFDoctor_AESDChunk_title", "AIFFDoctor_AESDChunk_usage", "AIFFDoctor_AESDChunk_description"},
};

}  // namespace auscult
