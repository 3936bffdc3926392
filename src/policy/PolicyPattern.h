#pragma once

#include <memory>
#include <string>
#include <string_view>

struct pcre2_real_code_8;

namespace auscult {

// A regular expression of a policy (PCRE2, UTF-8), compiled once and run
// with limits: text from a file is outside input, and a crafted pattern
// or text must not make a check run away. Text longer than kMostTextBytes
// is not searched at all. One pattern may be run from several threads.
class PolicyPattern {
public:
  static constexpr size_t kMostTextBytes = 64 * 1024;
  // Backtracking steps and nesting one search may take.
  static constexpr uint32_t kMatchLimit = 1'000'000;
  static constexpr uint32_t kDepthLimit = 10'000;
  static constexpr uint32_t kHeapLimitKiB = 16 * 1024;

  enum class Outcome { found, notFound, notSearched };

  // The compiled PATTERN; empty, with PCRE2's reason and the place in the
  // pattern in ERROR, when it does not compile.
  static std::shared_ptr<const PolicyPattern> compile(std::string_view pattern, std::string& error);

  // Whether the pattern occurs anywhere in TEXT; notSearched when TEXT is
  // too long or the search hit a limit.
  Outcome search(std::string_view text) const;

  ~PolicyPattern();
  PolicyPattern(const PolicyPattern&) = delete;
  PolicyPattern& operator=(const PolicyPattern&) = delete;

private:
  explicit PolicyPattern(pcre2_real_code_8* code) : code_(code) {}

  pcre2_real_code_8* code_;
};

}  // namespace auscult
