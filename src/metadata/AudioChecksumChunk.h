#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace auscult {

// The MD5 chunk of a WAVE file: the MD5 digest of the data chunk's payload,
// 16 bytes, stored by archive tools so that a later change to the audio
// shows. Writers disagree on its byte order: one stores the 128-bit digest
// as a little-endian number (the digest's bytes reversed on disk), another
// stores the digest's bytes as they come. Only the audio tells which.
struct AudioChecksumChunk {
  static constexpr uint64_t kLength = 16;

  std::array<uint8_t, 16> bytes{};  // as they lie in the file

  // The first kLength bytes of DATA, or nothing when it holds fewer.
  static std::optional<AudioChecksumChunk> decode(std::span<const uint8_t> data);
  // The chunk's data for DIGEST, in the little-endian order the archive tools write.
  static std::array<uint8_t, 16> bytesFor(const std::array<uint8_t, 16>& digest);

  // The digest the chunk holds, read as a little-endian number and as
  // bytes in order; 32 lower-case hex digits each.
  std::string asLittleEndianNumber() const;
  std::string inByteOrder() const;
};

}  // namespace auscult
