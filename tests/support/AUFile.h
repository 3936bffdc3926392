#pragma once

// Sun/NeXT AU files built in code: ".snd", five big-endian 32-bit fields
// (header size, data size, encoding, sample rate, channels), the annotation
// up to the header size, then the sound data.

#include "containers/ContainerHeaders.h"
#include "support/Bytes.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace auscult::test {

// An AU file: by default a 24-byte header of 16-bit stereo PCM at 44100 Hz
// and two silent frames that its data size counts; each setter changes one
// field.
class AUFile {
public:
  using ByteList = std::vector<uint8_t>;

  AUFile& headerSize(uint32_t value) { return set(headerSize_, value); }
  AUFile& dataSize(uint32_t value) { return set(dataSize_, value); }
  AUFile& encoding(uint32_t value) { return set(encoding_, value); }
  AUFile& sampleRate(uint32_t value) { return set(sampleRate_, value); }
  AUFile& channels(uint32_t value) { return set(channels_, value); }
  AUFile& annotation(ByteList value) { return set(annotation_, std::move(value)); }
  // COUNT zero bytes of sound data.
  AUFile& soundBytes(uint64_t count) { return set(sound_, ByteList(count, 0)); }
  AUFile& sound(ByteList value) { return set(sound_, std::move(value)); }

  ByteList bytes() const
  {
    return Bytes()
        .u32be(au::kMagic)    // 0: magic number ".snd"
        .u32be(headerSize_)   // 4: header size H, where the sound data starts
        .u32be(dataSize_)     // 8: data size D
        .u32be(encoding_)     // 12: encoding E
        .u32be(sampleRate_)   // 16: sample rate R
        .u32be(channels_)     // 20: channel count C
        .bytes(annotation_)   // 24: annotation, H − 24 bytes in a sound file
        .bytes(sound_)        // H: sound data
        .data();
  }
  operator ByteList() const { return bytes(); }

private:
  template <typename Field, typename Value>
  AUFile& set(Field& field, Value value)
  {
    field = std::move(value);
    return *this;
  }

  uint32_t headerSize_ = au::kFixedHeaderSize;
  uint32_t dataSize_ = 8;
  uint32_t encoding_ = 3;  // 16-bit linear PCM
  uint32_t sampleRate_ = 44100;
  uint32_t channels_ = 2;
  ByteList annotation_;
  ByteList sound_ = ByteList(8, 0);
};

}  // namespace auscult::test
