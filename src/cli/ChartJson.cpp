#include "cli/ChartJson.h"

#include "chart/ChartEntry.h"
#include "chart/ErrorChartEntry.h"
#include "chart/SummaryChartEntry.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <string_view>

namespace auscult {
namespace {

// Patch data as upper-case hex without blanks.
std::string hexOf(const std::vector<uint8_t>& bytes)
{
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

// The UTF-8 sequence at the start of TEXT, checked against Unicode's table
// of well-formed byte sequences (no overlong forms, no surrogates, nothing
// above U+10FFFF). A malformed one is as long as the bytes that could still
// have begun a well-formed sequence, at least one: the bytes one U+FFFD
// stands for.
struct Utf8Sequence {
  size_t length;
  bool wellFormed;
};

Utf8Sequence utf8SequenceAt(std::string_view text)
{
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  size_t length = 0;
  uint8_t low = 0x80;  // the range of the second byte
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return {1, false};
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= text.size() || byte(i) < (i == 1 ? low : 0x80) || byte(i) > (i == 1 ? high : 0xBF))
      return {i, false};
  }
  return {length, true};
}

// The escape of a control character: the short form where JSON has one,
// else \u00XX in lower-case hex.
std::string controlEscape(uint8_t c)
{
  switch (c) {
  case '\b':
    return "\\b";
  case '\t':
    return "\\t";
  case '\n':
    return "\\n";
  case '\f':
    return "\\f";
  case '\r':
    return "\\r";
  default:
    return fmt::format("\\u{:04x}", c);
  }
}

// Writes compact JSON into a string. Callers give object keys in sorted
// order, the order the JSON has always had.
class JsonWriter {
public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  JsonWriter& open(char bracket)
  {
    separate();
    out_ += bracket;
    first_ = true;
    return *this;
  }
  JsonWriter& close(char bracket)
  {
    out_ += bracket;
    first_ = false;
    return *this;
  }
  // NAME is one of this file's own keys: plain ASCII, needing no escape.
  JsonWriter& key(std::string_view name)
  {
    separate();
    out_ += '"';
    out_ += name;
    out_ += "\":";
    first_ = true;  // the value that follows takes no comma
    return *this;
  }
  JsonWriter& string(std::string_view text)
  {
    separate();
    appendString(text);
    return *this;
  }
  JsonWriter& textOrNull(std::string_view text) { return text.empty() ? literal("null") : string(text); }
  JsonWriter& number(uint64_t value) { return digits(fmt::format_int(value)); }
  JsonWriter& signedNumber(int64_t value) { return digits(fmt::format_int(value)); }
  JsonWriter& boolean(bool value) { return literal(value ? "true" : "false"); }
  // A number with a fraction, in the fewest digits that read back the same.
  JsonWriter& real(double value) { return std::isfinite(value) ? literal(fmt::format("{}", value)) : null(); }
  JsonWriter& null() { return literal("null"); }

private:
  // A number's digits, formatted on the stack.
  JsonWriter& digits(const fmt::format_int& number) { return literal(std::string_view(number.data(), number.size())); }
  JsonWriter& literal(std::string_view text)
  {
    separate();
    out_ += text;
    return *this;
  }
  void separate()
  {
    if (!first_)
      out_ += ',';
    first_ = false;
  }

  // Well-formed UTF-8 goes out as it is, with '"' and '\\' escaped and
  // control characters written as escapes; each malformed sequence becomes
  // one U+FFFD. This is the text nlohmann::json's dump() gives with its
  // replacing error handler, against which the tests check it.
  void appendString(std::string_view text)
  {
    static constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
    out_ += '"';
    for (size_t i = 0; i < text.size();) {
      // Most text is plain ASCII: it goes out a run at a time.
      const size_t plain = plainRunAt(text, i);
      if (plain > i) {
        out_.append(text.substr(i, plain - i));
        i = plain;
        continue;
      }
      const auto c = static_cast<uint8_t>(text[i]);
      if (c < 0x80) {
        if (c < 0x20) {
          out_ += controlEscape(c);
        } else {
          if (c == '"' || c == '\\')
            out_ += '\\';
          out_ += static_cast<char>(c);
        }
        ++i;
        continue;
      }
      const Utf8Sequence sequence = utf8SequenceAt(text.substr(i));
      if (sequence.wellFormed)
        out_.append(text.substr(i, sequence.length));
      else
        out_ += kReplacementCharacter;
      i += sequence.length;
    }
    out_ += '"';
  }

  // Where the run of printable ASCII without '"' or '\\' that starts at
  // START in TEXT ends.
  static size_t plainRunAt(std::string_view text, size_t start)
  {
    static constexpr std::array<bool, 256> kPlain = [] {
      std::array<bool, 256> plain{};
      for (size_t c = 0x20; c < 0x80; ++c)
        plain[c] = c != '"' && c != '\\';
      return plain;
    }();
    size_t end = start;
    while (end < text.size() && kPlain[static_cast<uint8_t>(text[end])])
      ++end;
    return end;
  }

  std::string& out_;
  bool first_ = true;
};

void writeTreatmentIndexes(JsonWriter& out, const std::vector<std::shared_ptr<Treatment>>& attached,
                           const std::vector<std::shared_ptr<Treatment>>& all)
{
  out.open('[');
  for (const auto& treatment : attached) {
    const auto found = std::find(all.begin(), all.end(), treatment);
    if (found != all.end())
      out.number(static_cast<uint64_t>(found - all.begin()));
  }
  out.close(']');
}

// One row of the chart, its keys in sorted order.
void writeEntry(JsonWriter& out, const ChartEntry& entry, const std::vector<std::shared_ptr<Treatment>>& all)
{
  const auto* error = dynamic_cast<const ErrorChartEntry*>(&entry);
  out.open('{');
  if (const std::optional<uint32_t> code = entry.describedCode())
    out.key("code").string(*code == 0 ? std::string() : stringWithFourCharCode(*code));
  if (error != nullptr) {
    out.key("description").string(error->plainDescription());
    out.key("descriptionKey").textOrNull(error->description().key);
  }
  out.key("errors").open('[');
  for (const ChartEntryError& note : entry.errors())
    out.string(note.plainDescription());
  out.close(']');
  out.key("fields").open('[');
  for (const ChartEntryContent& content : entry.contents()) {
    out.open('{');
    out.key("bytes").string(content.bytesString());
    out.key("error").boolean(content.error());
    out.key("name").string(content.plainName());
    out.key("nameKey").textOrNull(content.name().key);
    out.key("value").string(content.plainValue());
    out.close('}');
  }
  out.close(']');
  out.key("indented").boolean(entry.isIndented());
  out.key("kind").string(entry.kind());
  if (const std::optional<uint64_t> length = entry.describedLength())
    out.key("length").number(*length);
  out.key("level").number(entry.level());
  // Where a chunk lies in the file: its header's first byte and its bytes
  // with header and pad byte, as far as the file holds them.
  if (const std::optional<FileRegion>& region = entry.region(); region && entry.kind() == "chunk") {
    out.key("offset").number(region->start);
    out.key("size").number(region->length());
  }
  out.key("title").string(entry.plainTitle());
  out.key("titleKey").textOrNull(entry.title().key);
  out.key("treatments");
  if (error != nullptr)
    writeTreatmentIndexes(out, error->treatments(), all);
  else if (const auto* summary = dynamic_cast<const SummaryChartEntry*>(&entry))
    writeTreatmentIndexes(out, summary->treatments(), all);
  else
    out.open('[').close(']');
  out.close('}');
}

// What the treatment's trial found, or null when it was not tried.
void writeOutcome(JsonWriter& out, const TreatmentOutcome& outcome)
{
  if (!outcome.tried) {
    out.null();
    return;
  }
  out.open('{');
  out.key("audioBytesInCopy").number(outcome.audioBytesInCopy);
  out.key("audioBytesInSource").number(outcome.audioBytesInSource);
  out.key("audioBytesKept").number(outcome.audioBytesKept);
  out.key("frames");
  if (outcome.frames)
    out.number(*outcome.frames);
  else
    out.null();
  out.key("steps").number(outcome.steps);
  out.key("stillNeeds").open('[');
  for (const std::string& name : outcome.stillNeeds)
    out.string(name);
  out.close(']');
  out.key("verdict").string(nameOfVerdict(outcome.verdict));
  out.close('}');
}

// The repair plan, or null when no plan reaches a clean copy.
void writeRepairPlan(JsonWriter& out, const Treatment* plan)
{
  if (plan == nullptr) {
    out.null();
    return;
  }
  out.open('{');
  out.key("description").string(plan->plainDescription());
  out.key("name").string(plan->plainName());
  out.key("outcome");
  writeOutcome(out, plan->outcome());
  out.key("prognosis").number(plan->prognosis());
  out.key("steps").open('[');
  for (const auto& step : plan->steps())
    out.string(step->plainName());
  out.close(']');
  out.close('}');
}

// One treatment, its keys in sorted order.
void writeTreatment(JsonWriter& out, const Treatment& treatment)
{
  out.open('{');
  out.key("description").string(treatment.plainDescription());
  out.key("descriptionKey").textOrNull(treatment.description().key);
  out.key("fileLength").number(treatment.fileLength());
  out.key("name").string(treatment.plainName());
  out.key("nameKey").textOrNull(treatment.name().key);
  out.key("outcome");
  writeOutcome(out, treatment.outcome());
  out.key("patches").open('[');
  for (const auto& patch : treatment.dataTreatments()) {
    out.open('{');
    out.key("data").string(hexOf(patch->data()));
    out.key("position").number(patch->position());
    out.close('}');
  }
  out.close(']');
  out.key("prognosis").number(treatment.prognosis());
  out.key("rewrite").boolean(treatment.rewrite());
  out.close('}');
}

}  // namespace

std::string wellFormedUTF8(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      out += text[i++];
      continue;
    }
    const Utf8Sequence sequence = utf8SequenceAt(text.substr(i));
    out.append(sequence.wellFormed ? text.substr(i, sequence.length) : std::string_view("\xEF\xBF\xBD"));
    i += sequence.length;
  }
  return out;
}

std::optional<int64_t> nanosecondsSinceEpoch(const std::optional<std::chrono::system_clock::time_point>& time)
{
  if (!time)
    return std::nullopt;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time->time_since_epoch()).count();
}

std::string verdictOf(const Chart& chart)
{
  for (const auto& entry : chart) {
    if (const auto* summary = dynamic_cast<const SummaryChartEntry*>(entry.get()))
      return std::string(nameOfVerdict(summary->verdict()));
  }
  return "failed";
}

void writePolicyValue(JsonWriter& out, const PolicyValue& value)
{
  if (const auto* number = std::get_if<int64_t>(&value))
    out.signedNumber(*number);
  else if (const auto* real = std::get_if<double>(&value))
    out.real(*real);
  else if (const auto* truth = std::get_if<bool>(&value))
    out.boolean(*truth);
  else
    out.string(std::get<std::string>(value));
}

void writePolicies(JsonWriter& out, const std::vector<PolicyVerdict>& policies)
{
  out.open('[');
  for (const PolicyVerdict& policy : policies) {
    out.open('{');
    out.key("name").string(policy.policy->name);
    out.key("pass").boolean(policy.pass);
    out.key("rules").open('[');
    for (const RuleVerdict& rule : policy.rules) {
      out.open('{');
      out.key("found");
      if (rule.found)
        writePolicyValue(out, *rule.found);
      else
        out.null();
      out.key("level").string(nameOfLevel(rule.rule->level));
      out.key("name").string(rule.rule->name);
      out.key("result").string(nameOfRuleResult(rule.result));
      out.close('}');
    }
    out.close(']');
    out.close('}');
  }
  out.close(']');
}

std::string chartJsonText(const Clinic& clinic, uint64_t size, std::optional<int64_t> modified,
                          std::optional<std::string> sourceAudioMD5, const std::vector<PolicyVerdict>* policies)
{
  std::string text;
  text.reserve(4096);  // the chart of a clean file, grown once or never
  JsonWriter out(text);
  out.open('{');
  out.key("audio_md5").textOrNull(clinic.deepCheck() ? clinic.deepCheck()->audioMD5Text() : std::string());
  out.key("doctor").textOrNull(clinic.doctorName());
  out.key("entries").open('[');
  for (const auto& entry : clinic.chart())
    writeEntry(out, *entry, clinic.treatments());
  out.close(']');
  out.key("file").string(clinic.patientURL().string());
  out.key("mtime");
  if (modified)
    out.signedNumber(*modified);
  else
    out.null();
  if (policies) {
    out.key("policies");
    writePolicies(out, *policies);
  }
  out.key("repair");
  writeRepairPlan(out, clinic.repairPlan().get());
  out.key("size").number(size);
  if (sourceAudioMD5)
    out.key("source_audio_md5").textOrNull(*sourceAudioMD5);
  out.key("treatments").open('[');
  for (const auto& treatment : clinic.treatments())
    writeTreatment(out, *treatment);
  out.close(']');
  out.key("verdict").string(verdictOf(clinic.chart()));
  out.close('}');
  return text;
}

}  // namespace auscult
