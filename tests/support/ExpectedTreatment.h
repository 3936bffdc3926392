#pragma once

// What a test expects of one treatment a doctor proposes, in the terms both
// the chart's objects and the command line's JSON give it. The checks live
// beside each: support/TreatmentChecks.h for a Treatment, support/CliRun.h
// for the JSON.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace auscult::test {

// One patch: the bytes written at POSITION.
struct Patch {
  uint64_t position;
  std::vector<uint8_t> data;
  bool operator==(const Patch&) const = default;
};

inline void PrintTo(const Patch& patch, std::ostream* out)
{
  *out << "{" << patch.position << ":";
  for (const uint8_t byte : patch.data)
    *out << " " << std::hex << int{byte} << std::dec;
  *out << "}";
}

struct ExpectedTreatment {
  const char* nameKey;  // never nullptr: every treatment a doctor proposes has a name of its own
  const char* descriptionKey;
  uint32_t prognosis;
  uint64_t fileLength;         // 0: the copy keeps the file's length
  std::vector<Patch> patches;  // in list order
  bool rewrite = false;        // whether the copy is rebuilt rather than copied and patched
};

// The key of the name a treatment has when it is given none, which no
// treatment a doctor proposes keeps.
inline constexpr const char* kDefaultTreatmentName = "Treatment_name";

// The name key EXPECTED pins, or a failure when it pins none.
inline std::string nameKeyOf(const ExpectedTreatment& expected)
{
  if (expected.nameKey == nullptr) {
    ADD_FAILURE() << "the expected treatment " << expected.descriptionKey << " names no name key";
    return {};
  }
  return expected.nameKey;
}

// DATA as upper-case hex without blanks, e.g. "F4010000", as the JSON gives patches.
inline std::string hexOf(const std::vector<uint8_t>& data)
{
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t byte : data) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

// The bytes that upper-case hex DIGITS give, two a byte.
inline std::vector<uint8_t> bytesOfHex(std::string_view digits)
{
  const auto value = [](char digit) -> uint8_t {
    if (digit >= '0' && digit <= '9')
      return static_cast<uint8_t>(digit - '0');
    if (digit >= 'A' && digit <= 'F')
      return static_cast<uint8_t>(digit - 'A' + 10);
    throw std::invalid_argument("not an upper-case hex digit");
  };
  if (digits.size() % 2 != 0)
    throw std::invalid_argument("an odd number of hex digits");
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < digits.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(value(digits[i]) << 4 | value(digits[i + 1])));
  return bytes;
}

// Patch data written as the JSON writes it: {4, "2C000000"_hex}.
inline std::vector<uint8_t> operator""_hex(const char* digits, size_t length)
{
  return bytesOfHex(std::string_view(digits, length));
}

}  // namespace auscult::test
