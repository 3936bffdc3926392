#pragma once

#include "platform/QORFileReader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace auscult {

// A Pascal string as AIFF chunks store it: a count byte n, n bytes of text,
// then one pad byte when n is even, so that the whole takes an even number of
// bytes (1 + n when n is odd, 2 + n when n is even).
class DoctorPascalString {
public:
  // The string at POSITION, with the patient left just past it (past its pad
  // byte when it has one). Nothing when the string, pad byte included, does
  // not lie wholly before END; by default the end of the file, a chunk reader
  // passes the end of its chunk.
  static std::optional<DoctorPascalString> initFromPatient(QORFileReader& patient, uint64_t position);
  static std::optional<DoctorPascalString> initFromPatient(QORFileReader& patient, uint64_t position, uint64_t end);

  bool isValid() const { return padIsValid() && stringIsValid(); }
  // The pad byte is 0; always true when n is odd and there is none.
  bool padIsValid() const { return pad_ == 0; }
  // The text holds printable ASCII only.
  bool stringIsValid() const;

  const std::vector<uint8_t>& bytes() const { return data_; }
  uint8_t length() const { return static_cast<uint8_t>(data_.size()); }
  // The bytes the string takes in the file: count byte, text and pad byte.
  uint64_t storedLength() const { return 1 + data_.size() + (data_.size() % 2 == 0 ? 1 : 0); }

  // The text for a field row: nothing when a byte is not 7-bit ASCII; 16
  // characters or more show as the first 15 and "...".
  std::optional<std::string> string() const;
  // The whole string as stored, count and pad byte included, in upper-case
  // hex with a blank after every second byte; past 40 characters the first
  // 39 and "...".
  std::string hexString() const;

private:
  DoctorPascalString() = default;

  std::vector<uint8_t> data_;  // the n text bytes
  uint8_t pad_ = 0;            // the pad byte as read; 0 when n is odd
};

// Whether at least one byte lies outside printable ASCII (0x20 to 0x7E): a
// control byte, DEL, or any byte of 0x80 and above. False for no bytes.
bool containsUnprintableCharacters(std::span<const uint8_t> bytes);

}  // namespace auscult
