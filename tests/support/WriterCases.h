#pragma once

// What the conformance tests (tests/cli/*ConformanceTest.cpp) share about
// their tables of writer cases: the programs that write the files, and how a
// case is named in the test output. Each table's case type keeps its own
// evidence; it only has to name itself in a WHAT member.
//
//   using test::PrintTo;  // in the test's own namespace, so gtest finds it
//   INSTANTIATE_TEST_SUITE_P(Writers, Suite, ::testing::ValuesIn(kWriterCases), writerCaseName<WriterCase>);

#include <gtest/gtest.h>

#include <cctype>
#include <concepts>
#include <ostream>
#include <string>

namespace auscult::test {

// The writers of the files: three programs, and libsndfile called through its API.
enum class Writer { sox, ffmpeg, sndfileConvert, libsndfile };

// The program a writer runs; libsndfile runs none.
inline const char* programOf(Writer writer)
{
  switch (writer) {
  case Writer::sox:
    return "sox";
  case Writer::ffmpeg:
    return "ffmpeg";
  case Writer::sndfileConvert:
    return "sndfile-convert";
  case Writer::libsndfile:
    break;
  }
  return "";
}

// A case of a table of writers, named by its WHAT.
template <typename Case>
concept WriterCaseNamed = requires(const Case& c) {
  { c.what } -> std::convertible_to<const char*>;
};

// A case shows as what it says in failure messages.
template <WriterCaseNamed Case>
void PrintTo(const Case& c, std::ostream* out)
{
  *out << c.what;
}

// The name of a parameterised case: its WHAT with every character that is not
// a letter or a digit made '_'.
template <WriterCaseNamed Case>
std::string writerCaseName(const ::testing::TestParamInfo<Case>& info)
{
  std::string name;
  for (const char* p = info.param.what; *p != '\0'; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

}  // namespace auscult::test
