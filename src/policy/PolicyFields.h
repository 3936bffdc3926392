#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace auscult {

// What kind of value a field holds, which decides the operators a rule may
// put on it and the values they take.
enum class PolicyFieldType : uint8_t {
  number,
  text,
  truth,
  chunk,  // a chunk's presence and its place among the others
};

// Where a field's value comes from; a policy reads only what its rules need.
enum class PolicyFieldSource : uint8_t { diagnosis, bext, ixml, info, id3, checksum };

// One row of the table of fields. A name ending in '.' ("chunk.", "info.")
// is a family: the prefix, then a four-character code or a frame ID.
struct PolicyFieldDefinition {
  std::string_view name;
  PolicyFieldType type;
  PolicyFieldSource source;
  std::string_view meaning;
  // The only values the field can take, where it has a fixed set.
  std::span<const std::string_view> values = {};
};

// A field name a policy gave, resolved against the table.
struct PolicyField {
  std::string name;
  const PolicyFieldDefinition* definition = nullptr;
  // For a family: what follows the prefix ("fmt ", "INAM", "TIT2").
  std::string member;

  PolicyFieldType type() const { return definition->type; }
  PolicyFieldSource source() const { return definition->source; }
};

// Every field a policy can name, in the order `auscult-cli policy --fields`
// and the README list them.
std::span<const PolicyFieldDefinition> policyFields();

// NAME resolved against the table; empty, with the reason in WHY, when it
// names no field.
std::optional<PolicyField> policyFieldNamed(std::string_view name, std::string& why);

// The table as text, one field a line: name, type, meaning and values.
std::string policyFieldsText();

std::string_view nameOfFieldType(PolicyFieldType type);

}  // namespace auscult
