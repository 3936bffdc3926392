/*
 * Turns the bytes of an ID3v2 chunk into a plain record of header facts and frames. Decoding
 * returns early for an empty chunk and for a header that fails the check made here, so TagLib
 * parses just what passed both. TagLib expects a file, so the bytes go through a memory stream and
 * a minimal File subclass that live until the frames have been copied out.
 */
#include "metadata/ID3Tag.h"

#include "metadata/ChunkRecordCap.h"

#include <algorithm>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/tbytevector.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfile.h>

namespace auscult {
namespace {

// TagLib reads a tag out of a file: this one is the chunk's bytes in memory.
class ChunkBytesFile : public TagLib::File {
public:
  // The stream stays the caller's: TagLib::File doesn't delete it, so it must outlive this object.
  explicit ChunkBytesFile(TagLib::IOStream* stream) : TagLib::File(stream) {}
  TagLib::Tag* tag() const override { return nullptr; }
  TagLib::AudioProperties* audioProperties() const override { return nullptr; }
  bool save() override { return false; }
};

// "ID3", a major version of 2 to 4, a revision, flags, and a size of four
// 7-bit bytes.
bool headerIsSound(const std::vector<uint8_t>& bytes)
{
  // The size test comes first and covers the indexes up to 9 read below.
  if (bytes.size() < ID3Tag::kHeaderSize || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3')
    return false;
  if (bytes[3] < 2 || bytes[3] > 4 || bytes[4] == 0xFF)
    return false;
  // A size byte carries 7 bits, so a set top bit rules the header out.
  for (size_t i = 6; i < 10; ++i) {
    if (bytes[i] & 0x80)
      return false;
  }
  return true;
}

bool isTextFrame(const TagLib::ByteVector& id)
{
  return (id.size() == 4 && id[0] == 'T') || id == "COMM" || id == "USLT" || (id.size() == 4 && id[0] == 'W');
}

}  // namespace

ID3Tag ID3Tag::decode(const std::vector<uint8_t>& bytes, uint64_t chunkLength)
{
  ID3Tag tag;
  tag.chunkLength = chunkLength;
  if (chunkLength == 0) {
    tag.empty = true;
    return tag;
  }
  // The smaller of the two lengths keeps the end iterator inside a chunk shorter than 16 bytes.
  tag.headerBytes.assign(bytes.begin(), bytes.begin() + static_cast<long>(std::min<size_t>(bytes.size(), 16)));
  if (!headerIsSound(bytes)) {
    tag.headerUnsound = true;
    return tag;
  }
  TagLib::ByteVector data(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned int>(bytes.size()));
  TagLib::ByteVectorStream stream(data);
  ChunkBytesFile file(&stream);
  const TagLib::ID3v2::Tag parsed(&file, 0);
  const TagLib::ID3v2::Header& header = *parsed.header();

  tag.majorVersion = header.majorVersion();
  tag.revision = header.revisionNumber();
  tag.unsynchronisation = header.unsynchronisation();
  tag.extendedHeader = header.extendedHeader();
  tag.experimental = header.experimentalIndicator();
  tag.footer = header.footerPresent();
  // Size bytes 00 00 02 01 mean 2 * 128 + 1 = 257; with the ten header bytes and no footer this is
  // 267.
  tag.declaredSize = header.completeTagSize();
  // Held against the chunk's whole length, as BYTES may be just its beginning.
  tag.pastChunk = tag.declaredSize > chunkLength;

  const TagLib::ID3v2::FrameList& frames = parsed.frameList();
  // Padding is zero bytes, so a nonzero byte right after the header means there was something to
  // read. A tag running past its chunk is left to pastChunk.
  tag.framesUnreadable = header.tagSize() == 0 || (frames.isEmpty() && !tag.pastChunk && header.tagSize() > 0 &&
                                                   bytes.size() > kHeaderSize && bytes[kHeaderSize] != 0);
  // Taken before the loop, so it also counts frames beyond the cap.
  tag.frameCount = frames.size();
  for (const TagLib::ID3v2::Frame* frame : frames) {
    if (tag.frames.size() == kMostRecordsShown)
      break;
    const TagLib::ByteVector id = frame->frameID();
    Frame read{std::string(id.data(), id.size()), isTextFrame(id), {}, frame->size()};
    if (read.isText)
      read.text = frame->toString().to8Bit(true);
    tag.frames.push_back(std::move(read));
  }
  return tag;
}

}  // namespace auscult
