/*
 * Lets libsndfile decode a byte range of a file as though the range were a whole file. The
 * constructor opens the file and passes callbacks that turn libsndfile's offsets into offsets from
 * the start of the range; seek() and read() then use the resulting handle. If either opening
 * fails, failure_ is set and the handle stays null, which isOpen() reports.
 */
#include "app/RawAudioReader.h"

#include "app/ClinicDialogs.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <memory>

namespace auscult {
namespace {

// The audio's bytes as a file of their own, for libsndfile's virtual I/O.
struct AudioWindow {
  QFile file;
  ByteRange range;
  sf_count_t position = 0;
};

sf_count_t windowLength(void* user)
{
  return static_cast<sf_count_t>(static_cast<AudioWindow*>(user)->range.length);
}

sf_count_t windowSeek(sf_count_t offset, int whence, void* user)
{
  auto* window = static_cast<AudioWindow*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR)
    base = window->position;
  else if (whence == SEEK_END)
    base = static_cast<sf_count_t>(window->range.length);
  // Keeps position within the range, which windowRead() relies on for a count that is not
  // negative: in 1000 bytes, -44 from the end gives 956, and 10 past the end gives 1000.
  window->position = std::clamp<sf_count_t>(base + offset, 0, static_cast<sf_count_t>(window->range.length));
  return window->position;
}

sf_count_t windowRead(void* buffer, sf_count_t count, void* user)
{
  auto* window = static_cast<AudioWindow*>(user);
  const sf_count_t left = static_cast<sf_count_t>(window->range.length) - window->position;
  const sf_count_t wanted = std::clamp<sf_count_t>(count, 0, left);
  if (wanted == 0 || !window->file.seek(static_cast<qint64>(window->range.start) + window->position))
    return 0;
  const qint64 got = window->file.read(static_cast<char*>(buffer), wanted);
  if (got <= 0)
    return 0;
  window->position += got;
  return got;
}

// The sound is opened for reading only; this fills the write place in the callback table.
sf_count_t windowWrite(const void*, sf_count_t, void*)
{
  return 0;
}

sf_count_t windowTell(void* user)
{
  return static_cast<AudioWindow*>(user)->position;
}

}  // namespace

struct RawAudioReader::Window : AudioWindow {};

struct RawAudioReader::Sound {
  SNDFILE* file = nullptr;
  ~Sound()
  {
    if (file != nullptr)
      sf_close(file);
  }
};

RawAudioReader::RawAudioReader(const std::filesystem::path& file, ByteRange audio, const RawAudioEncoding& encoding,
                               int channels, int rate)
    : window_(std::make_unique<Window>()), sound_(std::make_unique<Sound>()), channels_(channels)
{
  window_->file.setFileName(qStringFromPath(file));
  window_->range = audio;
  if (!window_->file.open(QIODevice::ReadOnly)) {
    failure_ = window_->file.errorString().toStdString();
    return;
  }
  SF_VIRTUAL_IO io{windowLength, windowSeek, windowRead, windowWrite, windowTell};
  SF_INFO info{};
  info.format = encoding.sndfileFormat;
  info.channels = channels;
  info.samplerate = rate > 0 ? rate : 8000;
  // The callbacks cast the user pointer back to AudioWindow*, so it must be passed as exactly that
  // type.
  sound_->file = sf_open_virtual(&io, SFM_READ, &info, static_cast<AudioWindow*>(window_.get()));
  if (sound_->file == nullptr) {
    failure_ = sf_strerror(nullptr);
    return;
  }
  frames_ = static_cast<uint64_t>(std::max<sf_count_t>(info.frames, 0));
}

// Defined here, where Window and Sound are complete. Members are destroyed in reverse order of
// declaration, so sound_ closes its handle while the window its callbacks use still exists.
RawAudioReader::~RawAudioReader() = default;

bool RawAudioReader::isOpen() const
{
  return sound_->file != nullptr;
}

bool RawAudioReader::seek(uint64_t frame)
{
  return isOpen() && sf_seek(sound_->file, static_cast<sf_count_t>(std::min(frame, frames_)), SEEK_SET) >= 0;
}

uint64_t RawAudioReader::read(float* samples, uint64_t frames)
{
  if (!isOpen())
    return 0;
  const sf_count_t got = sf_readf_float(sound_->file, samples, static_cast<sf_count_t>(frames));
  return got > 0 ? static_cast<uint64_t>(got) : 0;
}

}  // namespace auscult

