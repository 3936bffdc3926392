// The list of paths `check --files-from` reads, and the shares of a run
// split over machines.
#include "clinic/Shard.h"
#include "platform/PathList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace auscult::test {
namespace {

// Runs a whole list through PathList and gathers what next() hands out until it gives nothing.
std::vector<std::string> pathsOf(const std::string& list)
{
  std::FILE* stream = ::fmemopen(const_cast<char*>(list.data()), list.size(), "rb");
  // fmemopen may refuse a size of zero, so an empty list is read from an empty temporary file
  // instead.
  if (list.empty())
    stream = std::tmpfile();
  PathList paths(stream);
  std::vector<std::string> read;
  while (const std::optional<std::filesystem::path> path = paths.next())
    read.push_back(path->string());
  // An empty result from next() ends the loop, so failed() is asked afterwards to tell the end of
  // the list from a read error.
  EXPECT_FALSE(paths.failed());
  std::fclose(stream);
  return read;
}

TEST(PathList, ReadsLinesOrNULSeparatedPaths)
{
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::string> paths;
  };
  // The s suffix keeps the NULs inside the literals. Built from a plain C string,
  // "a\nb.wav\0c.wav\0" would stop after "a\nb.wav" and the case would test nothing NUL-separated.
  const Case cases[] = {
      {"lines", "a.wav\nb/c.aif\n", {"a.wav", "b/c.aif"}},
      {"no line end after the last", "a.wav\nb.wav", {"a.wav", "b.wav"}},
      {"blank lines passed over", "\na.wav\n\n\nb.wav\n", {"a.wav", "b.wav"}},
      {"spaces kept", " take one.wav \n", {" take one.wav "}},
      {"NUL-separated, a name with a line break", "a\nb.wav\0c.wav\0"s, {"a\nb.wav", "c.wav"}},
      {"NUL-separated without the last NUL", "a.wav\0b.wav"s, {"a.wav", "b.wav"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pathsOf(c.list), c.paths);
  }
}

// Paths that cross the blocks the list is read in come out whole.
TEST(PathList, APathAcrossTwoBlocksComesOutWhole)
{
  std::string list;
  std::vector<std::string> expected;
  for (int i = 0; list.size() < 300'000; ++i) {
    // Each path is one byte longer than the one before, so separators fall at ever different
    // offsets: i = 0 gives "a.wav", i = 27 gives 28 letters b and ".wav". The loop stops after 770
    // paths and 300,685 bytes.
    expected.push_back(std::string(static_cast<size_t>(1 + i % 977), 'a' + static_cast<char>(i % 26)) + ".wav");
    list += expected.back() + '\0';
  }
  EXPECT_EQ(pathsOf(list), expected);
}

TEST(Shard, ParsesKOfN)
{
  struct Case {
    const char* text;
    bool valid;
  };
  // Shares count from 1 to N, so 0/3 and 4/3 are out of range. Signs, spaces and trailing text are
  // refused too.
  const Case cases[] = {{"1/1", true},  {"2/3", true},   {"3/3", true}, {"0/3", false}, {"4/3", false},
                        {"1/0", false}, {"1", false},    {"/3", false}, {"1/", false},  {"a/b", false},
                        {"-1/3", false}, {"1/3x", false}, {" 1/3", false}};
  for (const Case& c : cases)
    EXPECT_EQ(Shard::parse(c.text).has_value(), c.valid) << c.text;
}

// Every key falls in exactly one share, the shares are near even, and a
// key's share is fixed: the hash is 64-bit FNV-1a.
TEST(Shard, EveryKeyFallsInExactlyOneShare)
{
  constexpr uint64_t kShares = 4;
  std::map<uint64_t, int> perShare;
  for (int i = 0; i < 4000; ++i) {
    const std::string key = "card " + std::to_string(i / 100) + "/take" + std::to_string(i) + ".wav";
    int holders = 0;
    for (uint64_t k = 1; k <= kShares; ++k) {
      if (Shard(k, kShares).holds(key)) {
        ++holders;
        ++perShare[k];
      }
    }
    EXPECT_EQ(holders, 1) << key;
  }
  // A share that got no key has no entry here, but the other three would then average 1333 files
  // and break the bound.
  for (const auto& [share, files] : perShare)
    EXPECT_NEAR(files, 1000, 150) << share;
  // Pinned values: a changed hash would move keys to other shares.
  EXPECT_EQ(Shard::hash(""), 0xcbf29ce484222325u);
  EXPECT_EQ(Shard::hash("a"), 0xaf63dc4c8601ec8cu);
}

}  // namespace
}  // namespace auscult::test
