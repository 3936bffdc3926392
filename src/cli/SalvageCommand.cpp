/*
 * Recovers audio whose header is lost, from the arguments to the printed chart.
 * SalvageCommandLine::parse turns the arguments into a command, with parseReading and numberOf
 * reading its values, and runSalvage relies on the combinations of options that parse lets
 * through. The file is admitted into a Clinic, whose salvage holds the readings, the rate and
 * perhaps a reference. With --guess the readings are listed and no copy is written; otherwise one
 * treatment is chosen, written as a copy and charted by the caller's printer. Problems go to
 * stderr and decide the exit status.
 */
#include "cli/SalvageCommand.h"

#include "cli/ConsoleWindow.h"
#include "clinic/Clinic.h"
#include "clinic/ClinicSalvage.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fmt/format.h>

namespace auscult {
namespace {

// The sample rates a salvage accepts.
constexpr double kLowestRate = 1000.0;
constexpr double kHighestRate = 1'000'000.0;

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "48000Hz" ends before the H and is refused. An empty text, a leading plus sign and a value too
// large for Number give nothing as well, as does a minus sign for the unsigned types used here.
template <typename Number>
std::optional<Number> numberOf(std::string_view text)
{
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// ENCODING:CHANNELS:RATE into COMMAND; false when it is not one.
bool parseReading(std::string_view text, SalvageCommandLine& command, std::string& error)
{
  // Splits at the first two colons: in "pcm_s24le:2:48000" they stand at 9 and 11, which leaves
  // "2" and "48000" as channels and rate. A third colon would stay in the rate's text, where
  // numberOf refuses it.
  const size_t first = text.find(':');
  const size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) {
    error = fmt::format("--as takes ENCODING:CHANNELS:RATE (pcm_s24le:2:48000), not \"{}\"", text);
    return false;
  }
  // The encoding is stored before it is checked, so COMMAND may be half filled on failure; parse
  // then drops it whole.
  command.encoding = rawEncodingNamed(text.substr(0, first));
  const std::optional<uint32_t> channels = numberOf<uint32_t>(text.substr(first + 1, second - first - 1));
  const std::optional<uint32_t> rate = numberOf<uint32_t>(text.substr(second + 1));
  if (!command.encoding) {
    std::string names;
    for (const RawEncodingTraits& traits : kRawEncodings)
      names += (names.empty() ? "" : ", ") + std::string(traits.name);
    error = fmt::format("--as: unknown encoding \"{}\" (one of {})", text.substr(0, first), names);
    return false;
  }
  // Zero channels must not pass: the treatment is built from this count without another check
  // here.
  if (!channels || *channels < 1 || *channels > RawAudioGuess::kMostChannels) {
    error = fmt::format("--as: channels go from 1 to {}, not \"{}\"", RawAudioGuess::kMostChannels,
                        text.substr(first + 1, second - first - 1));
    return false;
  }
  if (!rate || *rate < kLowestRate || *rate > kHighestRate) {
    error = fmt::format("--as: the sample rate goes from {} to {} Hz, not \"{}\"", kLowestRate, kHighestRate,
                        text.substr(second + 1));
    return false;
  }
  // Channels and rate are stored together once both have passed; they mean something only while
  // the encoding is set.
  command.channels = *channels;
  command.rate = *rate;
  return true;
}

// One numbered line per reading, in the order given. The rate is not part of a reading, so each
// line repeats the same one, cut to whole hertz. No readings give an empty text.
std::string guessesText(const std::vector<RawReading>& readings, const SalvageRate& rate)
{
  std::string text;
  for (size_t i = 0; i < readings.size(); ++i) {
    const RawReading& reading = readings[i];
    text += fmt::format("{:2}. {:<10} {} channel{}, offset {}, {} Hz ({}), confidence {:.2f}\n", i + 1,
                        nameOf(reading.encoding), reading.channels, reading.channels == 1 ? "" : "s", reading.offset,
                        static_cast<long long>(rate.rate), rate.from, reading.confidence);
  }
  return text;
}

// The same facts as guessesText, as one JSON object on one line. Doubled braces are fmt's way of
// printing a single one. With no readings the list is empty, but the object is still complete:
// {"guesses": []}.
std::string guessesJson(const std::vector<RawReading>& readings, const SalvageRate& rate)
{
  std::string json = "{\"guesses\": [";
  for (size_t i = 0; i < readings.size(); ++i) {
    const RawReading& reading = readings[i];
    json += fmt::format("{}{{\"encoding\": \"{}\", \"channels\": {}, \"offset\": {}, \"sample_rate\": {}, "
                        "\"rate_from\": \"{}\", \"confidence\": {:.2f}}}",
                        i == 0 ? "" : ", ", nameOf(reading.encoding), reading.channels, reading.offset,
                        static_cast<long long>(rate.rate), rate.from, reading.confidence);
  }
  return json + "]}\n";
}

}  // namespace

// Reads the options first and judges their combinations afterwards, so their order on the command
// line does not matter. An option given twice keeps its last value.
std::optional<SalvageCommandLine> SalvageCommandLine::parse(const std::vector<std::string>& args, std::string& error)
{
  SalvageCommandLine command;
  std::vector<std::string> files;
  bool onlyFiles = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool takesValue = arg == "--output" || arg == "--like" || arg == "--as" || arg == "--offset";
    // An empty argument counts as a file name, as does whatever follows "--", even with a leading
    // dash. A lone "-" before that is an unknown option.
    if (onlyFiles || arg.empty() || arg[0] != '-') {
      files.push_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "--guess" || arg == "--json" || arg == "--no-siblings") {
      (arg == "--guess" ? command.guess : arg == "--json" ? command.json : command.siblings) = arg != "--no-siblings";
    } else if (takesValue) {
      // The value is the next argument whatever it looks like: "--output --json" names a file
      // "--json". Only a missing or empty one is refused.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      const std::string& value = args[++i];
      if (arg == "--output") {
        command.output = value;
      } else if (arg == "--like") {
        command.like = value;
      } else if (arg == "--offset") {
        // The condition tests whether a number was read, not its value, so an offset of 0 is
        // accepted.
        if (!(command.offset = numberOf<uint64_t>(value))) {
          error = "--offset takes a byte position from 0 on, not \"" + value + "\"";
          return std::nullopt;
        }
      } else if (!parseReading(value, command, error)) {
        return std::nullopt;
      }
    } else {
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  if (files.size() != 1) {
    error = files.empty() ? "salvage needs a file" : "salvage takes exactly one file";
    return std::nullopt;
  }
  command.file = files.front();
  // True when both or neither are given: with --guess and an output both sides are true, with
  // neither both are false. Past this check, a command without --guess has an output path.
  if (command.guess == !command.output.empty()) {
    error = "salvage needs either --guess or --output OUT";
    return std::nullopt;
  }
  if (!command.like.empty() && command.encoding) {
    error = "--like and --as each say what the audio is: give one of them";
    return std::nullopt;
  }
  // A listing would silently ignore these options, so they are refused with it.
  if (command.guess && (!command.like.empty() || command.encoding || command.offset)) {
    error = "--guess lists readings; --like, --as and --offset go with --output";
    return std::nullopt;
  }
  return command;
}

// Each early return comes before the copy is written, except the failures of the writing itself
// and the alert checked after it.
int runSalvage(const SalvageCommandLine& command, const RepairChartPrinter& printChart)
{
  ConsoleWindow window;
  Clinic clinic(window);
  const std::filesystem::path source = std::filesystem::absolute(command.file);
  if (!command.like.empty() && !std::filesystem::is_regular_file(command.like)) {
    fmt::print(stderr, "auscult-cli: the reference “{}” is not a file\n", command.like.string());
    return ExitNoInput;
  }
  // Set before the admission, whose findings are read right after it. A reading given with --as
  // settles the format, so no reference is looked for beside the file then.
  clinic.setSalvageOptions(SalvageOptions{command.like.empty() ? std::filesystem::path() : std::filesystem::absolute(command.like),
                                          command.siblings && !command.encoding});
  clinic.admitPatient(source);
  if (std::optional<std::string> alert = window.takeAlert()) {
    fmt::print(stderr, "auscult-cli: {}\n", *alert);
    return ExitNoInput;
  }
  // A listing is still useful when the clinic offers no salvage and no doctor knows the file:
  // examineAnyway supplies readings, shown with a default SalvageRate. The status stays
  // ExitBroken, so a script can tell them from a real salvage.
  if (!clinic.salvage() && command.guess && clinic.doctorName().empty()) {
    // The readings all the same, none of them confident.
    if (std::unique_ptr<QORFileReader> patient = QORFileReader::open(source)) {
      const LostHeader remains = LostHeader::examineAnyway(*patient);
      const SalvageRate rate;
      const std::string text = command.json ? guessesJson(remains.readings, rate) : guessesText(remains.readings, rate);
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return ExitBroken;
  }
  // A doctor's name means that the header was recognised, which makes the file a case for repair
  // rather than salvage; the message tells the two apart.
  if (!clinic.salvage()) {
    const std::string what = clinic.doctorName().empty()
                                 ? "its bytes do not look like audio"
                                 : fmt::format("it is a {} file whose header can be read; see auscult-cli repair",
                                               clinic.doctorName());
    fmt::print(stderr, "auscult-cli: nothing to salvage in “{}”: {}; nothing was written\n", source.string(), what);
    return ExitBroken;
  }
  const Salvage& salvage = *clinic.salvage();
  if (command.guess) {
    const std::string text = command.json ? guessesJson(salvage.remains.readings, salvage.rate)
                                          : guessesText(salvage.remains.readings, salvage.rate);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return ExitClean;
  }

  // The treatments below are built from the file's own bytes, so it is opened once more here.
  std::unique_ptr<QORFileReader> patient = QORFileReader::open(source);
  if (!patient) {
    fmt::print(stderr, "auscult-cli: “{}” cannot be read\n", source.string());
    return ExitNoInput;
  }
  QORError error;
  std::shared_ptr<Treatment> treatment;
  std::string what;
  // What the user states goes before what was found: --as first, then a reference, and the
  // likeliest reading only when neither --as nor --like was given.
  if (command.encoding) {
    // The 0 is only the reading's own offset; the one from --offset is passed separately, and may
    // be absent.
    const RawReading reading{*command.encoding, command.channels, 0, 1.0};
    treatment = ClinicSalvage::asReading(*patient, salvage.remains, reading, command.rate, command.offset, &error);
    what = "the salvage as " + std::string(nameOf(*command.encoding));
  } else if (!salvage.reference.empty()) {
    // Without an offset the treatment the clinic already offers first is taken. An offset changes
    // where the audio starts, so the treatment has to be made anew.
    treatment = command.offset ? ClinicSalvage::likeReference(*patient, salvage.remains, salvage.reference,
                                                              command.offset, &error)
                               : clinic.treatments().empty() ? nullptr : clinic.treatments().front();
    what = "the salvage with the format of " + salvage.reference.filename().string();
  } else if (!command.like.empty()) {
    // A reference that was asked for but does not fit ends the run: falling back on a guess would
    // write a format the user did not choose.
    fmt::print(stderr, "auscult-cli: “{}” cannot serve as a reference for “{}”; nothing was written\n",
               command.like.string(), source.string());
    return ExitBroken;
  } else {
    const RawReading& likeliest = salvage.remains.readings.front();
    treatment = ClinicSalvage::asReading(*patient, salvage.remains, likeliest, salvage.rate.rate, command.offset, &error);
    what = "the salvage as " + std::string(nameOf(likeliest.encoding));
  }
  if (!treatment) {
    // ERROR stays empty when no call below filled it, for instance when the clinic had no
    // treatment to offer; the fixed text stands in then.
    const std::string reason = !error.localizedDescription().empty() ? error.localizedDescription()
                                                                       : "the reference's copy would not read clean";
    fmt::print(stderr, "auscult-cli: nothing was salvaged from “{}”: {}\n", source.string(), reason);
    return ExitBroken;
  }
  // Compares pointers, not contents: a treatment taken from the clinic is already in its list,
  // while one built here must be offered before it is written.
  if (std::find(clinic.treatments().begin(), clinic.treatments().end(), treatment) == clinic.treatments().end())
    clinic.offerSalvage(treatment);
  if (std::optional<ExitStatus> failed = writeRepairedCopy(clinic, treatment, what, std::filesystem::absolute(command.output)))
    return *failed;
  if (std::optional<std::string> alert = window.takeAlert()) {
    fmt::print(stderr, "auscult-cli: {}\n", *alert);
    return ExitNoInput;
  }
  // No fingerprint of the source's audio is passed on, so the chart comes without a comparison.
  return printChart(clinic, command.json, std::nullopt);
}

}  // namespace auscult
