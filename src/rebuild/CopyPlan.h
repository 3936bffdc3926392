#pragma once

#include <cstdint>
#include <vector>

namespace auscult {

// A new file described before it is written: runs of bytes in file order,
// each taken from the source, given, or zeros. A plan can be examined (or
// read as a file) without writing anything; the writer carries it out.
class CopyPlan {
public:
  struct Piece {
    enum class Kind : uint8_t { source, bytes, zeros };
    Kind kind = Kind::zeros;
    uint64_t offset = 0;  // source: where the run starts in the source
    uint64_t length = 0;
    std::vector<uint8_t> bytes;  // bytes: the run itself
  };

  void addSource(uint64_t offset, uint64_t length) { add({Piece::Kind::source, offset, length, {}}); }
  void addBytes(std::vector<uint8_t> bytes)
  {
    const uint64_t length = bytes.size();
    add({Piece::Kind::bytes, 0, length, std::move(bytes)});
  }
  void addZeros(uint64_t length) { add({Piece::Kind::zeros, 0, length, {}}); }

  const std::vector<Piece>& pieces() const { return pieces_; }
  // The length of the file the plan makes.
  uint64_t length() const { return length_; }

private:
  // Empty runs are left out.
  void add(Piece piece)
  {
    if (piece.length == 0)
      return;
    length_ += piece.length;
    pieces_.push_back(std::move(piece));
  }

  std::vector<Piece> pieces_;
  uint64_t length_ = 0;
};

}  // namespace auscult
