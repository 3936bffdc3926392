#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace auscult {

// An ID3v2 tag held in a chunk ("id3 " or "ID3 " in WAVE, "ID3 " in AIFF),
// read by TagLib's ID3v2 parser. The header is ten bytes:
//
//   offset  size  field
//        0     3  "ID3"
//        3     2  major version (2 to 4), revision
//        5     1  flags
//        6     4  size of the tag after the header, four 7-bit bytes
//
// then the frames: text frames (T...), URLs (W...), comments and lyrics read
// as text, the others by their size.
struct ID3Tag {
  // The most of a chunk read as a tag: pictures make tags of megabytes.
  static constexpr uint64_t kMostBytesRead = 16 * 1024 * 1024;
  static constexpr uint64_t kHeaderSize = 10;
  static constexpr uint64_t kVersionOffset = 3;
  static constexpr uint64_t kFlagsOffset = 5;
  static constexpr uint64_t kSizeOffset = 6;

  struct Frame {
    std::string id;
    bool isText = false;
    std::string text;  // UTF-8, for text frames
    uint32_t size = 0;  // the frame's data size
  };

  // The chunk holds no byte.
  bool empty = false;
  // The header is no ID3v2 header: nothing more is read.
  bool headerUnsound = false;
  // The chunk's first bytes, up to the header's size and more.
  std::vector<uint8_t> headerBytes;
  uint32_t majorVersion = 0;
  uint32_t revision = 0;
  bool unsynchronisation = false;
  bool extendedHeader = false;
  bool experimental = false;
  bool footer = false;
  // The header and tag size the header declares, against the chunk's.
  uint64_t declaredSize = 0;
  uint64_t chunkLength = 0;
  bool pastChunk = false;
  // A header TagLib takes for no tag, or frames it could not read where the
  // tag holds more than padding.
  bool framesUnreadable = false;
  // The frames read, at most kMostRecordsShown, and how many the tag holds.
  std::vector<Frame> frames;
  uint64_t frameCount = 0;

  // BYTES are the chunk's first bytes, CHUNK_LENGTH its whole length.
  static ID3Tag decode(const std::vector<uint8_t>& bytes, uint64_t chunkLength);
};

}  // namespace auscult
