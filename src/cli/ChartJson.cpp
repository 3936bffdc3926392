#include "cli/ChartJson.h"

#include "chart/ChartEntry.h"
#include "chart/ErrorChartEntry.h"
#include "chart/Html.h"
#include "chart/SummaryChartEntry.h"
#include "platform/FourCharCode.h"

#include <algorithm>
#include <fmt/format.h>
#include <string_view>

namespace auscult {
namespace {

using nlohmann::json;

json textOrNull(const std::string& text)
{
  return text.empty() ? json(nullptr) : json(text);
}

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

json treatmentIndexes(const std::vector<std::shared_ptr<Treatment>>& attached,
                      const std::vector<std::shared_ptr<Treatment>>& all)
{
  json indexes = json::array();
  for (const auto& treatment : attached) {
    const auto found = std::find(all.begin(), all.end(), treatment);
    if (found != all.end())
      indexes.push_back(found - all.begin());
  }
  return indexes;
}

json entryJson(const ChartEntry& entry, const std::vector<std::shared_ptr<Treatment>>& all)
{
  json object = {
      {"kind", std::string(entry.kind())},
      // Chunk rows hold the code's text as it is; other titles are page fragments.
      {"title", entry.kind() == "chunk" ? entry.title().text : htmlUnescape(entry.title().text)},
      {"titleKey", textOrNull(entry.title().key)},
      {"level", entry.level()},
      {"indented", entry.isIndented()},
  };
  if (const std::optional<uint32_t> code = entry.describedCode())
    object["code"] = *code == 0 ? std::string() : stringWithFourCharCode(*code);
  if (const std::optional<uint64_t> length = entry.describedLength())
    object["length"] = *length;
  if (const auto* error = dynamic_cast<const ErrorChartEntry*>(&entry)) {
    object["description"] = htmlUnescape(error->description().text);
    object["descriptionKey"] = textOrNull(error->description().key);
  }
  json fields = json::array();
  for (const ChartEntryContent& content : entry.contents()) {
    fields.push_back({{"name", htmlUnescape(content.name().text)},
                      {"nameKey", textOrNull(content.name().key)},
                      {"bytes", content.bytesString()},
                      {"value", htmlUnescape(content.valueString())},
                      {"error", content.error()}});
  }
  object["fields"] = fields;
  json errors = json::array();
  for (const ChartEntryError& note : entry.errors())
    errors.push_back(htmlUnescape(note.description().text));
  object["errors"] = errors;
  object["treatments"] = json::array();
  if (const auto* error = dynamic_cast<const ErrorChartEntry*>(&entry))
    object["treatments"] = treatmentIndexes(error->treatments(), all);
  else if (const auto* summary = dynamic_cast<const SummaryChartEntry*>(&entry))
    object["treatments"] = treatmentIndexes(summary->treatments(), all);
  return object;
}

json treatmentJson(const Treatment& treatment)
{
  json patches = json::array();
  for (const auto& patch : treatment.dataTreatments())
    patches.push_back({{"position", patch->position()}, {"data", hexOf(patch->data())}});
  return {
      {"name", htmlUnescape(treatment.name().text)},
      {"nameKey", textOrNull(treatment.name().key)},
      {"description", htmlUnescape(treatment.description().text)},
      {"descriptionKey", textOrNull(treatment.description().key)},
      {"prognosis", treatment.prognosis()},
      {"rewrite", treatment.rewrite()},
      {"fileLength", treatment.fileLength()},
      {"patches", patches},
  };
}

// The length of the well-formed UTF-8 sequence at the start of TEXT (Unicode's
// table of well-formed byte sequences: no overlong forms, no surrogates,
// nothing above U+10FFFF); 0 when it is not one.
size_t utf8SequenceLength(std::string_view text)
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
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high)
    return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF)
      return 0;
  }
  return length;
}

// Writes compact JSON into a string. Callers give object keys in sorted
// order, as the library's objects keep them.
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
  JsonWriter& key(std::string_view name)
  {
    separate();
    appendString(name);
    out_ += ':';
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
  JsonWriter& number(uint64_t value) { return literal(fmt::format_int(value).str()); }
  JsonWriter& boolean(bool value) { return literal(value ? "true" : "false"); }

private:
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

  // Well-formed UTF-8 goes out as it is, with '"' and '\\' escaped; a
  // control character or a malformed byte is left to the library's own
  // escaping, so the text is the same as its dump() would give.
  void appendString(std::string_view text)
  {
    const size_t start = out_.size();
    out_ += '"';
    for (size_t i = 0; i < text.size();) {
      const auto c = static_cast<uint8_t>(text[i]);
      if (c >= 0x20 && c < 0x80) {
        if (c == '"' || c == '\\')
          out_ += '\\';
        out_ += static_cast<char>(c);
        ++i;
        continue;
      }
      const size_t length = c < 0x80 ? 0 : utf8SequenceLength(text.substr(i));
      if (length == 0) {
        out_.resize(start);
        out_ += json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
        return;
      }
      out_.append(text.substr(i, length));
      i += length;
    }
    out_ += '"';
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

// The keys of entryJson(), in sorted order.
void writeEntry(JsonWriter& out, const ChartEntry& entry, const std::vector<std::shared_ptr<Treatment>>& all)
{
  const auto* error = dynamic_cast<const ErrorChartEntry*>(&entry);
  out.open('{');
  if (const std::optional<uint32_t> code = entry.describedCode())
    out.key("code").string(*code == 0 ? std::string() : stringWithFourCharCode(*code));
  if (error != nullptr) {
    out.key("description").string(htmlUnescape(error->description().text));
    out.key("descriptionKey").textOrNull(error->description().key);
  }
  out.key("errors").open('[');
  for (const ChartEntryError& note : entry.errors())
    out.string(htmlUnescape(note.description().text));
  out.close(']');
  out.key("fields").open('[');
  for (const ChartEntryContent& content : entry.contents()) {
    out.open('{');
    out.key("bytes").string(content.bytesString());
    out.key("error").boolean(content.error());
    out.key("name").string(htmlUnescape(content.name().text));
    out.key("nameKey").textOrNull(content.name().key);
    out.key("value").string(htmlUnescape(content.valueString()));
    out.close('}');
  }
  out.close(']');
  out.key("indented").boolean(entry.isIndented());
  const bool chunk = entry.kind() == "chunk";
  out.key("kind").string(entry.kind());
  if (const std::optional<uint64_t> length = entry.describedLength())
    out.key("length").number(*length);
  out.key("level").number(entry.level());
  // Chunk rows hold the code's text as it is; other titles are page fragments.
  out.key("title").string(chunk ? entry.title().text : htmlUnescape(entry.title().text));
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

// The keys of treatmentJson(), in sorted order.
void writeTreatment(JsonWriter& out, const Treatment& treatment)
{
  out.open('{');
  out.key("description").string(htmlUnescape(treatment.description().text));
  out.key("descriptionKey").textOrNull(treatment.description().key);
  out.key("fileLength").number(treatment.fileLength());
  out.key("name").string(htmlUnescape(treatment.name().text));
  out.key("nameKey").textOrNull(treatment.name().key);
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

std::string verdictOf(const Chart& chart)
{
  for (const auto& entry : chart) {
    if (dynamic_cast<const SummaryChartEntry*>(entry.get()) == nullptr)
      continue;
    switch (entry->level()) {
    case ChartEntryLevelDone:
      return "done";
    case ChartEntryLevelWarning:
      return "repairable";
    case ChartEntryLevelError:
      return "broken";
    default:
      break;
    }
  }
  return "failed";
}

json chartJson(const Clinic& clinic, uint64_t size)
{
  json entries = json::array();
  for (const auto& entry : clinic.chart())
    entries.push_back(entryJson(*entry, clinic.treatments()));
  json treatments = json::array();
  for (const auto& treatment : clinic.treatments())
    treatments.push_back(treatmentJson(*treatment));
  return {
      {"file", clinic.patientURL().string()},
      {"size", size},
      {"doctor", textOrNull(clinic.doctorName())},
      {"verdict", verdictOf(clinic.chart())},
      {"entries", entries},
      {"treatments", treatments},
  };
}

std::string chartJsonText(const Clinic& clinic, uint64_t size)
{
  std::string text;
  JsonWriter out(text);
  out.open('{');
  out.key("doctor").textOrNull(clinic.doctorName());
  out.key("entries").open('[');
  for (const auto& entry : clinic.chart())
    writeEntry(out, *entry, clinic.treatments());
  out.close(']');
  out.key("file").string(clinic.patientURL().string());
  out.key("size").number(size);
  out.key("treatments").open('[');
  for (const auto& treatment : clinic.treatments())
    writeTreatment(out, *treatment);
  out.close(']');
  out.key("verdict").string(verdictOf(clinic.chart()));
  out.close('}');
  return text;
}

}  // namespace auscult
