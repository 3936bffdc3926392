/*
 * Builds and reshapes descriptions of a file as runs of bytes. Changes to a plan's pieces go
 * through add(), which keeps pieces_, starts_ and length_ in step. It drops empty runs, so starts_
 * rises strictly and pieceAt() can search it. Cutting, overwriting and composing rest on slice().
 */
#include "platform/CopyPlan.h"

#include <algorithm>

namespace auscult {

CopyPlan CopyPlan::wholeSource(uint64_t length)
{
  CopyPlan plan;
  plan.addSource(0, length);
  return plan;
}

void CopyPlan::add(Piece piece)
{
  if (piece.length == 0)
    return;
  // Zeros join zeros, and source runs join only where contiguous: offset 0, length 10, then offset
  // 10, length 5 become one run of 15. Given bytes stay separate.
  if (!pieces_.empty() && pieces_.back().kind == piece.kind && piece.kind != Piece::Kind::bytes) {
    Piece& last = pieces_.back();
    if (piece.kind == Piece::Kind::zeros || last.offset + last.length == piece.offset) {
      last.length += piece.length;
      length_ += piece.length;
      return;
    }
  }
  starts_.push_back(length_);
  length_ += piece.length;
  pieces_.push_back(std::move(piece));
}

void CopyPlan::addPlan(const CopyPlan& plan)
{
  for (const Piece& piece : plan.pieces_)
    add(piece);
}

size_t CopyPlan::pieceAt(uint64_t position) const
{
  if (position >= length_)
    return pieces_.size();
  // The first start beyond POSITION follows the piece wanted: with starts 0, 10 and 15, position
  // 10 finds index 2, so piece 1.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
  return static_cast<size_t>(after - starts_.begin()) - 1;
}

CopyPlan CopyPlan::slice(uint64_t begin, uint64_t end) const
{
  CopyPlan part;
  end = std::min(end, length_);
  for (size_t index = pieceAt(begin); index < pieces_.size() && starts_[index] < end; ++index) {
    const Piece& piece = pieces_[index];
    // Both bounds are relative to the piece: for one at 10 of length 5, slice(12, 100) takes 2 up
    // to 5.
    const uint64_t from = std::max(begin, starts_[index]) - starts_[index];
    const uint64_t to = std::min(end, starts_[index] + piece.length) - starts_[index];
    switch (piece.kind) {
    case Piece::Kind::source: part.addSource(piece.offset + from, to - from); break;
    case Piece::Kind::zeros: part.addZeros(to - from); break;
    case Piece::Kind::bytes:
      part.addBytes(std::vector<uint8_t>(piece.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                         piece.bytes.begin() + static_cast<std::ptrdiff_t>(to)));
      break;
    }
  }
  return part;
}

void CopyPlan::resize(uint64_t length)
{
  if (length <= length_) {
    *this = slice(0, length);
    return;
  }
  addZeros(length - length_);
}

void CopyPlan::overwrite(uint64_t position, const std::vector<uint8_t>& bytes)
{
  if (bytes.empty())
    return;
  const uint64_t end = position + bytes.size();
  // Built apart, because the tail is still cut from the old plan: 3 bytes at 4 in a length of 10
  // keep 0 to 4 and 7 to 10.
  CopyPlan result = slice(0, position);
  if (position > length_)
    result.addZeros(position - length_);
  result.addBytes(bytes);
  if (end < length_)
    result.addPlan(slice(end, length_));
  *this = std::move(result);
}

CopyPlan CopyPlan::through(const CopyPlan& inner) const
{
  CopyPlan result;
  for (const Piece& piece : pieces_) {
    if (piece.kind == Piece::Kind::source)
      result.addPlan(inner.slice(piece.offset, piece.offset + piece.length));
    else
      result.add(piece);
  }
  return result;
}

}  // namespace auscult
