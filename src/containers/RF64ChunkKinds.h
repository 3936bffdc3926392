#pragma once

#include "containers/ChunkKind.h"

namespace auscult {

// The chunk kind RF64 and BW64 add to those of RIFF WAVE. Its sizes are
// judged by the doctor: a ds64 too short has no repair a length fix would make.
//   ID      name   once  sizes
inline constexpr ChunkKind kRF64ChunkKinds[] = {
    {fourCharCode("ds64"), "ds64", true, ChunkSizeRange::unlimited(),
     "RF64Doctor_ds64Chunk_title", "RF64Doctor_ds64Chunk_usage", "RF64Doctor_ds64Chunk_description"},
};

}  // namespace auscult
