#pragma once

#include "app/AudioSink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace auscult::test {

// A sink that keeps what it is given, for machines without an audio device:
// it takes ROOM frames each time it is asked, or says it is unavailable.
class MemoryAudioSink : public AudioSink {
public:
  struct Record {
    std::vector<float> samples;
    int rate = 0;
    int channels = 0;
    int starts = 0;
  };

  MemoryAudioSink(Record& record, bool available = true, uint64_t room = 1000)
      : record_(record), available_(available), room_(room)
  {
  }

  bool available() const override { return available_; }
  std::string unavailableReason() const override { return "no output here"; }
  bool start(int rate, int channels) override
  {
    record_.rate = rate;
    record_.channels = channels;
    ++record_.starts;
    return available_;
  }
  uint64_t room() const override { return room_; }
  void write(const float* samples, uint64_t frames) override
  {
    record_.samples.insert(record_.samples.end(), samples, samples + frames * static_cast<uint64_t>(record_.channels));
  }
  void stop() override {}

private:
  Record& record_;
  bool available_;
  uint64_t room_;
};

}  // namespace auscult::test
