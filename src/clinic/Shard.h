#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace auscult {

// The K-th of N disjoint shares of a set of files (K from 1 to N). A file
// belongs to the share its key hashes to, and the hash depends on the key's
// bytes alone: the same on every machine, every run and every build, so N
// runs with K = 1 … N cover every file exactly once.
class Shard {
public:
  Shard(uint64_t index, uint64_t count) : index_(index), count_(count) {}

  // "K/N" with 1 ≤ K ≤ N; nothing when TEXT is anything else.
  static std::optional<Shard> parse(std::string_view text);

  bool holds(std::string_view key) const { return hash(key) % count_ == index_ - 1; }

  // 64-bit FNV-1a: fixed by its definition, so shares never move between versions.
  static uint64_t hash(std::string_view key)
  {
    uint64_t hash = 0xcbf29ce484222325;
    for (const char byte : key)
      hash = (hash ^ static_cast<uint8_t>(byte)) * 0x100000001b3;
    return hash;
  }

  uint64_t index() const { return index_; }
  uint64_t count() const { return count_; }

private:
  uint64_t index_;
  uint64_t count_;
};

}  // namespace auscult
