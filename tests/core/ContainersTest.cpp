/*
 * Checks the tables and arithmetic shared by the code that walks, checks and rebuilds chunked
 * audio files. The layouts turn a chunk's position and size field into the position of the next
 * chunk, and the kind tables give the sizes and texts for a chunk's code. Wave64 differs from the
 * others throughout: its chunks are named by GUIDs, its size field includes the header, and its
 * chunks end on multiples of 8. The byte order helpers underneath are tested last, against fixed
 * values and by round trips.
 */
#include "containers/AIFFChunkKinds.h"
#include "containers/CAFChunkKinds.h"
#include "containers/ChunkKinds.h"
#include "containers/ChunkLayout.h"
#include "containers/RF64ChunkKinds.h"
#include "containers/SharedChunkKinds.h"
#include "containers/WAVEChunkKinds.h"
#include "containers/Wave64ChunkKinds.h"
#include "containers/Wave64GUID.h"
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace auscult {
namespace {

// Also the result of nextChunkPosition when the sum does not fit in 64 bits.
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

TEST(ChunkLayout, NextChunkPositionFollowsEachContainersTable)
{
  struct Case {
    const char* what;
    const ChunkLayout& layout;
    uint64_t position;
    uint64_t size;
    uint64_t next;
  };
  // RIFF with 17 bytes: 12 + 8 + 17 = 37, padded to 38. Wave64 with size 29: 40 + 29 = 69, rounded
  // up to 72; its header is already counted. A Wave64 size below 24 returns the same position, so
  // a walk must notice that it does not advance. In the last case the sum is kMax - 1 and still
  // fits; only the rounding overflows.
  const Case cases[] = {
      {"RIFF even data", kRIFFLayout, 12, 16, 36},
      {"RIFF odd data takes a pad byte", kRIFFLayout, 12, 17, 38},
      {"RIFF empty chunk", kRIFFLayout, 12, 0, 20},
      {"IFF odd data takes a pad byte", kIFFLayout, 12, 3, 24},
      {"CAF has no padding", kCAFLayout, 8, 5, 25},
      {"Wave64 size counts the header, end aligned to 8", kWave64Layout, 40, 24 + 5, 72},
      {"Wave64 aligned end", kWave64Layout, 40, 24 + 8, 72},
      {"Wave64 size below its header stays in place", kWave64Layout, 40, 0, 40},
      {"a sum past 2^64 lies past any file", kCAFLayout, 8, kMax - 4, kMax},
      {"a position near 2^64", kRIFFLayout, kMax - 3, 0, kMax},
      {"Wave64 rounding past 2^64", kWave64Layout, 40, kMax - 41, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(nextChunkPosition(c.layout, c.position, c.size), c.next);
  }
}

TEST(ChunkLayout, SizeFieldsAndPaddingRoundTrip)
{
  // 10 bytes of data and the 24-byte header make 34, and 6 more reach the next multiple of 8.
  EXPECT_EQ(kWave64Layout.sizeField(10), 34u);
  EXPECT_EQ(kWave64Layout.dataLength(34), 10u);
  EXPECT_EQ(kWave64Layout.paddingAfter(10), 6u);
  EXPECT_EQ(kRIFFLayout.sizeField(10), 10u);
  EXPECT_EQ(kRIFFLayout.paddingAfter(11), 1u);
  EXPECT_EQ(kCAFLayout.paddingAfter(11), 0u);
  EXPECT_EQ(kIFFLayout.headerSize(), 8u);
  EXPECT_EQ(kCAFLayout.headerSize(), 12u);
  EXPECT_EQ(kWave64Layout.headerSize(), 24u);
}

TEST(ChunkLayout, ChunkIDsArePrintableASCII)
{
  // The accepted bytes run from 0x20 to 0x7E. The rejected codes step just outside that range,
  // once in the first byte and once in the last.
  EXPECT_TRUE(isChunkIDValid(fourCharCode("fmt ")));
  EXPECT_TRUE(isChunkIDValid(fourCharCode("(c) ")));
  EXPECT_TRUE(isChunkIDValid(0x20202020));
  EXPECT_TRUE(isChunkIDValid(0x7E7E7E7E));
  EXPECT_FALSE(isChunkIDValid(0));
  EXPECT_FALSE(isChunkIDValid(0x666D7400));  // "fmt" and a NUL
  EXPECT_FALSE(isChunkIDValid(0x7F414141));
  EXPECT_FALSE(isChunkIDValid(0x41414119));
}

// The rebuild cuts and fills chunks to the sizes the doctors check: both read
// them from one table, and this keeps it so.
TEST(ChunkKinds, TheRebuildUsesTheSizesTheDoctorsCheck)
{
  struct Table {
    AudioContainer container;
    std::span<const ChunkKind> kinds;
  };
  // AIFF and AIFC share one table, so its sizes are checked under both containers.
  const Table tables[] = {
      {AudioContainer::WAVE, kWAVEChunkKinds},   {AudioContainer::AIFF, kAIFFChunkKinds},
      {AudioContainer::AIFC, kAIFFChunkKinds},   {AudioContainer::CAF, kCAFChunkKinds},
      {AudioContainer::Wave64, kWave64ChunkKinds},
  };
  for (const Table& table : tables) {
    for (const ChunkKind& kind : table.kinds) {
      SCOPED_TRACE(std::string(nameOfContainer(table.container)) + " " + std::string(kind.name));
      ChunkIdentifier identifier;
      identifier.code = kind.code;
      // Wave64 chunks are looked up by GUID, so the code needs the tail that belongs to it.
      if (table.container == AudioContainer::Wave64) {
        identifier.hasGUID = true;
        identifier.guid = wave64::guid(kind.code, kind.code == wave64::kMarkerCode ? wave64::kMarkerTail
                                                                                 : wave64::kStandardTail);
      }
      const ChunkSizeRange sizes = chunkSizes(table.container, identifier);
      // The marker GUID has its own tail and no sizes to keep.
      if (kind.code == wave64::kMarkerCode)
        EXPECT_EQ(sizes, ChunkSizeRange::unlimited());
      else
        EXPECT_EQ(sizes, kind.sizes);
    }
  }
  // A code the table does not list is left without size limits and not refused.
  ChunkIdentifier unknown;
  unknown.code = fourCharCode("zzzz");
  EXPECT_EQ(chunkSizes(AudioContainer::WAVE, unknown), ChunkSizeRange::unlimited());
}

TEST(ChunkKinds, EachTableListsAKindOnceWithItsTexts)
{
  const std::span<const ChunkKind> tables[] = {kWAVEChunkKinds, kWave64ChunkKinds, kAIFFChunkKinds,
                                               kCAFChunkKinds,  kRF64ChunkKinds,   kSharedChunkKinds};
  for (const auto& table : tables) {
    // A new set for each table: a code may appear in two tables, but not twice in one.
    std::set<uint32_t> codes;
    for (const ChunkKind& kind : table) {
      SCOPED_TRACE(std::string(kind.name));
      EXPECT_TRUE(codes.insert(kind.code).second);
      EXPECT_FALSE(kind.titleKey.empty());
      EXPECT_FALSE(kind.usageKey.empty());
      EXPECT_FALSE(kind.descriptionKey.empty());
      EXPECT_LE(kind.sizes.minimum, kind.sizes.maximum);
    }
  }
}

TEST(ChunkSizeRange, BoundsAreInclusive)
{
  EXPECT_TRUE(ChunkSizeRange::exactly(4).allows(4));
  EXPECT_FALSE(ChunkSizeRange::exactly(4).allows(5));
  // A maximum below the minimum is raised to it, so the range never becomes empty.
  EXPECT_EQ(ChunkSizeRange::between(8, 2), ChunkSizeRange::exactly(8));
  EXPECT_TRUE(ChunkSizeRange::atLeast(16).allows(kMax));
  EXPECT_FALSE(ChunkSizeRange::atLeast(16).hasMaximum());
  EXPECT_TRUE(ChunkSizeRange::unlimited().allows(0));
}

TEST(Wave64GUID, CodesComeFromKnownTailsOnly)
{
  EXPECT_EQ(wave64::codeOfGUID(wave64::guid(fourCharCode("fmt "), wave64::kStandardTail)), fourCharCode("fmt "));
  EXPECT_EQ(wave64::codeOfGUID(wave64::guid(fourCharCode("QOAn"), wave64::kPrivateTail)), fourCharCode("QOAn"));
  // The marker's tail is not among those that carry a code, so the result is 0 although the GUID
  // was built from one.
  EXPECT_EQ(wave64::codeOfGUID(wave64::guid(wave64::kMarkerCode, wave64::kMarkerTail)), 0u);
  EXPECT_EQ(wave64::kRIFFGUID[0], 'r');
  EXPECT_EQ(wave64::kWAVEGUID[4], 0xF3);
}

TEST(ByteOrder, ReadsAndWritesEveryWidthInBothOrders)
{
  const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  EXPECT_EQ(u16le(bytes, 0), 0x0201);
  EXPECT_EQ(u16be(bytes, 0), 0x0102);
  EXPECT_EQ(u32le(bytes, 4), 0x08070605u);
  EXPECT_EQ(u32be(bytes, 4), 0x05060708u);
  EXPECT_EQ(u64le(bytes, 0), 0x0807060504030201ull);
  EXPECT_EQ(u64be(bytes, 0), 0x0102030405060708ull);
  // A number whose bytes are not all there reads as 0.
  EXPECT_EQ(u32be(bytes, 6), 0u);
  EXPECT_EQ(u16le(bytes, 100), 0u);
  for (const ByteOrder order : {ByteOrder::little, ByteOrder::big}) {
    for (const size_t width : {size_t{2}, size_t{4}, size_t{8}}) {
      // Keeps the top bytes: 0x1122 for width 2, 0x11223344 for width 4. No two bytes are alike,
      // so a misplaced one would show.
      const uint64_t value = 0x1122334455667788ull >> (64 - 8 * width);
      const std::vector<uint8_t> field = bytesOfUnsigned(value, width, order);
      ASSERT_EQ(field.size(), width);
      EXPECT_EQ(loadUnsigned(field, 0, width, order), value);
    }
  }
  std::vector<uint8_t> grown;
  // Writing past the end grows the vector to offset plus width, 4 bytes here, and fills the gap
  // with zeros.
  storeUnsigned(grown, 2, 0xAABB, 2, ByteOrder::big);
  EXPECT_EQ(grown, (std::vector<uint8_t>{0, 0, 0xAA, 0xBB}));
}

}  // namespace
}  // namespace auscult
