#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace auscult {

// The parts of one coding-history line: A= algorithm, F= sampling frequency,
// B= bit rate, W= word length, M= mode, T= free text.
struct CodingHistoryLine {
  std::string text;
  std::map<char, std::string> parts;
};

// A bext coding history: one line per step the audio went through, each a
// list of comma-separated parts such as "A=PCM,F=48000,W=24,M=stereo,T=...".
// Blank lines are skipped; a part of a letter the format does not name, or
// a second part of a letter already read, is left out of the parts.
struct CodingHistory {
  // The letters of the parts, in the order rows show them.
  static constexpr std::string_view kPartLetters = "AFBWMT";

  std::vector<CodingHistoryLine> lines;

  static CodingHistory decode(std::string_view text);
};

}  // namespace auscult
