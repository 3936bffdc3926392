#include "cli/ChartJson.h"

#include "chart/ChartEntry.h"
#include "chart/ErrorChartEntry.h"
#include "chart/Html.h"
#include "chart/SummaryChartEntry.h"
#include "platform/FourCharCode.h"

#include <algorithm>

namespace auscult {
namespace {

using nlohmann::json;

json textOrNull(const std::string& text)
{
  return text.empty() ? json(nullptr) : json(text);
}

json hexOf(const std::vector<uint8_t>& bytes)
{
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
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

}  // namespace auscult
