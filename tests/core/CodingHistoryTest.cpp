// A bext coding history decoded into its lines and their A=/F=/B=/W=/M=/T= parts.
#include "metadata/CodingHistory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace auscult {
namespace {

TEST(CodingHistory, LinesAndTheirPartsAreRead)
{
  using Parts = std::map<char, std::string>;
  // The two lists run in parallel: parts[i] holds what is read from lines[i], and is an empty map
  // for free text.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    std::vector<Parts> parts;
  };
  // A line is trimmed as a whole, but blanks inside it stay in its text. Blanks before a letter or
  // around a value are dropped, so "B= 128 " gives 128, while a blank between the letter and "="
  // loses the part, as with "A = MPEG1L3". Of a repeated letter the first value is kept.
  const Case cases[] = {
      {"empty", "", {}, {}},
      {"blank lines are skipped", "\r\n  \r\n", {}, {}},
      {"two steps, CR LF",
       "A=PCM,F=48000,W=24,M=stereo,T=original\r\nA=PCM,F=48000,W=16,M=stereo,T=dithered\r\n",
       {"A=PCM,F=48000,W=24,M=stereo,T=original", "A=PCM,F=48000,W=16,M=stereo,T=dithered"},
       {{{'A', "PCM"}, {'F', "48000"}, {'W', "24"}, {'M', "stereo"}, {'T', "original"}},
        {{'A', "PCM"}, {'F', "48000"}, {'W', "16"}, {'M', "stereo"}, {'T', "dithered"}}}},
      {"blanks around parts and values", " A = MPEG1L3 , B= 128 \n", {"A = MPEG1L3 , B= 128"}, {{{'B', "128"}}}},
      {"unknown letters and repeated parts are left out", "A=PCM,X=1,A=ANALOGUE,F=44100",
       {"A=PCM,X=1,A=ANALOGUE,F=44100"}, {{{'A', "PCM"}, {'F', "44100"}}}},
      {"free text without parts", "recorded on tape", {"recorded on tape"}, {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CodingHistory history = CodingHistory::decode(c.text);
    // Stops here on a wrong count, since the loop indexes both lists by the expected one.
    ASSERT_EQ(history.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(history.lines[i].text, c.lines[i]);
      EXPECT_EQ(history.lines[i].parts, c.parts[i]);
    }
  }
}

}  // namespace
}  // namespace auscult
