#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace auscult {

// A new file described before it is written: runs of bytes in file order,
// each taken from the source, given, or zeros. A plan can be examined, read
// as a file (QORFileReader::overPlan) or composed with the plan its source
// came from, without writing anything; the writers carry it out.
class CopyPlan {
public:
  struct Piece {
    enum class Kind : uint8_t { source, bytes, zeros };
    Kind kind = Kind::zeros;
    uint64_t offset = 0;  // source: where the run starts in the source
    uint64_t length = 0;
    std::vector<uint8_t> bytes;  // bytes: the run itself
  };

  // The whole of a source of LENGTH bytes, unchanged.
  static CopyPlan wholeSource(uint64_t length);

  void addSource(uint64_t offset, uint64_t length) { add({Piece::Kind::source, offset, length, {}}); }
  void addBytes(std::vector<uint8_t> bytes)
  {
    const uint64_t length = bytes.size();
    add({Piece::Kind::bytes, 0, length, std::move(bytes)});
  }
  void addZeros(uint64_t length) { add({Piece::Kind::zeros, 0, length, {}}); }
  void addPlan(const CopyPlan& plan);

  const std::vector<Piece>& pieces() const { return pieces_; }
  // Where each piece starts in the file the plan makes.
  const std::vector<uint64_t>& starts() const { return starts_; }
  // The length of the file the plan makes.
  uint64_t length() const { return length_; }

  // The bytes from BEGIN up to END of the file the plan makes, as a plan of
  // their own; clamped to the plan's length.
  CopyPlan slice(uint64_t begin, uint64_t end) const;
  // The file cut or zero-extended to LENGTH.
  void resize(uint64_t length);
  // BYTES written at POSITION, as a file writer would: over what is there,
  // past the end after zeros.
  void overwrite(uint64_t position, const std::vector<uint8_t>& bytes);
  // This plan with its source runs read from the file INNER makes, so that
  // it reads INNER's source directly.
  CopyPlan through(const CopyPlan& inner) const;
  // The index of the piece that holds byte POSITION; pieces().size() past the end.
  size_t pieceAt(uint64_t position) const;

private:
  // Empty runs are left out; a run that continues the last one joins it.
  void add(Piece piece);

  std::vector<Piece> pieces_;
  std::vector<uint64_t> starts_;
  uint64_t length_ = 0;
};

}  // namespace auscult
