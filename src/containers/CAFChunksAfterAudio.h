#pragma once

#include "platform/QORFileReader.h"

#include <cstdint>
#include <optional>
#include <span>

namespace auscult::caf {

// A data chunk of size −1 runs to the end of the file, which only the last
// chunk may do. A writer that added chunks after such a data chunk, and never
// wrote its size, leaves them to be read as sound. The doctor and the rebuild
// tell where the audio ends by this one rule.

// The bytes at the end of a file searched for chunks after the audio.
inline constexpr uint64_t kMostBytesSearchedAfterAudio = uint64_t{1} << 20;

// Where chunks follow audio that starts at AUDIO_START (after the edit count)
// in packets of BYTES_PER_PACKET, or nothing. TAIL holds the file's last
// bytes, from TAIL_START to the end of the file. The answer is the earliest
// position in TAIL, whole packets after AUDIO_START, from which chunks of
// known kinds other than desc and data, each of a size its kind allows,
// follow one another up to the end of the file exactly. Packets of varying
// size (0 bytes per packet) give no audio end to test, and so nothing.
std::optional<uint64_t> chunksAfterAudio(std::span<const uint8_t> tail, uint64_t tailStart, uint64_t audioStart,
                                         uint64_t bytesPerPacket);

// The same, for FILE: its last kMostBytesSearchedAfterAudio bytes, or fewer
// when the audio starts later. FILE's position is left where it was.
std::optional<uint64_t> chunksAfterAudio(QORFileReader& file, uint64_t audioStart, uint64_t bytesPerPacket);

}  // namespace auscult::caf
