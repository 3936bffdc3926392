/*
 * Picks a container's constant chunk table, searches it by four-character code and takes the
 * allowed sizes from the row found, each function building on the one before.
 */
#include "containers/ChunkKinds.h"

#include "containers/AIFFChunkKinds.h"
#include "containers/CAFChunkKinds.h"
#include "containers/WAVEChunkKinds.h"
#include "containers/Wave64ChunkKinds.h"

namespace auscult {

std::span<const ChunkKind> chunkKinds(AudioContainer container)
{
  switch (container) {
  case AudioContainer::WAVE:
  case AudioContainer::RIFX: return kWAVEChunkKinds;
  case AudioContainer::Wave64: return kWave64ChunkKinds;
  case AudioContainer::AIFF:
  case AudioContainer::AIFC: return kAIFFChunkKinds;
  case AudioContainer::CAF: return kCAFChunkKinds;
  }
  // A value outside the enum gets an empty table, so lookups give null and sizes stay unlimited.
  return {};
}

const ChunkKind* chunkKindOf(AudioContainer container, const ChunkIdentifier& identifier)
{
  // For Wave64 the identifier's own code is ignored and hasGUID is not checked, so the caller must
  // have filled in the GUID.
  const uint32_t code = container == AudioContainer::Wave64 ? wave64::codeOfGUID(identifier.guid) : identifier.code;
  return findChunkKind(chunkKinds(container), code);
}

ChunkSizeRange chunkSizes(AudioContainer container, const ChunkIdentifier& identifier)
{
  const ChunkKind* kind = chunkKindOf(container, identifier);
  // COMM in AIFF gives 18 to 278 bytes.
  return kind != nullptr ? kind->sizes : ChunkSizeRange::unlimited();
}

}  // namespace auscult
