#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace auscult {

// One patch: DATA is written over the repaired copy at POSITION. Numbers in it
// are already in the file's byte order.
class DataTreatment {
public:
  DataTreatment() = default;
  DataTreatment(uint64_t position, std::vector<uint8_t> data) : position_(position), data_(std::move(data)) {}
  virtual ~DataTreatment() = default;

  static std::shared_ptr<DataTreatment> treatment() { return std::make_shared<DataTreatment>(); }

  uint64_t position() const { return position_; }
  void setPosition(uint64_t position) { position_ = position; }
  const std::vector<uint8_t>& data() const { return data_; }
  void setData(std::vector<uint8_t> data) { data_ = std::move(data); }

private:
  uint64_t position_ = 0;
  std::vector<uint8_t> data_;
};

// A patch addressed to a resource rather than to a byte offset. The repair
// engine skips it; no doctor makes one.
class ResourceTreatment : public DataTreatment {
public:
  static std::shared_ptr<ResourceTreatment> treatment() { return std::make_shared<ResourceTreatment>(); }

  uint32_t type() const { return type_; }
  void setType(uint32_t type) { type_ = type; }
  int16_t resourceID() const { return resourceID_; }
  void setResourceID(int16_t resourceID) { resourceID_ = resourceID; }

private:
  uint32_t type_ = 0;
  int16_t resourceID_ = 0;
};

}  // namespace auscult
