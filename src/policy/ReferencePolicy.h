#pragma once

#include "policy/PolicySubject.h"

#include <string>
#include <string_view>

namespace auscult {

// A policy that the file SUBJECT describes passes, as TOML text to start a
// policy from: its container, encoding, channels, rate and bits, and a
// presence rule for each chunk it holds. NAME becomes the policy's name.
std::string referencePolicyText(const PolicySubject& subject, std::string_view name);

// TEXT as a TOML basic string, quotes included; bytes that are not UTF-8
// become U+FFFD.
std::string tomlString(std::string_view text);

}  // namespace auscult
