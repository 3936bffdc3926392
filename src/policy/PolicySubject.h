#pragma once

#include "policy/PolicyFields.h"
#include "policy/PolicyValue.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace auscult {

class Clinic;

// What a field of one file came to: its value, nothing (the file lacks
// it), or not known (a fingerprint without the deep check).
struct PolicyFinding {
  enum class Kind { found, missing, unknown };
  Kind kind = Kind::missing;
  PolicyValue value;
};

// The fields of one diagnosed file that policies read: the diagnosis's
// verdict and audio facts, the chunks in file order, and the decoded
// metadata where a policy asks for it.
class PolicySubject {
public:
  // The fields of the clinic's last admission, whose file has SIZE bytes.
  // The metadata of the SOURCES named is decoded from the file's chunks;
  // the others are not read.
  static PolicySubject of(const Clinic& clinic, uint64_t size, const std::set<PolicyFieldSource>& sources);

  PolicyFinding find(const PolicyField& field) const;

  void set(std::string name, PolicyValue value) { values_[std::move(name)] = std::move(value); }
  // A chunk the walk met, in file order; only the first of an ID counts.
  void addChunk(std::string id, uint64_t offset);
  // Whether the audio itself was read (the deep check).
  void setDeepChecked(bool checked) { deepChecked_ = checked; }

  // The chunk IDs in file order, each once.
  const std::vector<std::string>& chunkIDs() const { return chunkOrder_; }

private:
  std::map<std::string, PolicyValue, std::less<>> values_;
  std::map<std::string, uint64_t, std::less<>> chunkOffsets_;
  std::vector<std::string> chunkOrder_;
  bool deepChecked_ = false;
};

}  // namespace auscult
