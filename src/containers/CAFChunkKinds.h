#pragma once

#include "containers/ChunkKind.h"

namespace auscult {

// The chunk kinds of Core Audio Format.
inline constexpr ChunkKind kCAFChunkKinds[] = {
    {fourCharCode("desc"), "desc", true, ChunkSizeRange::exactly(32),  // the audio description
     "CAFDoctor_descChunk_title", "CAFDoctor_descChunk_usage", "CAFDoctor_descChunk_description"},
    {fourCharCode("data"), "data", true, ChunkSizeRange::unlimited(),
     "CAFDoctor_dataChunk_title", "CAFDoctor_dataChunk_usage", "CAFDoctor_dataChunk_description"},
    // Tag, bitmap and description count, then 20 bytes per channel description.
    {fourCharCode("chan"), "chan", true, ChunkSizeRange::atLeast(12),
     "CAFDoctor_chanChunk_title", "CAFDoctor_chanChunk_usage", "CAFDoctor_chanChunk_description"},
    {fourCharCode("free"), "free", false, ChunkSizeRange::unlimited(),
     "CAFDoctor_freeChunk_title", "CAFDoctor_freeChunk_usage", "CAFDoctor_freeChunk_description"},
    {fourCharCode("kuki"), "kuki", true, ChunkSizeRange::unlimited(),
     "CAFDoctor_kukiChunk_title", "CAFDoctor_kukiChunk_usage", "CAFDoctor_kukiChunk_description"},
    {fourCharCode("inst"), "inst", false, ChunkSizeRange::exactly(28),  // the instrument fields
     "CAFDoctor_instChunk_title", "CAFDoctor_instChunk_usage", "CAFDoctor_instChunk_description"},
    {fourCharCode("edct"), "edct", false, ChunkSizeRange::atLeast(4),  // the entry count
     "CAFDoctor_edctChunk_title", "CAFDoctor_edctChunk_usage", "CAFDoctor_edctChunk_description"},
    {fourCharCode("pakt"), "pakt", true, ChunkSizeRange::atLeast(24),  // the packet table header
     "CAFDoctor_paktChunk_title", "CAFDoctor_paktChunk_usage", "CAFDoctor_paktChunk_description"},
    {fourCharCode("uuid"), "uuid", false, ChunkSizeRange::atLeast(16),  // the UUID
     "CAFDoctor_uuidChunk_title", "CAFDoctor_uuidChunk_usage", "CAFDoctor_uuidChunk_description"},
    {fourCharCode("peak"), "peak", true, ChunkSizeRange::atLeast(4),  // the edit count
     "CAFDoctor_peakChunk_title", "CAFDoctor_peakChunk_usage", "CAFDoctor_peakChunk_description"},
    {fourCharCode("ovvw"), "ovvw", false, ChunkSizeRange::atLeast(8),  // edit count and frames per sample
     "CAFDoctor_ovvwChunk_title", "CAFDoctor_ovvwChunk_usage", "CAFDoctor_ovvwChunk_description"},
    {fourCharCode("midi"), "midi", true, ChunkSizeRange::unlimited(),
     "CAFDoctor_midiChunk_title", "CAFDoctor_midiChunk_usage", "CAFDoctor_midiChunk_description"},
    {fourCharCode("umid"), "umid", true, ChunkSizeRange::exactly(64),  // one UMID
     "CAFDoctor_umidChunk_title", "CAFDoctor_umidChunk_usage", "CAFDoctor_umidChunk_description"},
    {fourCharCode("ldsc"), "ldsc", true, ChunkSizeRange::unlimited(),
     "CAFDoctor_ldscChunk_title", "CAFDoctor_ldscChunk_usage", "CAFDoctor_ldscChunk_description"},
    {fourCharCode("mark"), "mark", false, ChunkSizeRange::atLeast(8),  // time type and marker count
     "CAFDoctor_markChunk_title", "CAFDoctor_markChunk_usage", "CAFDoctor_markChunk_description"},
    {fourCharCode("regn"), "regn", false, ChunkSizeRange::atLeast(8),  // time type and region count
     "CAFDoctor_regnChunk_title", "CAFDoctor_regnChunk_usage", "CAFDoctor_regnChunk_description"},
    {fourCharCode("info"), "info", false, ChunkSizeRange::atLeast(4),  // the entry count
     "CAFDoctor_infoChunk_title", "CAFDoctor_infoChunk_usage", "CAFDoctor_infoChunk_description"},
    {fourCharCode("strg"), "strg", false, ChunkSizeRange::atLeast(4),  // the string count
     "CAFDoctor_strgChunk_title", "CAFDoctor_strgChunk_usage", "CAFDoctor_strgChunk_description"},
};

}  // namespace auscult
