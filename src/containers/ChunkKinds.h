#pragma once

#include "containers/AudioContainer.h"
#include "containers/ChunkIdentifier.h"
#include "containers/ChunkKind.h"

#include <span>

namespace auscult {

// The table of CONTAINER's own chunk kinds (AIFF and AIFF-C share one).
std::span<const ChunkKind> chunkKinds(AudioContainer container);

// The kind of the chunk named IDENTIFIER in CONTAINER, or null for a kind the
// container's table does not list. A Wave64 chunk is known by its GUID's code.
const ChunkKind* chunkKindOf(AudioContainer container, const ChunkIdentifier& identifier);

// The sizes that kind allows; any size for a kind without a row.
ChunkSizeRange chunkSizes(AudioContainer container, const ChunkIdentifier& identifier);

}  // namespace auscult
