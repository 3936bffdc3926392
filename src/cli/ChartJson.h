#pragma once

#include "clinic/Clinic.h"
#include "policy/PolicyJudge.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace auscult {

// The chart of one admission as the command line's JSON object, compact, in
// one line: the file, the doctor, the verdict, every row and every
// treatment, the keys of each object in sorted order. Written straight into
// a string: a library of many files spends most of its time here. Text that
// is not valid UTF-8 (a file name, say) has each malformed sequence replaced
// by U+FFFD rather than failing. SIZE and MODIFIED (nanoseconds since the
// epoch, null when unknown) are the file's as its admission found them.
// "audio_md5" is the deep check's fingerprint, null without one; a repair
// gives SOURCEAUDIOMD5, the source's, as "source_audio_md5". POLICIES, when
// given, are the file's judgements by the check's policies ("policies").
std::string chartJsonText(const Clinic& clinic, uint64_t size, std::optional<int64_t> modified,
                          std::optional<std::string> sourceAudioMD5 = {},
                          const std::vector<PolicyVerdict>* policies = nullptr);

// TEXT as the JSON gives it back: each malformed UTF-8 sequence one U+FFFD.
std::string wellFormedUTF8(std::string_view text);

// The nanoseconds since the epoch of TIME, as the JSON's "mtime" gives them.
std::optional<int64_t> nanosecondsSinceEpoch(const std::optional<std::chrono::system_clock::time_point>& time);

// "done", "flawed", "repairable" or "broken": the summary's verdict; "failed"
// when the chart has no summary.
std::string verdictOf(const Chart& chart);

}  // namespace auscult
