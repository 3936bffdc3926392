#pragma once

// Real audio tools for conformance tests: files written by SoX, FFmpeg and
// sndfile-convert at test time, and libsndfile as the independent reader
// that checks every sample of a repaired copy.

#include "support/Process.h"

#include <sndfile.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace auscult::test {

// The full path of PROGRAM found on PATH, or nothing.
inline std::optional<std::string> findProgram(const std::string& program)
{
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0)
      return candidate.string();
  }
  return std::nullopt;
}

// Runs PROGRAM (found on PATH) with ARGS; the result of the run, or nothing
// when the program is not installed.
inline std::optional<ProcessResult> runTool(const std::string& program, const std::vector<std::string>& args)
{
  const std::optional<std::string> found = findProgram(program);
  if (!found)
    return std::nullopt;
  return runProcess(*found, args);
}

// A short test signal written by SoX: `sox -n [OPTIONS] OUT synth 0.1 sine 440`.
inline bool writeWithSox(const std::filesystem::path& out, const std::vector<std::string>& options,
                         const std::string& seconds = "0.1")
{
  std::vector<std::string> args = {"-n"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {out.string(), "synth", seconds, "sine", "440"});
  const auto result = runTool("sox", args);
  return result && result->status == 0;
}

// A short test signal written by FFmpeg with CODEC and CHANNELS.
inline bool writeWithFFmpeg(const std::filesystem::path& out, const std::string& codec, int channels = 2,
                            const std::vector<std::string>& extra = {})
{
  std::vector<std::string> args = {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                   "sine=frequency=440:duration=0.1:sample_rate=44100", "-ac",
                                   std::to_string(channels), "-c:a", codec};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(out.string());
  const auto result = runTool("ffmpeg", args);
  return result && result->status == 0;
}

// SOURCE converted by sndfile-convert to OUT with an encoding option such as
// "-pcm16", "-float", "-ulaw" (empty: the writer's default).
inline bool writeWithSndfileConvert(const std::filesystem::path& source, const std::filesystem::path& out,
                                    const std::string& encoding = {})
{
  std::vector<std::string> args;
  if (!encoding.empty())
    args.push_back(encoding);
  args.insert(args.end(), {source.string(), out.string()});
  const auto result = runTool("sndfile-convert", args);
  return result && result->status == 0;
}

// A short test signal of FRAMES frames written through libsndfile's API in
// FORMAT (container, encoding and byte order, as SF_INFO takes it).
inline bool writeWithLibsndfile(const std::filesystem::path& out, int format, int channels = 2,
                                int64_t frames = 441)
{
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = channels;
  info.format = format;
  SNDFILE* sound = sf_open(out.c_str(), SFM_WRITE, &info);
  if (sound == nullptr)
    return false;
  std::vector<double> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.8 * static_cast<double>(static_cast<int>(i % 41) - 20) / 20.0;  // a sawtooth
  const sf_count_t written = sf_writef_double(sound, samples.data(), frames);
  return sf_close(sound) == 0 && written == frames;
}

// Every sample of FILE as libsndfile decodes it (as 32-bit integers, or as
// doubles for float files), or nothing when libsndfile cannot open it.
struct DecodedAudio {
  int channels = 0;
  int sampleRate = 0;
  int64_t frames = 0;
  std::vector<double> samples;
};

inline std::optional<DecodedAudio> readWithLibsndfile(const std::filesystem::path& file)
{
  SF_INFO info{};
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
  if (sound == nullptr)
    return std::nullopt;
  DecodedAudio audio;
  audio.channels = info.channels;
  audio.sampleRate = info.samplerate;
  audio.frames = info.frames;
  audio.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t got = sf_readf_double(sound, audio.samples.data(), info.frames);
  audio.samples.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
  audio.frames = got;
  sf_close(sound);
  return audio;
}

}  // namespace auscult::test
