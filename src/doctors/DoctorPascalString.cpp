#include "doctors/DoctorPascalString.h"

#include <algorithm>
#include <fmt/format.h>

namespace auscult {
namespace {

// A display text of 16 characters or more keeps 15 and gets "...".
constexpr size_t kShownCharacters = 15;
// A hex text of 41 characters or more keeps 39 and gets "...".
constexpr size_t kShownHexCharacters = 39;

}  // namespace

std::optional<DoctorPascalString> DoctorPascalString::initFromPatient(QORFileReader& patient, uint64_t position)
{
  return initFromPatient(patient, position, patient.length());
}

std::optional<DoctorPascalString> DoctorPascalString::initFromPatient(QORFileReader& patient, uint64_t position,
                                                                      uint64_t end)
{
  end = std::min(end, patient.length());
  if (position >= end)
    return std::nullopt;
  patient.setPosition(position);
  uint8_t count = 0;
  patient.getCharValue(count);
  // The position of the string's last byte, pad byte included; never wraps,
  // POSITION lies below END and adds at most 256.
  const uint64_t last = position + count + (count % 2 == 0 ? 1 : 0);
  if (last >= end)
    return std::nullopt;

  DoctorPascalString string;
  patient.getData(string.data_, count);
  if (count % 2 == 0)
    patient.getCharValue(string.pad_);
  return string;
}

bool DoctorPascalString::stringIsValid() const
{
  return !containsUnprintableCharacters(data_);
}

std::optional<std::string> DoctorPascalString::string() const
{
  if (std::any_of(data_.begin(), data_.end(), [](uint8_t byte) { return byte >= 0x80; }))
    return std::nullopt;
  std::string text(data_.begin(), data_.end());
  if (text.size() > kShownCharacters) {
    text.resize(kShownCharacters);
    text += "...";
  }
  return text;
}

std::string DoctorPascalString::hexString() const
{
  // The count byte groups with the first text byte; the blanks fall after
  // every second byte of the string as stored.
  std::string text = fmt::format("{:02X}", length());
  for (size_t i = 0; i < data_.size(); ++i) {
    if (i % 2 == 1)
      text += ' ';
    text += fmt::format("{:02X}", data_[i]);
  }
  if (data_.size() % 2 == 0)
    text += fmt::format("{:02X}", pad_);
  if (text.size() > kShownHexCharacters + 1) {
    text.resize(kShownHexCharacters);
    text += "...";
  }
  return text;
}

bool containsUnprintableCharacters(std::span<const uint8_t> bytes)
{
  return std::any_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte < 0x20 || byte > 0x7E; });
}

}  // namespace auscult
