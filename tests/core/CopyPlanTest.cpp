/*
 * Checks that edits to a copy plan give the bytes a writer would leave, without writing anything.
 * Each plan is built over a known source, then read through a reader laid over that source, so a
 * plan's edits and the reader's way of following them are tested together. Lengths are checked on
 * the plan itself, contents through the reader. The last test covers how such a reader fails and
 * recovers at its end.
 */
#include "platform/CopyPlan.h"
#include "platform/QORFileReader.h"

#include <gtest/gtest.h>

#include <numeric>

namespace auscult::test {
namespace {

// A source of 16 bytes 0, 1, 2, ... 15.
std::vector<uint8_t> source()
{
  std::vector<uint8_t> bytes(16);
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

// What PLAN makes of the source, read through a reader over the plan.
std::vector<uint8_t> made(const CopyPlan& plan)
{
  const auto base = QORFileReader::fromBytes(source());
  const auto copy = QORFileReader::overPlan(*base, plan);
  std::vector<uint8_t> bytes;
  // The length asked for is the copy's own, so a plan that reports too much fails here as a short
  // read.
  EXPECT_TRUE(copy->getData(bytes, copy->length()));
  return bytes;
}

TEST(CopyPlan, EditsReadAsTheBytesAWriterWouldLeave)
{
  struct Case {
    const char* what;
    CopyPlan plan;
    std::vector<uint8_t> expected;
  };
  CopyPlan cut = CopyPlan::wholeSource(16);
  cut.resize(4);
  CopyPlan grown = CopyPlan::wholeSource(4);
  grown.resize(6);
  CopyPlan patched = CopyPlan::wholeSource(6);
  patched.overwrite(2, {0xAA, 0xBB});
  CopyPlan patchedTwice = patched;
  patchedTwice.overwrite(3, {0xCC, 0xDD});  // the later patch wins where they overlap
  CopyPlan pastTheEnd = CopyPlan::wholeSource(2);
  pastTheEnd.overwrite(4, {0xEE});  // the gap reads as zeros
  // The second argument is an end, not a count: 1 to 5 gives the four bytes 1, 0xAA, 0xBB, 4.
  CopyPlan sliced = patched.slice(1, 5);
  CopyPlan inner;  // 8..11 then 0..3
  inner.addSource(8, 4);
  inner.addSource(0, 4);
  CopyPlan outer;  // bytes 2..5 of what INNER makes, then a given byte
  outer.addSource(2, 4);
  outer.addBytes({0x77});
  const Case cases[] = {
      {"cut", cut, {0, 1, 2, 3}},
      {"zero-extended", grown, {0, 1, 2, 3, 0, 0}},
      {"patched", patched, {0, 1, 0xAA, 0xBB, 4, 5}},
      {"patched twice", patchedTwice, {0, 1, 0xAA, 0xCC, 0xDD, 5}},
      {"patched past the end", pastTheEnd, {0, 1, 0, 0, 0xEE}},
      {"a slice", sliced, {1, 0xAA, 0xBB, 4}},
      {"composed with the plan it reads", outer.through(inner), {10, 11, 0, 1, 0x77}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.plan.length(), c.expected.size());
    EXPECT_EQ(made(c.plan), c.expected);
  }
}

TEST(CopyPlan, AReaderOverAPlanFailsPastItsEndLikeAFile)
{
  const auto base = QORFileReader::fromBytes(source());
  CopyPlan plan = CopyPlan::wholeSource(16);
  plan.resize(3);
  const auto copy = QORFileReader::overPlan(*base, plan);
  uint32_t value = 0;
  // Three bytes cannot fill a four-byte integer, so the read must fail and not pad.
  EXPECT_FALSE(copy->getIntValue(value));
  EXPECT_TRUE(copy->setPosition(1));
  uint16_t pair = 0;
  EXPECT_TRUE(copy->getShortValue(pair));
  // Bytes 1 and 2 hold 0x01 and 0x02, low byte first, and end exactly at the plan's length of 3.
  EXPECT_EQ(pair, 0x0201);
}

}  // namespace
}  // namespace auscult::test
