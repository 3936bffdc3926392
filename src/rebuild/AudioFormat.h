#pragma once

#include "containers/AudioContainer.h"
#include "containers/ChunkIdentifier.h"
#include "containers/ContainerHeaders.h"
#include "containers/Encodings.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace auscult {

// How a file stores its audio: the container, the encoding and the data of
// the format chunk ("fmt ", "COMM" or "desc") as the container stores it, so
// that a rebuilt file describes its audio with the same bytes.
struct AudioFormat {
  AudioContainer container = AudioContainer::WAVE;
  // WAVE and Wave64: the format tag (for WAVE_FORMAT_EXTENSIBLE the
  // sub-format's tag); AIFF: 'NONE'; AIFF-C: the compression type; CAF: the
  // format ID.
  uint32_t encoding = 0;
  // The format chunk's data, no longer than its kind allows.
  std::vector<uint8_t> description;
  // Bytes of one packet, the unit the audio is cut to (a frame for PCM, a
  // block for ADPCM); 0 when packets vary in size or the unit is unknown.
  uint64_t bytesPerPacket = 0;
  // Frames in one packet; 0 when unknown.
  uint64_t framesPerPacket = 0;
  // WAVE: the ID the file starts with, "RIFF", "RF64" or "BW64". An RF64 or
  // BW64 file is rebuilt as the same kind, a RIFF one past 4 GiB as RF64.
  uint32_t waveID = riff::kMagic;

  bool operator==(const AudioFormat&) const = default;
};

// What the format chunk says of the audio, decoded from a format's
// description. A description too short for a field leaves it 0.
struct AudioFormatProperties {
  double sampleRate = 0.0;
  uint32_t numberOfChannels = 0;
  uint32_t bitDepth = 0;
  bool floatingPoint = false;
  // What the samples are, and the byte order of those wider than a byte.
  SampleKind sampleKind = SampleKind::other;
  ByteOrder byteOrder = ByteOrder::little;
};
AudioFormatProperties propertiesOfFormat(const AudioFormat& format);

// One channel label. WAVE's channel mask gives one speakerPosition label per
// bit set; a channel layout (CAF "chan", AIFF "CHAN") gives its layoutTag and
// layoutBitmap labels, then one channelDescription label per description.
struct ChannelLabel {
  enum class Kind : uint8_t { speakerPosition, layoutTag, layoutBitmap, channelDescription };
  Kind kind = Kind::channelDescription;
  uint32_t value = 0;  // the speaker bit, the layout tag, the bitmap or the channel label
  uint32_t flags = 0;  // channelDescription: the description's flags
  // channelDescription: the three coordinates, 32-bit floats kept as their
  // bits so that they come back unchanged, NaNs included.
  std::array<uint32_t, 3> coordinates{};

  bool operator==(const ChannelLabel&) const = default;
};

// One chunk of a file in file order. Its data are kept by reference to their
// bytes in the source file, so that a large chunk is never loaded whole.
struct MetadataItem {
  // chunk: carried as it is. labels: the channel layout the labels were read
  // from, carried as it is too. format, audio: places where the writer puts
  // the chunk it makes from the format and the audio.
  enum class Role : uint8_t { chunk, format, labels, audio };
  Role role = Role::chunk;
  ChunkIdentifier identifier;
  // chunk, labels: the data. audio: the bytes of the chunk before its sound data
  // (AIFF's SSND offset and block size, CAF's edit count).
  uint64_t sourceOffset = 0;
  uint64_t sourceLength = 0;
  // Zero bytes that follow them, making up a chunk shorter than its kind needs.
  uint64_t zeroFill = 0;

  bool operator==(const MetadataItem&) const = default;
};

// The chunks of a file, keyed so that the keys sort in file order.
using AudioMetadata = std::map<std::string, MetadataItem>;
std::string metadataKey(size_t index, const ChunkIdentifier& identifier);

}  // namespace auscult
