// The ds64 chunk as its one reader and writer see it.
#include "containers/DS64.h"
#include "platform/FourCharCode.h"
#include "support/Bytes.h"
#include "support/ChunkBytes.h"

#include <gtest/gtest.h>

namespace auscult::rf64 {
namespace {

using test::Bytes;
using test::ByteList;

TEST(DS64, WhatItWritesReadsBack)
{
  DS64 written;
  // Both sizes need more than 32 bits. Cut to 32, this one would read back as 0.
  written.riffSize = uint64_t{5} << 32;
  written.dataSize = (uint64_t{5} << 32) - 100;
  written.sampleCount = 12345;
  written.table = {{fourCharCode("axml"), uint64_t{1} << 33}};
  const ByteList payload = written.encode(60);  // 40 bytes of fields and table, 20 of slack
  ASSERT_EQ(payload.size(), 60u);
  // The slack is part of the payload handed over, so decoding must stop at the table's own end.
  const std::optional<DS64> read = DS64::decode(payload, payload.size());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->riffSize, written.riffSize);
  EXPECT_EQ(read->dataSize, written.dataSize);
  EXPECT_EQ(read->sampleCount, written.sampleCount);
  EXPECT_EQ(read->tableLength, 1u);
  EXPECT_EQ(read->table, written.table);
  EXPECT_TRUE(read->tableHeld);
  // 24 bytes of sizes, 4 of table count and one entry of 12 (ID and 64-bit size) make 40.
  EXPECT_EQ(read->tableEnd, 40u);
}

TEST(DS64, AChunkThatCannotHoldItsFields)
{
  // Three different values, so that sizes read in the wrong order show up.
  const ByteList sizes = Bytes().u64le(100).u64le(50).u64le(25).data();
  // Three sizes and a table of 2 entries of which the chunk holds one.
  const ByteList cutTable =
      Bytes().bytes(sizes).u32le(2).text("LIST").u64le(7).text("bext").u32le(9).data();
  struct Case {
    const char* what;
    ByteList payload;
    bool decodes;
    // The count the chunk declares, empty when the chunk ends before that field is complete. The
    // entries are those held whole: the cut table declares 2, but its second has 8 of 12 bytes, so
    // 1 remains.
    std::optional<uint32_t> tableLength;
    size_t entries;
    bool tableHeld;
  };
  const Case cases[] = {
      {"too short for the three sizes", ByteList(23, 0), false, std::nullopt, 0, false},
      {"the three sizes alone", sizes, true, std::nullopt, 0, true},
      {"the sizes and two bytes of slack", Bytes().bytes(sizes).u16le(0).data(), true, std::nullopt, 0, true},
      {"a table longer than the chunk", cutTable, true, 2u, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<DS64> read = DS64::decode(c.payload, c.payload.size());
    // Asserted before the skip below, so a payload that wrongly fails to decode cannot slip past.
    ASSERT_EQ(read.has_value(), c.decodes);
    if (!read)
      continue;
    // The data size is the second of the three, after the RIFF size of 100.
    EXPECT_EQ(read->dataSize, 50u);
    EXPECT_EQ(read->tableLength, c.tableLength);
    EXPECT_EQ(read->table.size(), c.entries);
    EXPECT_EQ(read->tableHeld, c.tableHeld);
  }
}

}  // namespace
}  // namespace auscult::rf64
