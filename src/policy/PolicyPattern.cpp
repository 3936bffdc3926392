/*
 * Wraps PCRE2 for the checks that search text. compile() gives a shared, constant pattern, and
 * search() runs it under limits with a context and match data made anew for each call, so that
 * searches in several threads share only the compiled code.
 */
#include "policy/PolicyPattern.h"

// Must stand before the include: it picks the 8-bit library, whose code type the header declares.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fmt/format.h>

namespace auscult {
namespace {

struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

std::shared_ptr<const PolicyPattern> PolicyPattern::compile(std::string_view pattern, std::string& error)
{
  int code = 0;
  PCRE2_SIZE offset = 0;
  // MATCH_INVALID_UTF: text from a file that is not UTF-8 is searched, not refused.
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                       PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &code, &offset, nullptr);
  if (compiled == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(code, message, sizeof message);
    // The offset counts from 0 and the message from 1, so offset 4 is reported as 5.
    error = fmt::format("{} at character {} of the pattern", reinterpret_cast<const char*>(message), offset + 1);
    return nullptr;
  }
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<const PolicyPattern>(new PolicyPattern(compiled));
}

PolicyPattern::~PolicyPattern()
{
  pcre2_code_free(code_);
}

PolicyPattern::Outcome PolicyPattern::search(std::string_view text) const
{
  if (text.size() > kMostTextBytes)
    return Outcome::notSearched;
  const std::unique_ptr<pcre2_match_context, MatchContextDeleter> context(pcre2_match_context_create(nullptr));
  const std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(code_, nullptr));
  if (!context || !data)
    return Outcome::notSearched;
  pcre2_set_match_limit(context.get(), kMatchLimit);
  pcre2_set_depth_limit(context.get(), kDepthLimit);
  pcre2_set_heap_limit(context.get(), kHeapLimitKiB);
  const int result =
      pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data.get(), context.get());
  if (result >= 0)
    return Outcome::found;
  // Other negative codes, such as a limit reached, leave the question open and must not pass for
  // "not found".
  return result == PCRE2_ERROR_NOMATCH ? Outcome::notFound : Outcome::notSearched;
}

}  // namespace auscult
