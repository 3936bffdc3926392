/*
 * Walks a clinic's chart and its list of treatments and turns them into one JSON object.
 * chartJson() is the entry point; the helpers in the oracle namespace each convert one kind of
 * object and keep no state. Entries refer to treatments by position, so the list handed to
 * entryJson() has to be the one written out as "treatments".
 */
#pragma once

// The command line's JSON built as a nlohmann::json tree: the oracle that the
// directly written chartJsonText() is checked against, byte for byte, by the
// tests, the fuzzer and the benchmarks. The tree's dump() sorts the keys and
// escapes the strings on its own, so it is an independent writer.

#include "chart/ErrorChartEntry.h"
#include "chart/SummaryChartEntry.h"
#include "cli/ChartJson.h"
#include "clinic/Clinic.h"
#include "platform/FourCharCode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace auscult::test {

namespace oracle {

using nlohmann::json;

// An empty text becomes null rather than "", so a reader sees a missing key or name as absent.
inline json textOrNull(const std::string& text)
{
  return text.empty() ? json(nullptr) : json(text);
}

// Two uppercase digits per byte, high half first, with no separators: the bytes 0x0A 0xFF give
// "0AFF".
inline std::string hexOf(const std::vector<uint8_t>& bytes)
{
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

// Finds each attached treatment in ALL by comparing shared pointers, so it must be the same
// object, not an equal one. With ALL = {a, b, c}, attached {c, a} gives [2, 0]. A treatment that
// ALL lacks is left out, and no attached treatments give an empty array.
inline json treatmentIndexes(const std::vector<std::shared_ptr<Treatment>>& attached,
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

// The first five members are present for every entry; "code", "length", "offset", "size" and the
// description pair appear only when the entry has them.
inline json entryJson(const ChartEntry& entry, const std::vector<std::shared_ptr<Treatment>>& all)
{
  json object = {
      {"kind", std::string(entry.kind())},
      {"title", entry.plainTitle()},
      {"titleKey", textOrNull(entry.title().key)},
      {"level", entry.level()},
      {"indented", entry.isIndented()},
  };
  // A code of 0 is written as an empty string, which differs from an entry without a code: that
  // one has no "code" member.
  if (const std::optional<uint32_t> code = entry.describedCode())
    object["code"] = *code == 0 ? std::string() : stringWithFourCharCode(*code);
  if (const std::optional<uint64_t> length = entry.describedLength())
    object["length"] = *length;
  // Having a region is not enough: only entries of kind "chunk" report where they lie.
  if (const std::optional<FileRegion>& region = entry.region(); region && entry.kind() == "chunk") {
    object["offset"] = region->start;
    object["size"] = region->length();
  }
  if (const auto* error = dynamic_cast<const ErrorChartEntry*>(&entry)) {
    object["description"] = error->plainDescription();
    object["descriptionKey"] = textOrNull(error->description().key);
  }
  json fields = json::array();
  for (const ChartEntryContent& content : entry.contents()) {
    // Each inner pair starts with a string, so nlohmann::json reads the outer braces as an object,
    // not as an array of arrays.
    fields.push_back({{"name", content.plainName()},
                      {"nameKey", textOrNull(content.name().key)},
                      {"bytes", content.bytesString()},
                      {"value", content.plainValue()},
                      {"error", content.error()}});
  }
  object["fields"] = fields;
  json errors = json::array();
  for (const ChartEntryError& note : entry.errors())
    errors.push_back(note.plainDescription());
  object["errors"] = errors;
  // Set before the casts so that entries of other types still carry an empty array.
  object["treatments"] = json::array();
  if (const auto* error = dynamic_cast<const ErrorChartEntry*>(&entry))
    object["treatments"] = treatmentIndexes(error->treatments(), all);
  else if (const auto* summary = dynamic_cast<const SummaryChartEntry*>(&entry))
    object["treatments"] = treatmentIndexes(summary->treatments(), all);
  return object;
}

// An untried treatment gives null, so its counts can't be mistaken for measured results. In a
// tried one, "frames" alone may be null, when the outcome holds no frame count.
inline json outcomeJson(const TreatmentOutcome& outcome)
{
  if (!outcome.tried)
    return nullptr;
  return {
      {"verdict", std::string(nameOfVerdict(outcome.verdict))},
      {"audioBytesKept", outcome.audioBytesKept},
      {"audioBytesInSource", outcome.audioBytesInSource},
      {"audioBytesInCopy", outcome.audioBytesInCopy},
      {"frames", outcome.frames ? json(*outcome.frames) : json(nullptr)},
      {"steps", outcome.steps},
      {"stillNeeds", outcome.stillNeeds},
  };
}

// No plan gives null. The top-level "steps" are the names of the plan's own steps; those inside
// "outcome" come from the outcome and are a separate list.
inline json repairPlanJson(const Treatment* plan)
{
  if (plan == nullptr)
    return nullptr;
  json steps = json::array();
  for (const auto& step : plan->steps())
    steps.push_back(step->plainName());
  return {
      {"name", plan->plainName()},
      {"description", plan->plainDescription()},
      {"prognosis", plan->prognosis()},
      {"outcome", outcomeJson(plan->outcome())},
      {"steps", steps},
  };
}

// Patches keep the order of dataTreatments(), each with its position as a number and its data as
// hex text.
inline json treatmentJson(const Treatment& treatment)
{
  json patches = json::array();
  for (const auto& patch : treatment.dataTreatments())
    patches.push_back({{"position", patch->position()}, {"data", hexOf(patch->data())}});
  return {
      {"name", treatment.plainName()},
      {"nameKey", textOrNull(treatment.name().key)},
      {"description", treatment.plainDescription()},
      {"descriptionKey", textOrNull(treatment.description().key)},
      {"prognosis", treatment.prognosis()},
      {"rewrite", treatment.rewrite()},
      {"fileLength", treatment.fileLength()},
      {"patches", patches},
      {"outcome", outcomeJson(treatment.outcome())},
  };
}

}  // namespace oracle

// The chart of CLINIC's last admission, whose file has SIZE bytes and was
// last changed MODIFIED nanoseconds after the epoch, as the JSON object of
// auscult-cli --json.
inline nlohmann::json chartJson(const Clinic& clinic, uint64_t size, std::optional<int64_t> modified)
{
  using oracle::json;
  // Passes the same clinic.treatments() that the loop below writes out, in the same order, so
  // index 2 in an entry means the third element of "treatments".
  json entries = json::array();
  for (const auto& entry : clinic.chart())
    entries.push_back(oracle::entryJson(*entry, clinic.treatments()));
  json treatments = json::array();
  for (const auto& treatment : clinic.treatments())
    treatments.push_back(oracle::treatmentJson(*treatment));
  // An unset MODIFIED becomes null, not 0, which would be a real time. "audio_md5" is null both
  // without a deep check and when the check's text is empty.
  return {
      {"file", clinic.patientURL().string()},
      {"size", size},
      {"mtime", modified ? json(*modified) : json(nullptr)},
      {"doctor", oracle::textOrNull(clinic.doctorName())},
      {"verdict", verdictOf(clinic.chart())},
      {"entries", entries},
      {"treatments", treatments},
      {"repair", oracle::repairPlanJson(clinic.repairPlan().get())},
      {"audio_md5", oracle::textOrNull(clinic.deepCheck() ? clinic.deepCheck()->audioMD5Text() : std::string())},
  };
}

}  // namespace auscult::test
