#pragma once

#include "containers/FileContainer.h"
#include "containers/SampleKind.h"
#include "platform/ByteOrder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace auscult {

// What the audio of a diagnosed file is, as far as its headers tell: filled
// by the doctor while it reads the format and audio chunks, beside the chart.
// Each field is empty where the file does not say (or says it unreadably).
struct AudioFacts {
  std::optional<FileContainer> container;  // empty where no doctor recognised the file
  // The encoding as the file names it: a WAVE format tag (the subformat's for
  // EXTENSIBLE), an AIFF-C compression type ('NONE' for AIFF), an AU
  // encoding number, a CAF format ID.
  std::optional<uint32_t> encoding;
  // What the samples are and the byte order of those wider than a byte, as
  // the container and the encoding (with CAF's flags) tell; empty for an
  // encoding the tables do not know.
  std::optional<SampleKind> sampleKind;
  std::optional<ByteOrder> byteOrder;
  std::optional<uint32_t> channels;
  std::optional<double> sampleRate;
  std::optional<uint32_t> bitsPerSample;
  // Bytes of one frame (one packet for compressed encodings); empty when packets vary.
  std::optional<uint64_t> blockAlignment;
  // The audio's bytes in the file, clamped to the end of the file.
  std::optional<uint64_t> audioOffset;
  std::optional<uint64_t> audioLength;
  std::optional<uint64_t> frames;
  // The most audio a reading of the file supports, where it is more than the
  // headers declare (an AU data size short of the end of the file, say):
  // the trials measure what a copy keeps against it. Empty where the audio
  // above is all there is.
  std::optional<uint64_t> heldAudioOffset = std::nullopt;
  std::optional<uint64_t> heldAudioLength = std::nullopt;
  // The checksum of its audio a file stores: the 16 bytes of a WAVE MD5
  // chunk as they lie in the file, whichever byte order its writer chose.
  std::optional<std::array<uint8_t, 16>> storedAudioMD5 = std::nullopt;

  // The container's name in reports and charts; empty when there is none.
  std::string containerText() const { return container ? textOfFileContainer(*container) : ""; }

  // Seconds of audio, where frames and a non-zero rate are known.
  std::optional<double> duration() const
  {
    if (!frames || !sampleRate || *sampleRate <= 0.0)
      return std::nullopt;
    return static_cast<double>(*frames) / *sampleRate;
  }

  // The frames the audio bytes hold, where a fixed frame size is known.
  void setFramesFromLength()
  {
    if (audioLength && blockAlignment && *blockAlignment != 0 && !frames)
      frames = *audioLength / *blockAlignment;
  }

  bool operator==(const AudioFacts&) const = default;
};

}  // namespace auscult
