// Policies: the loader's refusals with their places, each operator and level
// on a file's fields set by hand, and the limits on regular expressions.
#include "policy/PolicyJudge.h"
#include "policy/PolicyLoader.h"
#include "policy/ReferencePolicy.h"

#include <gtest/gtest.h>

#include <string>

namespace auscult {
namespace {

// A 24-bit 48 kHz stereo WAVE file with bext and iXML, fmt before data.
PolicySubject masterTake()
{
  // Fields such as frames, info.ICRD and md5.verified are left out on purpose, because rules below
  // test what happens when they are missing. Setting them here would change those results.
  PolicySubject subject;
  subject.set("verdict", std::string("done"));
  subject.set("size", int64_t{1234567});
  subject.set("container", std::string("WAVE"));
  subject.set("channels", int64_t{2});
  subject.set("sample_rate", int64_t{48000});
  subject.set("bits", int64_t{24});
  subject.set("duration", 12.5);
  subject.set("bext.originator", std::string("FR, Studio 4"));
  // Present but empty, which is not the same as missing: the pattern is really run on it and finds
  // nothing.
  subject.set("bext.description", std::string(""));
  // One hour at 48 kHz: 48000 * 3600 = 172800000. The iXML timestamp has to hold the same number
  // for the equals_field rule to pass.
  subject.set("bext.time_reference", int64_t{172800000});
  subject.set("ixml.timestamp_samples", int64_t{172800000});
  subject.set("ixml.take", std::string("3"));
  subject.set("ixml.scene", std::string(70000, 'x'));  // longer than a pattern searches
  // Chunks are added in file order with their offsets, which the before rules rely on: fmt at 12
  // comes ahead of data at 640.
  subject.addChunk("fmt ", 12);
  subject.addChunk("bext", 36);
  subject.addChunk("data", 640);
  subject.addChunk("iXML", 9000);
  return subject;
}

// Parses a policy that is expected to be valid. A refusal fails the test with the loader's message
// and returns an empty policy, so callers that index its rules must check their number first.
Policy parsed(const std::string& text)
{
  PolicyLoadError error;
  std::optional<Policy> policy = PolicyLoader::parse(text, "test.toml", error);
  // EXPECT rather than ASSERT, since ASSERT returns without a value and can't be used in a
  // function that returns one.
  EXPECT_TRUE(policy) << error.text();
  return policy.value_or(Policy{});
}

struct RuleCase {
  const char* rule;  // the body of one [[rule]]
  const char* result;
};

TEST(Policy, EachOperatorAndLevelOnAFilesFields)
{
  // The policy texts use TOML's single-quoted strings, which take backslashes literally, so '\\S'
  // in C++ reaches the pattern as \S. The results tell three things apart: "fail" for a test that
  // does not hold, "n/a" for one that could not be decided or does not apply, and the rule's level
  // when that is milder than a failure.
  const RuleCase cases[] = {
      {"field = 'bits'\nis = 24", "pass"},
      {"field = 'bits'\nis = 16", "fail"},
      {"field = 'bits'\nis = 24.0", "pass"},  // numbers compare by value
      {"field = 'bits'\nis_not = 16", "pass"},
      {"field = 'bits'\nis_not = 24", "fail"},
      {"field = 'sample_rate'\nin = [44100, 48000]", "pass"},
      {"field = 'sample_rate'\nin = [44100, 96000]", "fail"},
      {"field = 'sample_rate'\nnot_in = [44100, 96000]", "pass"},
      {"field = 'sample_rate'\nnot_in = [48000]", "fail"},
      {"field = 'duration'\nmin = 12.5", "pass"},
      {"field = 'duration'\nmin = 13", "fail"},
      {"field = 'duration'\nmax = 12", "fail"},
      {"field = 'duration'\nmin = 10\nmax = 20", "pass"},
      {"field = 'container'\nis = 'WAVE'", "pass"},
      {"field = 'container'\nin = ['RF64', 'BW64']", "fail"},
      {"field = 'verdict'\nis = 'done'", "pass"},
      {"field = 'bext.originator'\nmatches = '^[A-Z]{2}, '", "pass"},
      {"field = 'bext.originator'\nmatches = '^[a-z]'", "fail"},
      {"field = 'bext.description'\nmatches = '\\S'", "fail"},  // empty text
      {"field = 'ixml.scene'\nmatches = 'x'", "n/a"},            // past 64 KiB: not searched
      {"field = 'chunk.bext'\npresent = true", "pass"},
      {"field = 'chunk.bext'\npresent = false", "fail"},
      {"field = 'chunk.LIST'\nabsent = true", "pass"},
      {"field = 'chunk.LIST'\npresent = true", "fail"},
      {"field = 'info.INAM'\nabsent = true", "pass"},
      {"field = 'bext.time_reference'\nequals_field = 'ixml.timestamp_samples'", "pass"},
      {"field = 'bext.time_reference'\nequals_field = 'ixml.bit_depth'", "fail"},  // the other is missing
      {"field = 'chunk.fmt '\nbefore = 'chunk.data'", "pass"},
      {"field = 'chunk.data'\nbefore = 'chunk.fmt '", "fail"},
      {"field = 'chunk.fmt '\nbefore = 'chunk.LIST'", "fail"},  // no LIST to come before
      // A field the file lacks fails whatever the operator, but absent.
      {"field = 'frames'\nis_not = 0", "fail"},
      {"field = 'info.ICRD'\nmatches = '.'", "fail"},
      // The audio's checksum is not known without the deep check.
      {"field = 'md5.verified'\nis = true", "n/a"},
      {"field = 'md5.audio'\npresent = true", "n/a"},
      // Levels: a failed rule reports its level; a passing one passes.
      {"field = 'bits'\nis = 16\nlevel = 'warn'", "warn"},
      {"field = 'bits'\nis = 16\nlevel = 'info'", "info"},
      {"field = 'bits'\nis = 24\nlevel = 'warn'", "pass"},
      // A rule whose condition does not hold does not apply.
      {"field = 'size'\nmax = 10\nwhen = { field = 'container', is = 'RF64' }", "n/a"},
      {"field = 'size'\nmax = 10\nwhen = { field = 'container', is = 'WAVE' }", "fail"},
  };
  const PolicySubject subject = masterTake();
  for (const RuleCase& row : cases) {
    SCOPED_TRACE(row.rule);
    const Policy policy = parsed(std::string("[[rule]]\n") + row.rule + "\n");
    // Stops the test here, because rules.front() below has no meaning on an empty list.
    ASSERT_EQ(policy.rules.size(), 1u);
    const PolicyVerdict verdict = judge(policy, subject);
    EXPECT_EQ(nameOfRuleResult(verdict.rules.front().result), row.result);
    // Only "fail" turns the whole verdict down. A 24-bit file against "is = 16" at level warn
    // gives "warn" and still passes, as do "info" and "n/a". The string_view makes this compare
    // the text and not two pointers.
    EXPECT_EQ(verdict.pass, std::string_view(row.result) != "fail");
  }
}

TEST(Policy, AFailedRuleTellsWhatWasFoundAndIsNamedFromItsTest)
{
  // Kept in a variable for as long as the verdict is used, since the verdict reaches its rules
  // through pointers.
  const Policy policy = parsed("name = 'Masters'\n"
                               "[[rule]]\nfield = 'sample_rate'\nin = [44100, 96000]\n"
                               "[[rule]]\nfield = 'chunk.LIST'\npresent = true\n"
                               "[[rule]]\nname = 'Loud enough'\nfield = 'bext.loudness_value'\nmin = -24\nlevel = 'warn'\n");
  // The subject is a temporary that is gone after this statement, so the values the verdict
  // reports as found must stand without it.
  const PolicyVerdict verdict = judge(policy, masterTake());
  EXPECT_EQ(policy.name, "Masters");
  ASSERT_EQ(verdict.rules.size(), 3u);
  // Without a name of its own, a rule is named from its field, operator and value. The third rule
  // has a name and keeps it.
  EXPECT_EQ(verdict.rules[0].rule->name, "sample_rate in [44100, 96000]");
  EXPECT_EQ(verdict.rules[0].found, PolicyValue(int64_t{48000}));
  EXPECT_EQ(verdict.rules[1].rule->name, "chunk.LIST present");
  // The file has no LIST chunk, so there is no value to show.
  EXPECT_FALSE(verdict.rules[1].found);
  EXPECT_EQ(verdict.rules[2].rule->name, "Loud enough");
  EXPECT_EQ(nameOfRuleResult(verdict.rules[2].result), "warn");
  // The loudness rule failed as well, but at level warn, so it is not listed among the failed
  // names.
  EXPECT_EQ(verdict.failedRuleNames(), (std::vector<std::string>{"sample_rate in [44100, 96000]", "chunk.LIST present"}));
}

// Lines and columns count from 1.
struct MalformedCase {
  const char* what;
  const char* text;
  uint64_t line;
  uint64_t column;
  const char* reason;  // a part of the message
};

TEST(Policy, AMalformedPolicyIsRefusedWithItsPlace)
{
  // The place depends on the mistake. A bad value is marked where the value starts: in "field =
  // 'bitrate'" the opening quote is column 9. An unknown key or operator is marked at its own
  // first letter, and something missing from a rule at its [[rule]] line. The unclosed string is
  // marked at column 14, just past its 13 characters.
  const MalformedCase cases[] = {
      {"syntax error", "name = 'x'\n[[rule]]\nfield = 'bits\n", 3, 14, "string"},
      {"unknown field", "[[rule]]\nfield = 'bitrate'\nis = 1\n", 2, 9, "unknown field \"bitrate\""},
      {"unknown operator", "[[rule]]\nfield = 'bits'\nequals = 24\n", 3, 1, "unknown operator \"equals\""},
      {"bad regular expression", "[[rule]]\nfield = 'bext.originator'\nmatches = '([A-Z]'\n", 3, 11,
       "does not compile"},
      {"wrong value type", "[[rule]]\nfield = 'sample_rate'\nis = '48000'\n", 3, 6, "takes a number, not text"},
      {"wrong type in a list", "[[rule]]\nfield = 'channels'\nin = [1, 'two']\n", 3, 10, "takes a number"},
      {"text for a truth", "[[rule]]\nfield = 'chunk.bext'\npresent = 'yes'\n", 3, 11, "true or false"},
      {"unknown value", "[[rule]]\nfield = 'container'\nis = 'WAV'\n", 3, 6, "container is never \"WAV\""},
      {"operator not for the type", "[[rule]]\nfield = 'bext.originator'\nmin = 3\n", 3, 7, "does not apply"},
      {"matches on a number", "[[rule]]\nfield = 'bits'\nmatches = '2'\n", 3, 11, "does not apply"},
      {"fields of other kinds compared", "[[rule]]\nfield = 'bits'\nequals_field = 'bext.originator'\n", 3, 16,
       "different kinds"},
      {"before names no chunk", "[[rule]]\nfield = 'chunk.fmt '\nbefore = 'bits'\n", 3, 10, "names a chunk"},
      {"chunk code too short", "[[rule]]\nfield = 'chunk.fmt'\npresent = true\n", 2, 9, "four-character code"},
      {"no field", "[[rule]]\nis = 1\n", 1, 1, "needs a field"},
      {"no operator", "[[rule]]\nfield = 'bits'\nlevel = 'warn'\n", 1, 1, "no operator"},
      {"bad level", "[[rule]]\nfield = 'bits'\nis = 24\nlevel = 'error'\n", 4, 9, "level is"},
      {"unknown top-level key", "nmae = 'x'\n[[rule]]\nfield = 'bits'\nis = 24\n", 1, 1, "unknown key \"nmae\""},
      {"no rules", "name = 'empty'\n", 1, 1, "no rule"},
      {"empty list", "[[rule]]\nfield = 'bits'\nin = []\n", 3, 6, "empty list"},
  };
  for (const MalformedCase& row : cases) {
    SCOPED_TRACE(row.what);
    // Made anew for each row, so a place or reason left from the row before can't satisfy the
    // checks.
    PolicyLoadError error;
    EXPECT_FALSE(PolicyLoader::parse(row.text, "bad.toml", error));
    EXPECT_EQ(error.line, row.line);
    EXPECT_EQ(error.column, row.column);
    EXPECT_NE(error.reason.find(row.reason), std::string::npos) << error.reason;
    EXPECT_TRUE(error.text().starts_with("bad.toml:" + std::to_string(row.line) + ":")) << error.text();
  }
}

TEST(Policy, ARunawayPatternStopsAtItsLimitAndIsNotApplicable)
{
  std::string error;
  // The group can cut a run of 40 letters in 2^39 ways, and the "!" at the end, which is neither a
  // word character nor a space, makes every one of them fail.
  const auto pattern = PolicyPattern::compile("^(\\w+\\s?)*$", error);
  ASSERT_TRUE(pattern) << error;
  // Nested repetition on words that end in a mismatch: exponential without a limit.
  const std::string text = std::string(40, 'a') + " " + std::string(40, 'b') + "!";
  // Giving up is reported as notSearched and not as a mismatch, because the pattern was never
  // tried to the end.
  EXPECT_EQ(pattern->search(text), PolicyPattern::Outcome::notSearched);
  // The same pattern still finds an ordinary match, so the limit stops the costly search and not
  // the pattern as such.
  EXPECT_EQ(pattern->search("word word"), PolicyPattern::Outcome::found);
  // Bytes that are not UTF-8 are searched, not refused.
  EXPECT_EQ(PolicyPattern::compile("caf", error)->search("caf\xE9"), PolicyPattern::Outcome::found);
}

// Goes full circle: a policy text is written from a file's fields, parsed by the loader, then
// judged against those same fields.
TEST(Policy, AReferencePolicyIsOneItsFilePasses)
{
  PolicySubject subject = masterTake();
  subject.set("encoding", std::string("0x0001"));
  // Left unescaped, the quote would end the TOML string early and parsed() would report a refusal.
  // The name passed below has quotes for the same reason.
  subject.addChunk("a\"b\\", 9999);  // an ID a TOML string must escape
  const std::string text = referencePolicyText(subject, "Like take \"1\".wav");
  const Policy policy = parsed(text);
  EXPECT_EQ(policy.name, "Like take \"1\".wav");
  EXPECT_EQ(policy.rules.size(), 5u + 5u);
  EXPECT_TRUE(judge(policy, subject).pass);
  // A subject with no fields must fail, which shows that the written rules really demand
  // something.
  EXPECT_FALSE(judge(policy, PolicySubject()).pass);
}

}  // namespace
}  // namespace auscult
