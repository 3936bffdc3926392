/*
 * Writes a starting policy as TOML text from what a subject holds: equality rules for the basic
 * audio facts, then presence rules for the chunks in file order. The name, text values and chunk
 * fields pass through tomlString, so that quotes and control bytes cannot break the syntax.
 */
#include "policy/ReferencePolicy.h"

#include "metadata/MetadataText.h"

#include <fmt/format.h>

namespace auscult {
namespace {

std::string tomlValue(const PolicyValue& value)
{
  if (const auto* text = std::get_if<std::string>(&value))
    return tomlString(*text);
  return describeValue(value);
}

}  // namespace

std::string tomlString(std::string_view text)
{
  std::string out = "\"";
  const bool utf8 = MetadataText::isValidUTF8(text);
  for (const char c : text) {
    // Plain char may be signed; a byte such as 0xC3 would then be negative and pass for a control
    // character below.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\')
      out += fmt::format("\\{}", c);
    else if (byte < 0x20 || byte == 0x7F)
      out += fmt::format("\\u{:04X}", byte);
    else if (byte >= 0x80 && !utf8)
      out += "\\uFFFD";
    else
      out += c;
  }
  return out + '"';
}

std::string referencePolicyText(const PolicySubject& subject, std::string_view name)
{
  std::string text = fmt::format("# Written by auscult-cli policy --from: the rules the reference file passes.\n"
                                 "name = {}\n",
                                 tomlString(name));
  constexpr std::string_view kFacts[] = {"container", "encoding", "channels", "sample_rate", "bits"};
  std::string why;
  for (const std::string_view fact : kFacts) {
    // The dereference relies on policyFieldNamed knowing each name in kFacts; a name added there
    // must be a policy field too.
    const PolicyFinding found = subject.find(*policyFieldNamed(fact, why));
    // A fact that is missing or unknown gets no rule, since there is no value to write.
    if (found.kind != PolicyFinding::Kind::found)
      continue;
    text += fmt::format("\n[[rule]]\nfield = \"{}\"\nis = {}\n", fact, tomlValue(found.value));
  }
  for (const std::string& id : subject.chunkIDs()) {
    // A chunk ID only a policy cannot name (bytes outside printable ASCII) is left out.
    if (!policyFieldNamed("chunk." + id, why))
      continue;
    text += fmt::format("\n[[rule]]\nfield = {}\npresent = true\n", tomlString("chunk." + id));
  }
  return text;
}

}  // namespace auscult
