#pragma once

#include "containers/ContainerHeaders.h"
#include "doctors/WAVEDoctor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace auscult {

// The doctor for RF64 files, and through BW64Doctor for BW64 ones: RIFF WAVE
// whose 32-bit sizes may say 0xFFFFFFFF and leave the true size to the 64-bit
// fields of the "ds64" chunk at offset 12 (file, data, sample count, and a
// table for other chunks). It walks the chunks with the WAVE doctor's walk and
// readers, each chunk with the size the ds64 gives it, and checks the ds64
// against the file; rows of the chunks RIFF shares keep their WAVE keys.
class RF64Doctor : public WAVEDoctor {
public:
  RF64Doctor() : RF64Doctor(rf64::kMagic) {}

  // The file starts with the bytes "RF64".
  static bool canDiagnosePatient(QORFileReader& patient);

  std::string name() const override;
  bool diagnose() override;

  std::shared_ptr<ChartEntry> entryFords64ChunkWithLength(uint64_t length) override;

protected:
  explicit RF64Doctor(uint32_t magic) : magic_(magic) {}
  static bool startsWith(QORFileReader& patient, uint32_t magic);

  uint64_t walkedChunkLength(uint32_t code, uint32_t sizeField, uint64_t position) override;
  std::shared_ptr<DataTreatment> containerSizePatch(uint64_t fileLength) const override;
  std::shared_ptr<DataTreatment> lengthFieldPatch(uint64_t dataPosition, uint64_t dataLength) const override;

private:
  // One entry of the ds64 table: a chunk over 4 GiB and its size.
  struct TableEntry {
    uint32_t code = 0;
    uint64_t size = 0;
    bool walked = false;  // the first chunk with the code took the size
  };
  // The ds64 chunk at offset 12, as far as it could be read.
  struct DS64 {
    bool usable = false;  // at 12, and long enough for its fields and table
    uint64_t chunkLength = 0;
    uint64_t riffSize = 0;
    uint64_t dataSize = 0;
    uint64_t sampleCount = 0;
    std::optional<uint32_t> tableLength;
    std::vector<TableEntry> table;  // at most kMostRecordsShown entries
    uint64_t tableEnd = 0;          // where the table ends, from the first data byte
  };

  bool isBW64() const;
  // -- The header (RF64Doctor.cpp).
  void readDS64();
  void appendNoDS64Finding();
  void addRebuildTreatment(ErrorChartEntry& finding);
  uint64_t checkedDataLength(uint32_t sizeField, uint64_t position);
  std::optional<uint64_t> lengthPastReach(uint32_t sizeField, uint64_t position, uint64_t declared);
  uint64_t tableChunkLength(TableEntry& entry, uint32_t sizeField, uint64_t position);
  bool bytesAfterAreNoChunk(uint64_t position, uint64_t length) const;
  bool leadsOn(uint64_t position, uint64_t length) const;
  void checkOverriddenSize(uint64_t fieldPosition, uint32_t field, uint64_t trueSize, std::string_view what);
  void checkSampleCount();
  void checkTableChunksMet();
  // -- The ds64 row and the findings that follow it (RF64DoctorDS64.cpp).
  std::shared_ptr<ChartEntry> ds64Entry(uint64_t length);
  void addTableRows(ChartEntry& entry, ChunkFieldReader& fields);
  void appendDS64Findings();
  std::shared_ptr<ErrorChartEntry> secondDS64Finding();
  std::shared_ptr<ErrorChartEntry> dataSizeFinding(std::string_view titleKey, LocalizedText description,
                                                   uint64_t size);

  uint32_t magic_;
  DS64 ds64_;
  bool ds64RowMade_ = false;
  // Just after the ds64 row and its findings: where findings about its
  // fields that only the walk could judge are moved.
  std::optional<Place> afterDS64_;
  bool dataWalked_ = false;
  uint64_t dataStart_ = 0;  // the walked data chunk's first data byte
  uint64_t walkedDataLength_ = 0;
};

// The same file with "BW64" in place of "RF64"; its sample count is unused.
class BW64Doctor : public RF64Doctor {
public:
  BW64Doctor();
  // The file starts with the bytes "BW64".
  static bool canDiagnosePatient(QORFileReader& patient);
};

}  // namespace auscult
