// The one walk over a file's chunks: where each chunk starts, the length it
// takes and why, and the rules its callers set apart, on small files built
// in code.
#include "containers/ChunkWalk.h"
#include "containers/FormatChunks.h"
#include "platform/FourCharCode.h"
#include "support/Bytes.h"
#include "support/CAFFile.h"
#include "support/RIFFFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace auscult {
namespace {

using test::Bytes;
using test::ByteList;
using test::riffChunk;
using test::riffChunkWithSize;

// One chunk as a case expects it: ID (bytes outside printable ASCII as \xNN),
// position, data length, where the length came from.
struct Walked {
  // Compared with the text stringWithFourCharCode gives, so an unprintable code has to be spelled
  // with its escapes, as in "ata\\x04".
  std::string id;
  // Offset of the chunk's header, not of its data: a 16-byte fmt at 12 puts the next RIFF chunk at
  // 12 + 8 + 16 = 36.
  uint64_t position;
  uint64_t length;
  // Defaulted so that a row names a source only where the length did not come from the chunk's own
  // size field.
  ChunkSizeSource source = ChunkSizeSource::field;

  // Compares the source too, so a right length reached by the wrong rule still fails.
  bool operator==(const Walked&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Walked; without it a failed comparison would not print readable chunks.
void PrintTo(const Walked& chunk, std::ostream* out)
{
  *out << chunk.id << " at " << chunk.position << ", " << chunk.length << " bytes, source "
       << static_cast<int>(chunk.source);
}

ChunkWalkPolicy lenient()
{
  ChunkWalkPolicy policy;
  // The cases that take a length from the ds64, from the end of the file or from chunks after the
  // audio all need this.
  policy.appliesSizeRules = true;
  policy.lastPadMayBeMissing = true;
  policy.bytesAfterMissingPad = 9;
  return policy;
}

struct Case {
  const char* what;
  ByteList file;
  // Held by reference, so the layout has to outlive the case.
  const ChunkLayout& layout;
  ChunkWalkPolicy policy;
  std::vector<Walked> chunks;
  // Left out of a row when the walk is expected to end without stray bytes.
  bool endsOnStrayBytes = false;
};

std::vector<Walked> walk(const Case& c, bool& strayBytes)
{
  const std::unique_ptr<QORFileReader> file = QORFileReader::fromBytes(c.file);
  ChunkWalk walk(*file, c.layout, c.policy);
  std::vector<Walked> chunks;
  while (const std::optional<WalkedChunk> chunk = walk.next()) {
    chunks.push_back({stringWithFourCharCode(chunk->identifier.code), chunk->position, chunk->length, chunk->source});
    // Ends a walk that fails to advance: it stops at the eleventh chunk, far above the three that
    // the longest case expects.
    if (chunks.size() > 10)
      break;
  }
  // Asked only once the loop is over, since it tells how the walk ended.
  strayBytes = walk.endedOnStrayBytes();
  return chunks;
}

ByteList riff(std::string_view magic, const std::vector<ByteList>& chunks)
{
  Bytes bytes;
  // The form header takes 12 bytes, so the first chunk is at 12. Its size stays 0 whatever
  // follows, and the cases still expect the chunks to be found.
  bytes.text(magic).u32le(0).text("WAVE");
  for (const ByteList& chunk : chunks)
    bytes.bytes(chunk);
  return bytes.data();
}

// Bytes that never read as a chunk ID: each holds a byte below 0x20.
ByteList sound(size_t length)
{
  ByteList bytes(length, 0x41);
  // With every second byte 0x01, any four bytes in a row hold one at either alignment, so a search
  // for chunks after the audio finds no ID inside it.
  for (size_t i = 0; i < length; i += 2)
    bytes[i] = 0x01;
  return bytes;
}

ByteList caf(const std::vector<ByteList>& chunks)
{
  Bytes bytes;
  // An 8-byte file header, so the first chunk is at 8. Chunk headers take 12 bytes here, which
  // puts the chunk after a 32-byte desc at 8 + 12 + 32 = 52.
  bytes.text("caff").u16be(1).u16be(0);
  for (const ByteList& chunk : chunks)
    bytes.bytes(chunk);
  return bytes.data();
}

// A desc chunk of 16-bit stereo linear PCM: 4 bytes a packet.
ByteList lpcmDescription()
{
  CAFAudioDescription desc{44100, fourCharCode("lpcm"), 0, 4, 1, 2, 16};
  return test::cafChunk("desc", desc.encode());
}

TEST(ChunkWalk, StepsFromChunkToChunkByEachRule)
{
  const ByteList fmt = riffChunk("fmt ", test::fmtPCM(1, 8000, 16));  // 12: fmt, 16 bytes
  // An odd chunk whose writer left out its pad byte, then the data.
  const ByteList oddWithoutPad = riffChunkWithSize("note", 3, ByteList{'a', 'b', 'c'});
  // 40 bytes: three 64-bit fields, of which the second is the data size 6, then a table count of 1
  // and one 12-byte entry giving "big " 2 bytes.
  ByteList ds64 = Bytes().u64le(0).u64le(6).u64le(3).u32le(1).text("big ").u64le(2).data();
  const ByteList rf64 = riff("RF64", {riffChunk("ds64", ds64),                             // 12: 40 bytes
                                      riffChunkWithSize("big ", 0xFFFFFFFF, ByteList(2)),  // 60
                                      riffChunkWithSize("data", 0xFFFFFFFF, ByteList(6))});  // 70
  const ByteList list = riffChunk("LIST", Bytes().text("INFO").data());
  // The note chunk shows what the pad rule changes. Its 3 bytes end at 47, where the data header
  // really starts. Read as written, the walk skips a pad byte to 48 and takes "ata" and the size's
  // low byte 04 as the ID, then four zeros as the length. That leads to 56, and the 3 bytes left
  // before the end at 59 are stray.
  const std::vector<Case> cases = {
      {"RIFF: header, data and pad byte", riff("RIFF", {fmt, riffChunk("odd ", ByteList(3)), riffChunk("data", ByteList(4))}),
       kRIFFLayout, {}, {{"fmt ", 12, 16}, {"odd ", 36, 3}, {"data", 48, 4}}},
      {"a missing pad byte, read by the lenient rules", riff("RIFF", {fmt, oddWithoutPad, riffChunk("data", ByteList(4))}),
       kRIFFLayout, lenient(), {{"fmt ", 12, 16}, {"note", 36, 3}, {"data", 47, 4}}},
      {"a missing pad byte, read as written", riff("RIFF", {fmt, oddWithoutPad, riffChunk("data", ByteList(4))}),
       kRIFFLayout, {}, {{"fmt ", 12, 16}, {"note", 36, 3}, {"ata\\x04", 48, 0}}, true},
      {"RF64: the data's size and a table chunk's from the ds64", rf64, kRIFFLayout, lenient(),
       {{"ds64", 12, 40}, {"big ", 60, 2, ChunkSizeSource::ds64Table}, {"data", 70, 6, ChunkSizeSource::ds64}}},
      {"RF64 read without the size rules", rf64, kRIFFLayout, {},
       {{"ds64", 12, 40}, {"big ", 60, 0xFFFFFFFF}}},
      {"a data size never written, chunks appended after the audio",
       riff("RIFF", {fmt, riffChunkWithSize("data", 0, sound(20)), list}), kRIFFLayout, lenient(),
       {{"fmt ", 12, 16}, {"data", 36, 20, ChunkSizeSource::beforeChunksAfterAudio}, {"LIST", 64, 4}}},
      {"a data size never written, nothing after the audio",
       riff("RIFF", {fmt, riffChunkWithSize("data", 0, sound(20))}), kRIFFLayout, lenient(),
       {{"fmt ", 12, 16}, {"data", 36, 20, ChunkSizeSource::toTheEnd}}},
      {"CAF audio of size -1 followed by a chunk",
       caf({lpcmDescription(), test::cafChunk("data", Bytes().u32be(0).bytes(sound(16)).data(), ~uint64_t{0}),
            test::cafChunk("free", ByteList(4))}),
       kCAFLayout, lenient(),
       {{"desc", 8, 32}, {"data", 52, 20, ChunkSizeSource::beforeChunksAfterAudio}, {"free", 84, 4}}},
      {"CAF audio of size -1 read as written",
       caf({lpcmDescription(), test::cafChunk("data", Bytes().u32be(0).bytes(sound(16)).data(), ~uint64_t{0})}),
       kCAFLayout, {}, {{"desc", 8, 32}, {"data", 52, ~uint64_t{0}}}},
      {"fewer bytes than a header after the last chunk", riff("RIFF", {fmt, ByteList{'x', 'y'}}), kRIFFLayout, {},
       {{"fmt ", 12, 16}}, true},
      {"a bare header whose ID is no ID", riff("RIFF", {fmt, ByteList(8, 0)}), kRIFFLayout, {}, {{"fmt ", 12, 16}}, true},
      {"a bare header of an empty chunk", riff("RIFF", {fmt, riffChunk("data", {})}), kRIFFLayout, {},
       {{"fmt ", 12, 16}, {"data", 36, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool strayBytes = false;
    // Has to run before the next check, because walk() fills strayBytes.
    EXPECT_EQ(walk(c, strayBytes), c.chunks);
    EXPECT_EQ(strayBytes, c.endsOnStrayBytes);
  }
}

TEST(ChunkWalk, TheEndOfTheFileByEachCallersRule)
{
  const ByteList desc = lpcmDescription();
  ChunkWalkPolicy cutHeaders;
  // Makes the twelve zeros at 52 a chunk, while the default policy in the test above leaves a bare
  // header of zeros as stray bytes.
  cutHeaders.bareHeaderAtEnd = ChunkWalkPolicy::BareHeader::always;
  // Applies to fewer bytes than a header: "abcde" gives the ID "abcd" with length 0, but a single
  // zero byte stays stray.
  cutHeaders.readsCutHeaderUnlessZeros = true;
  ChunkWalkPolicy always;
  always.firstChunk = ChunkWalkPolicy::FirstChunk::always;
  ChunkWalkPolicy whereAByteIs;
  // Differs from always only when the file ends right at 12: no byte there means no chunk, whereas
  // always yields one with code 0 and length 0.
  whereAByteIs.firstChunk = ChunkWalkPolicy::FirstChunk::whereAByteIs;
  const std::vector<Case> cases = {
      {"one zero byte padding a CAF file", caf({desc, ByteList{0}}), kCAFLayout, cutHeaders, {{"desc", 8, 32}}, true},
      {"stray bytes read as a header cut short", caf({desc, ByteList{'a', 'b', 'c', 'd', 'e'}}), kCAFLayout, cutHeaders,
       {{"desc", 8, 32}, {"abcd", 52, 0}}},
      {"a header's worth of bytes, whatever its ID", caf({desc, ByteList(12, 0)}), kCAFLayout, cutHeaders,
       {{"desc", 8, 32}, {"\\x00\\x00\\x00\\x00", 52, 0}}},
      {"a first chunk the file cannot hold, read always", riff("RIFF", {}), kRIFFLayout, always,
       {{"\\x00\\x00\\x00\\x00", 12, 0}}},
      {"a first chunk the file cannot hold, read where a byte is", riff("RIFF", {}), kRIFFLayout, whereAByteIs, {}},
      {"a first chunk of four bytes, read where a byte is", riff("RIFF", {ByteList{'a', 'b', 'c', 'd'}}), kRIFFLayout,
       whereAByteIs, {{"abcd", 12, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool strayBytes = false;
    EXPECT_EQ(walk(c, strayBytes), c.chunks);
    EXPECT_EQ(strayBytes, c.endsOnStrayBytes);
  }
}

TEST(ChunkWalk, LeadsOnWhereItsCallerSaysAMissingLastPadByteMay)
{
  // fmt at 12, then an odd last chunk at 36 whose pad byte was left out.
  const ByteList file = riff("RIFF", {riffChunk("fmt ", test::fmtPCM(1, 8000, 16)),
                                      riffChunkWithSize("data", 3, ByteList{1, 2, 3})});
  const std::unique_ptr<QORFileReader> reader = QORFileReader::fromBytes(file);
  // Neither walk is advanced: leadsOn answers for the position and length it is given, without a
  // call to next().
  const ChunkWalk strict(*reader, kRIFFLayout);
  const ChunkWalk tolerant(*reader, kRIFFLayout, lenient());
  EXPECT_TRUE(strict.leadsOn(12, 16));
  // 12 + 8 + 14 = 34 is still inside fmt's data, where no chunk starts.
  EXPECT_FALSE(strict.leadsOn(12, 14));
  // The data ends at 47, the end of the file, but the padded end would be 48.
  EXPECT_FALSE(strict.leadsOn(36, 3));
  EXPECT_TRUE(tolerant.leadsOn(36, 3));
  EXPECT_FALSE(tolerant.leadsOn(36, 4));  // data the file does not hold lead nowhere
}

}  // namespace
}  // namespace auscult
