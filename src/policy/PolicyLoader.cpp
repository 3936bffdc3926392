/*
 * Turns the TOML text of a policy into a Policy, or into one error with its place. load() checks
 * the size and reads the bytes, parse() runs the TOML parser, and policyOf() walks the top-level
 * keys and hands each [[rule]] to ruleOf(), which gets the field and its checks from readChecks().
 * The helpers report a fault by throwing LoadFault from any depth; parse() catches it and copies
 * it into the caller's PolicyLoadError, so the first fault ends the reading and no half-read
 * policy comes out.
 */
#include "policy/PolicyLoader.h"

#include <toml++/toml.h>

#include <algorithm>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <sstream>

namespace auscult {
namespace {

// A fault found while reading, with the place of the node it concerns.
struct LoadFault {
  toml::source_position place;
  std::string reason;
};

// Does not return, and callers rely on that: they dereference a pointer or an optional right after
// the test that leads here. The place given is where the node begins, so for a bad value it is the
// value and not its key.
[[noreturn]] void refuse(const toml::node& node, std::string reason)
{
  throw LoadFault{node.source().begin, std::move(reason)};
}

// Integers and floats share one name because valueFor() takes either for a number field. The last
// line is reached only by TOML's dates, times and date-times, as the other node types are tested
// above it.
std::string_view kindOf(const toml::node& node)
{
  if (node.is_string())
    return "text";
  if (node.is_integer() || node.is_floating_point())
    return "a number";
  if (node.is_boolean())
    return "true or false";
  if (node.is_array())
    return "a list";
  if (node.is_table())
    return "a table";
  return "a date or time";
}

[[noreturn]] void refuseType(const PolicyField& field, PolicyOperator op, const toml::node& node,
                             std::string_view wanted)
{
  refuse(node, fmt::format("{} on {} ({}) takes {}, not {}", nameOfOperator(op), field.name,
                           nameOfFieldType(field.type()), wanted, kindOf(node)));
}

// NODE as a value of a field of TYPE; refused when its type is another.
PolicyValue valueFor(const PolicyField& field, PolicyOperator op, const toml::node& node)
{
  // An integer stays an int64_t and a float a double, so 48000 and 48000.0 give values of
  // different types. The cases that end in refuseType() do not run on into the next one, since it
  // throws.
  switch (field.type()) {
  case PolicyFieldType::number:
    if (const auto* number = node.as_integer())
      return number->get();
    if (const auto* number = node.as_floating_point())
      return number->get();
    refuseType(field, op, node, "a number");
  case PolicyFieldType::text: {
    const auto* text = node.as_string();
    if (text == nullptr)
      refuseType(field, op, node, "text");
    // An empty list of allowed values means any text will do. Otherwise the text must equal one of
    // them exactly, case included, so that a misspelt value is refused at load instead of giving a
    // rule that could not match.
    const std::span<const std::string_view> allowed = field.definition->values;
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), text->get()) == allowed.end()) {
      std::string list;
      for (const std::string_view value : allowed)
        list += fmt::format("{}\"{}\"", list.empty() ? "" : ", ", value);
      refuse(node, fmt::format("{} is never \"{}\"; it is one of {}", field.name, text->get(), list));
    }
    return text->get();
  }
  case PolicyFieldType::truth:
    if (const auto* truth = node.as_boolean())
      return truth->get();
    refuseType(field, op, node, "true or false");
  case PolicyFieldType::chunk: break;
  }
  // Reached for a chunk field only. checkOf() turns chunks away through operatorFits() before it
  // asks for a value, so this keeps the function from ending without one.
  refuse(node, fmt::format("{} takes no {}", field.name, nameOfOperator(op)));
}

// WHAT is the key being read, used to begin the message when the node is not text. For a name that
// is unknown, the reason comes from policyFieldNamed() through `why`.
PolicyField fieldNamedBy(const toml::node& node, std::string_view what)
{
  const auto* name = node.as_string();
  if (name == nullptr)
    refuse(node, fmt::format("{} names a field: text, not {}", what, kindOf(node)));
  std::string why;
  std::optional<PolicyField> field = policyFieldNamed(name->get(), why);
  if (!field)
    refuse(node, why);
  return *field;
}

// Decides which operators a type of field may take, before the operator's value is looked at. The
// default covers is, is_not, in, not_in and equals_field, which work on any type but a chunk; a
// chunk takes only present, absent and before.
bool operatorFits(PolicyOperator op, PolicyFieldType type)
{
  switch (op) {
  case PolicyOperator::present:
  case PolicyOperator::absent: return true;
  case PolicyOperator::before: return type == PolicyFieldType::chunk;
  case PolicyOperator::min:
  case PolicyOperator::max: return type == PolicyFieldType::number;
  case PolicyOperator::matches: return type == PolicyFieldType::text;
  default: return type != PolicyFieldType::chunk;
  }
}

// Builds one check and fills just the members its operator uses: values for comparisons, pattern
// and patternText for matches, otherField for equals_field and before. describeCheck() reads those
// members without testing them, so a new operator needs its case in both functions.
PolicyCheck checkOf(const PolicyField& field, PolicyOperator op, const toml::node& node)
{
  if (!operatorFits(op, field.type()))
    refuse(node, fmt::format("{} does not apply to {} ({})", nameOfOperator(op), field.name,
                             nameOfFieldType(field.type())));
  PolicyCheck check{op, {}, {}, {}, {}};
  switch (op) {
  case PolicyOperator::present:
  case PolicyOperator::absent: {
    const auto* truth = node.as_boolean();
    if (truth == nullptr)
      refuse(node, fmt::format("{} takes true or false, not {}", nameOfOperator(op), kindOf(node)));
    // "present = false" is "absent = true".
    if (!truth->get())
      check.op = op == PolicyOperator::present ? PolicyOperator::absent : PolicyOperator::present;
    break;
  }
  case PolicyOperator::in:
  case PolicyOperator::notIn: {
    const auto* list = node.as_array();
    if (list == nullptr || list->empty())
      refuse(node, fmt::format("{} takes a list of values, not {}", nameOfOperator(op),
                               list == nullptr ? kindOf(node) : "an empty list"));
    // Each item is checked on its own, so one item of the wrong type refuses the whole policy, at
    // the place of that item.
    for (const toml::node& item : *list)
      check.values.push_back(valueFor(field, op, item));
    break;
  }
  case PolicyOperator::matches: {
    const auto* text = node.as_string();
    if (text == nullptr)
      refuse(node, fmt::format("matches takes a regular expression as text, not {}", kindOf(node)));
    std::string error;
    // Compiling here makes a bad expression a fault of the policy, with a line and column, before
    // any file is judged. The source text is kept beside the compiled pattern because
    // describeCheck() shows it.
    check.pattern = PolicyPattern::compile(text->get(), error);
    if (!check.pattern)
      refuse(node, fmt::format("the regular expression \"{}\" does not compile: {}", text->get(), error));
    check.patternText = text->get();
    break;
  }
  case PolicyOperator::equalsField: {
    PolicyField other = fieldNamedBy(node, "equals_field");
    // Both fields must hold the same type of value: a number field against a text field is refused
    // here and not left to compare unequal on each file.
    if (other.type() == PolicyFieldType::chunk || other.type() != field.type())
      refuse(node, fmt::format("equals_field compares {} ({}) with {} ({}): they hold different kinds of value",
                               field.name, nameOfFieldType(field.type()), other.name, nameOfFieldType(other.type())));
    check.otherField = std::move(other);
    break;
  }
  case PolicyOperator::before: {
    PolicyField other = fieldNamedBy(node, "before");
    // operatorFits() has already made sure that the rule's own field is a chunk; this asks the
    // same of the other one.
    if (other.type() != PolicyFieldType::chunk)
      refuse(node, fmt::format("before names a chunk (\"chunk.data\"), not {}", other.name));
    check.otherField = std::move(other);
    break;
  }
  // is, is_not, min and max take a single value, so `values` holds exactly one.
  default:
    check.values.push_back(valueFor(field, op, node));
    break;
  }
  return check;
}

// Gives the text a rule without a name is called by. It describes the check as stored, so "present
// = false" reads as absent. The otherField and values.front() used below are there because
// checkOf() filled them.
std::string describeCheck(const PolicyCheck& check)
{
  const std::string_view op = nameOfOperator(check.op);
  switch (check.op) {
  case PolicyOperator::present:
  case PolicyOperator::absent: return std::string(op);
  case PolicyOperator::equalsField:
  case PolicyOperator::before: return fmt::format("{} {}", op, check.otherField->name);
  case PolicyOperator::matches: return fmt::format("{} \"{}\"", op, check.patternText);
  case PolicyOperator::in:
  case PolicyOperator::notIn: {
    std::string list;
    for (const PolicyValue& value : check.values)
      list += (list.empty() ? "" : ", ") + describeValue(value);
    return fmt::format("{} [{}]", op, list);
  }
  default: return fmt::format("{} {}", op, describeValue(check.values.front()));
  }
}

// A rule's field and its checks, from TABLE (a [[rule]] or a `when`).
// KEYS_TAKEN are the other keys the table may hold.
void readChecks(const toml::table& table, std::initializer_list<std::string_view> keysTaken, PolicyField& field,
                std::vector<PolicyCheck>& checks)
{
  // CHECKS must come in empty, because the test at the end takes an empty vector to mean that the
  // table had no operator.
  const toml::node* fieldNode = table.get("field");
  if (fieldNode == nullptr)
    refuse(table, "a rule needs a field (field = \"sample_rate\")");
  field = fieldNamedBy(*fieldNode, "field");
  // A table's keys come sorted; the checks keep the order the file gives them.
  std::vector<std::pair<const toml::key*, const toml::node*>> operators;
  for (auto&& [key, node] : table) {
    const std::string_view name = key.str();
    if (name != "field" && std::find(keysTaken.begin(), keysTaken.end(), name) == keysTaken.end())
      operators.emplace_back(&key, &node);
  }
  std::sort(operators.begin(), operators.end(), [](const auto& a, const auto& b) {
    return a.first->source().begin < b.first->source().begin;
  });
  for (const auto& [key, node] : operators) {
    const std::optional<PolicyOperator> op = operatorNamed(key->str());
    // Every key that is neither "field" nor in KEYS_TAKEN is taken for an operator, so a misspelt
    // "levle" also ends here. The fault points at the key, as it is the key that is wrong.
    if (!op)
      throw LoadFault{key->source().begin,
                      fmt::format("unknown operator \"{}\" (is, is_not, in, not_in, min, max, matches, present, "
                                  "absent, equals_field, before)",
                                  key->str())};
    checks.push_back(checkOf(field, *op, *node));
  }
  if (checks.empty())
    refuse(table, fmt::format("the rule on {} has no operator (is = ..., present = true, ...)", field.name));
}

PolicyRule ruleOf(const toml::table& table)
{
  PolicyRule rule;
  readChecks(table, {"name", "level", "when"}, rule.field, rule.checks);
  if (const toml::node* level = table.get("level")) {
    const auto* text = level->as_string();
    // A level that is not text becomes an empty word, which matches none of the three and is
    // refused with the same message. A rule without the key keeps the level PolicyRule starts
    // with.
    const std::string_view word = text != nullptr ? std::string_view(text->get()) : "";
    if (word == "fail" || word == "warn" || word == "info")
      rule.level = word == "fail" ? PolicyLevel::fail : (word == "warn" ? PolicyLevel::warn : PolicyLevel::info);
    else
      refuse(*level, "level is \"fail\", \"warn\" or \"info\"");
  }
  if (const toml::node* when = table.get("when")) {
    const toml::table* condition = when->as_table();
    if (condition == nullptr)
      refuse(*when, "when is a table: when = { field = \"container\", is = \"WAVE\" }");
    PolicyRule::Condition parsed;
    std::vector<PolicyCheck> checks;
    // No other keys are allowed in a condition, so name, level or a nested when is refused there
    // as an unknown operator.
    readChecks(*condition, {}, parsed.field, checks);
    // readChecks() has already refused a condition without an operator, so this catches two or
    // more. The front() below needs the one that is left.
    if (checks.size() != 1)
      refuse(*when, "when takes one operator");
    parsed.check = std::move(checks.front());
    rule.when = std::move(parsed);
  }
  if (const toml::node* name = table.get("name")) {
    const auto* text = name->as_string();
    if (text == nullptr || text->get().empty())
      refuse(*name, "a rule's name is text, not empty");
    rule.name = text->get();
  } else {
    // Must come after readChecks(), since the name is made of the field and its checks: a space
    // before the first, a comma before the others. Checks of min 16 and max 24 on bits give the
    // shape "bits min 16, max 24".
    rule.name = rule.field.name;
    for (size_t i = 0; i < rule.checks.size(); ++i)
      rule.name += (i == 0 ? " " : ", ") + describeCheck(rule.checks[i]);
  }
  return rule;
}

Policy policyOf(const toml::table& document, std::string_view sourceName)
{
  Policy policy;
  policy.file = std::string(sourceName);
  // The name until a "name" key replaces it: "policies/archive.toml" gives "archive".
  policy.name = std::filesystem::path(sourceName).stem().string();
  bool hasRules = false;
  for (auto&& [key, node] : document) {
    const std::string_view name = key.str();
    if (name == "name") {
      const auto* text = node.as_string();
      if (text == nullptr || text->get().empty())
        refuse(node, "name is the policy's name: text, not empty");
      policy.name = text->get();
    } else if (name == "description") {
      // Only the type is checked; the text is not put into the Policy.
      if (!node.is_string())
        refuse(node, "description is text");
    } else if (name == "rule") {
      const toml::array* rules = node.as_array();
      // Makes sure that each element is a table, so as_table() in the loop below cannot give null.
      if (rules == nullptr || !rules->is_array_of_tables())
        refuse(node, "rules are tables: [[rule]]");
      for (const toml::node& rule : *rules)
        policy.rules.push_back(ruleOf(*rule.as_table()));
      hasRules = true;
    } else {
      throw LoadFault{key.source().begin,
                      fmt::format("unknown key \"{}\" (a policy holds name, description and [[rule]] tables)", name)};
    }
  }
  // Nothing in the document can be pointed at for a rule that is not there, so the fault is placed
  // at its start.
  if (!hasRules || policy.rules.empty())
    throw LoadFault{{1, 1}, "the policy has no rule ([[rule]])"};
  return policy;
}

}  // namespace

std::string PolicyLoadError::text() const
{
  if (line == 0)
    return fmt::format("{}: {}", file, reason);
  return fmt::format("{}:{}:{}: {}", file, line, column, reason);
}

std::optional<Policy> PolicyLoader::parse(std::string_view text, std::string_view sourceName, PolicyLoadError& error)
{
  // Set before anything can fail, so each error names its source. It is set on success too, so a
  // caller must look at the returned optional, not at ERROR, to learn whether the reading worked.
  error = PolicyLoadError{std::string(sourceName), 0, 0, {}};
  try {
    const toml::table document = toml::parse(text, sourceName);
    return policyOf(document, sourceName);
  } catch (const toml::parse_error& failure) {
    error.line = failure.source().begin.line;
    error.column = failure.source().begin.column;
    error.reason = std::string(failure.description());
  } catch (const LoadFault& fault) {
    error.line = fault.place.line;
    error.column = fault.place.column;
    error.reason = fault.reason;
  }
  return std::nullopt;
}

std::optional<Policy> PolicyLoader::load(const std::filesystem::path& file, PolicyLoadError& error)
{
  error = PolicyLoadError{file.string(), 0, 0, {}};
  std::error_code failure;
  // The form with an error code does not throw: a missing file comes back as an ordinary refusal
  // with the system's message.
  const uintmax_t size = std::filesystem::file_size(file, failure);
  if (failure) {
    error.reason = fmt::format("cannot read the policy: {}", failure.message());
    return std::nullopt;
  }
  // Checked before the file is opened, so a big one is not read into memory. The limit itself
  // passes: 1048576 bytes are read, 1048577 are refused.
  if (size > kMostBytes) {
    error.reason = fmt::format("a policy of {} bytes is too big (at most {})", size, kMostBytes);
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that has a size but cannot be opened leaves the stream failed without end of file, and
  // is refused here; otherwise it would go on to parse() as empty text.
  if (!in && !in.eof()) {
    error.reason = "cannot read the policy";
    return std::nullopt;
  }
  return parse(text, file.string(), error);
}

}  // namespace auscult
