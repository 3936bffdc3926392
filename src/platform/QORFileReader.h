#pragma once

#include "platform/CopyPlan.h"
#include "platform/QORError.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace auscult {

// Reads a file through one read position. Integers are handed out as the
// file's bytes taken little-endian; big-endian formats swap them after
// reading. A read past the end of the file fails, leaves its destination as it
// was and leaves the position where it was.
class QORFileReader {
public:
  // Opens PATH read-only; nullptr and ERROR on failure.
  static std::unique_ptr<QORFileReader> open(const std::filesystem::path& path, QORError* error = nullptr);
  // A reader over bytes in memory, for tests, fuzzing and benchmarks.
  static std::unique_ptr<QORFileReader> fromBytes(std::vector<uint8_t> bytes,
                                                  std::filesystem::path name = "memory");
  // A reader over the file PLAN makes of BASE's bytes, written nowhere: a
  // repair's copy examined before it exists. BASE must outlive the reader.
  static std::unique_ptr<QORFileReader> overPlan(QORFileReader& base, CopyPlan plan);

  ~QORFileReader();
  QORFileReader(const QORFileReader&) = delete;
  QORFileReader& operator=(const QORFileReader&) = delete;

  uint64_t length() const { return length_; }
  const std::filesystem::path& path() const { return path_; }

  bool setPosition(uint64_t position, QORError* error = nullptr);
  bool getPosition(uint64_t& position, QORError* error = nullptr) const;
  bool setPositionToBeginning(QORError* error = nullptr) { return setPosition(0, error); }

  bool getCharValue(uint8_t& value, QORError* error = nullptr);
  bool getShortValue(uint16_t& value, QORError* error = nullptr);
  bool getIntValue(uint32_t& value, QORError* error = nullptr);
  bool getLongLongValue(uint64_t& value, QORError* error = nullptr);

  // LENGTH bytes from the position into DATA, which is replaced.
  bool getData(std::vector<uint8_t>& data, uint64_t length, QORError* error = nullptr);
  // Up to LENGTH bytes into BUFFER; LENGTH becomes the count read. Fails only
  // when the system refuses, or when nothing is left to read.
  bool getBuffer(void* buffer, uint64_t& length, QORError* error = nullptr);

  // With caching on (the default) small reads are served from a block read
  // ahead; turn it off before one sequential pass over the whole file.
  void setCached(bool cached);

private:
  QORFileReader() = default;
  bool readExactly(void* destination, uint64_t count, QORError* error);
  bool readAt(uint64_t position, void* destination, uint64_t count, uint64_t& got, QORError* error);
  bool readPlanAt(uint64_t position, uint8_t* destination, uint64_t count, uint64_t& got, QORError* error);
  bool fillCache(uint64_t position, QORError* error);

  std::filesystem::path path_;
  int descriptor_ = -1;
  std::vector<uint8_t> memory_;  // the whole file, for readers made from bytes
  QORFileReader* base_ = nullptr;  // not owned: the source of a reader over a plan
  std::unique_ptr<CopyPlan> plan_;
  uint64_t length_ = 0;
  uint64_t position_ = 0;
  bool cached_ = true;
  std::unique_ptr<uint8_t[]> cache_;
  uint64_t cacheCapacity_ = 0;
  uint64_t cacheStart_ = 0;
  uint64_t cacheLength_ = 0;
};

}  // namespace auscult
