/*
 * Holds the table of fields a policy can name, resolves names against it and prints it as help
 * text. Lookup and listing both walk kFields, so one new row serves both. A row whose name ends in
 * '.' is a family: the rest of the given name becomes the member, which memberFault checks before
 * a PolicyField is made. A resolved field keeps a pointer to its row, from which its type and
 * source are read.
 */
#include "policy/PolicyFields.h"

#include <fmt/format.h>

namespace auscult {
namespace {

using Type = PolicyFieldType;
using Source = PolicyFieldSource;

// The rows below hold spans over these arrays rather than copies, so the arrays must last as long
// as the table. Their order is the order in which the help text lists the values.
constexpr std::string_view kVerdicts[] = {"done", "flawed", "repairable", "broken", "failed"};
constexpr std::string_view kContainers[] = {"WAVE", "RIFX", "RF64", "BW64", "Wave64", "AIFF", "AIFF-C", "CAF", "AU"};
constexpr std::string_view kByteOrders[] = {"little", "big"};

// Lookup takes the first row that fits and the help text keeps this order. An exact name that
// began with a family's prefix would have to stand above that family, or the family would claim it
// first. Rows without a fifth entry get an empty span, meaning that no fixed set of values is
// listed.
constexpr PolicyFieldDefinition kFields[] = {
    {"verdict", Type::text, Source::diagnosis, "the diagnosis's verdict", kVerdicts},
    {"size", Type::number, Source::diagnosis, "the file's length in bytes"},
    {"container", Type::text, Source::diagnosis, "the kind of file", kContainers},
    {"encoding", Type::text, Source::diagnosis,
     "the encoding as the file names it: a WAVE format tag (\"0x0001\"; the subformat's for EXTENSIBLE), "
     "an AIFF-C compression type (\"NONE\", \"sowt\"), a CAF format ID (\"lpcm\"), an AU encoding number (\"3\")"},
    {"channels", Type::number, Source::diagnosis, "channels"},
    {"sample_rate", Type::number, Source::diagnosis, "frames a second"},
    {"bits", Type::number, Source::diagnosis, "bits a sample"},
    {"frames", Type::number, Source::diagnosis, "frames of audio"},
    {"duration", Type::number, Source::diagnosis, "seconds of audio"},
    {"byte_order", Type::text, Source::diagnosis, "the byte order of samples wider than a byte", kByteOrders},
    {"chunk.", Type::chunk, Source::diagnosis,
     "a chunk by its four-character ID (\"chunk.fmt \", \"chunk.bext\"): whether the file holds it, and where "
     "(the offset of its first occurrence)"},
    {"bext.description", Type::text, Source::bext, "bext Description"},
    {"bext.originator", Type::text, Source::bext, "bext Originator"},
    {"bext.originator_reference", Type::text, Source::bext, "bext OriginatorReference"},
    {"bext.origination_date", Type::text, Source::bext, "bext OriginationDate, as written (yyyy-mm-dd)"},
    {"bext.origination_time", Type::text, Source::bext, "bext OriginationTime, as written (hh:mm:ss)"},
    {"bext.time_reference", Type::number, Source::bext, "bext TimeReference: samples since midnight"},
    {"bext.version", Type::number, Source::bext, "bext Version"},
    {"bext.umid", Type::text, Source::bext, "bext UMID as upper-case hex; absent when all zero"},
    {"bext.loudness_value", Type::number, Source::bext, "bext LoudnessValue in LUFS (version 2; absent when not set)"},
    {"bext.loudness_range", Type::number, Source::bext, "bext LoudnessRange in LU (version 2; absent when not set)"},
    {"bext.max_true_peak_level", Type::number, Source::bext,
     "bext MaxTruePeakLevel in dBTP (version 2; absent when not set)"},
    {"bext.max_momentary_loudness", Type::number, Source::bext,
     "bext MaxMomentaryLoudness in LUFS (version 2; absent when not set)"},
    {"bext.max_short_term_loudness", Type::number, Source::bext,
     "bext MaxShortTermLoudness in LUFS (version 2; absent when not set)"},
    {"bext.coding_history", Type::text, Source::bext, "bext CodingHistory, every line"},
    {"ixml.project", Type::text, Source::ixml, "iXML PROJECT"},
    {"ixml.scene", Type::text, Source::ixml, "iXML SCENE"},
    {"ixml.take", Type::text, Source::ixml, "iXML TAKE"},
    {"ixml.tape", Type::text, Source::ixml, "iXML TAPE"},
    {"ixml.circled", Type::text, Source::ixml, "iXML CIRCLED"},
    {"ixml.note", Type::text, Source::ixml, "iXML NOTE"},
    {"ixml.ubits", Type::text, Source::ixml, "iXML UBITS"},
    {"ixml.file_uid", Type::text, Source::ixml, "iXML FILE_UID"},
    {"ixml.timecode_rate", Type::text, Source::ixml, "iXML SPEED/TIMECODE_RATE, as written (\"25/1\")"},
    {"ixml.timecode_flag", Type::text, Source::ixml, "iXML SPEED/TIMECODE_FLAG (\"DF\", \"NDF\")"},
    {"ixml.file_sample_rate", Type::number, Source::ixml, "iXML SPEED/FILE_SAMPLE_RATE"},
    {"ixml.bit_depth", Type::number, Source::ixml, "iXML SPEED/AUDIO_BIT_DEPTH"},
    {"ixml.timestamp_samples", Type::number, Source::ixml,
     "iXML SPEED/TIMESTAMP_SAMPLES_SINCE_MIDNIGHT (_HI and _LO joined)"},
    {"ixml.timestamp_sample_rate", Type::number, Source::ixml, "iXML SPEED/TIMESTAMP_SAMPLE_RATE"},
    {"ixml.track_count", Type::number, Source::ixml, "iXML TRACK_LIST/TRACK_COUNT"},
    {"ixml.family_uid", Type::text, Source::ixml, "iXML FILE_SET/FAMILY_UID"},
    {"ixml.original_filename", Type::text, Source::ixml, "iXML HISTORY/ORIGINAL_FILENAME"},
    {"info.", Type::text, Source::info,
     "a RIFF LIST INFO text by its four-character key (\"info.INAM\", \"info.ICRD\", \"info.IARL\")"},
    {"id3.", Type::text, Source::id3,
     "an ID3v2 frame of an id3 chunk by its ID (\"id3.TIT2\"): the text of text frames, \"\" for others"},
    {"md5.stored", Type::text, Source::checksum, "the MD5 chunk's 16 bytes as lower-case hex, as they lie"},
    {"md5.audio", Type::text, Source::checksum, "the audio's MD5 as lower-case hex (--deep; n/a without)"},
    {"md5.verified", Type::truth, Source::checksum,
     "whether the MD5 chunk matches the audio in either byte order (--deep; n/a without)"},
};

// Blank (0x20) counts and DEL (0x7F) does not. Bytes from 0x80 up are refused whether char is
// signed or not: as negative numbers they fail the first test, as positive ones the second.
bool isCodeCharacter(char c)
{
  return c >= 0x20 && c < 0x7F;
}

// What a family's member must look like; empty when MEMBER fits.
std::string memberFault(std::string_view family, std::string_view member)
{
  if (family == "id3.") {
    // "TIT2" and the three-letter "TT2" fit; "tit2" fails on its case and an empty member on its
    // length.
    const bool fits = (member.size() == 3 || member.size() == 4) &&
                      member.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string_view::npos;
    return fits ? "" : "an ID3v2 frame ID is three or four upper-case letters or digits";
  }
  // This covers the remaining families, chunk and info. The length must be exactly four, so "fmt "
  // fits while "fmt" is refused, and the message tells the user to pad it. Case is left alone,
  // since lower-case codes such as "data" are ordinary.
  bool fits = member.size() == 4;
  for (const char c : member)
    fits = fits && isCodeCharacter(c);
  return fits ? "" : "a four-character code is four printable ASCII characters (pad with blanks: \"fmt \")";
}

}  // namespace

std::span<const PolicyFieldDefinition> policyFields()
{
  return kFields;
}

// WHY is written only on failure; on success it keeps whatever it held. The match is exact in case
// and blanks, because a trailing blank can belong to a chunk's code.
std::optional<PolicyField> policyFieldNamed(std::string_view name, std::string& why)
{
  for (const PolicyFieldDefinition& definition : kFields) {
    const bool family = definition.name.ends_with('.');
    // The definition pointer refers to a row of kFields, which has static storage, so the field
    // may be kept and copied freely.
    if (!family && name == definition.name)
      return PolicyField{std::string(name), &definition, {}};
    // "chunk.fmt " starts with the six characters "chunk.", which leaves the member "fmt ". A bare
    // "chunk." also gets here, with an empty member that memberFault turns down.
    if (family && name.starts_with(definition.name)) {
      const std::string_view member = name.substr(definition.name.size());
      // Once a prefix matches, a bad member ends the search, so the user reads what is wrong with
      // the code instead of "unknown field".
      if (std::string fault = memberFault(definition.name, member); !fault.empty()) {
        why = fmt::format("\"{}\": {}", name, fault);
        return std::nullopt;
      }
      return PolicyField{std::string(name), &definition, std::string(member)};
    }
  }
  why = fmt::format("unknown field \"{}\" (auscult-cli policy --fields lists them)", name);
  return std::nullopt;
}

std::string_view nameOfFieldType(PolicyFieldType type)
{
  switch (type) {
  case PolicyFieldType::number: return "number";
  case PolicyFieldType::text: return "text";
  case PolicyFieldType::truth: return "true/false";
  case PolicyFieldType::chunk: return "chunk";
  }
  // The switch has no default, so that a compiler can warn when a new type lacks a word; this line
  // serves only values outside the enumeration.
  return "";
}

std::string policyFieldsText()
{
  std::string text;
  for (const PolicyFieldDefinition& definition : kFields) {
    // A family is shown with ID in place of its member, as in "chunk.ID".
    const std::string name = definition.name.ends_with('.') ? fmt::format("{}ID", definition.name) : std::string(definition.name);
    // The widths are minimums, not limits. The longest name, "bext.max_short_term_loudness", has
    // 28 characters and fits in 30, and "true/false" fills its 10 exactly; anything longer would
    // push the rest of its line to the right.
    text += fmt::format("{:<30} {:<10} {}", name, nameOfFieldType(definition.type), definition.meaning);
    if (!definition.values.empty()) {
      text += ": ";
      // The byte order row, for example, ends in: "little", "big".
      for (size_t i = 0; i < definition.values.size(); ++i)
        text += fmt::format("{}\"{}\"", i == 0 ? "" : ", ", definition.values[i]);
    }
    text += '\n';
  }
  return text;
}

}  // namespace auscult
