/*
 * Tests how treatments and chart entries become HTML. A treatment renders to a fragment, and an
 * entry sets the fragments of its treatments into a page made from a named template. The tests
 * mostly search the finished text: expected words must be present and in order, and no
 * %placeholder% may be left over. The last tests cover the steps beneath, which are escaping,
 * placeholder replacement and template loading.
 */
#include "chart/ErrorChartEntry.h"
#include "chart/Html.h"
#include "chart/PageTemplate.h"
#include "chart/SummaryChartEntry.h"
#include "chart/Treatment.h"

#include <gtest/gtest.h>

namespace auscult {
namespace {

// Counts matches that do not overlap, as the search resumes behind each match: "aa" is found twice
// in "aaaa". PART must not be empty, or the search would never advance.
size_t occurrences(const std::string& text, const std::string& part)
{
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// PROGNOSIS is a plain number, so a test can also pass one that has no text, such as 7.
std::shared_ptr<Treatment> treatment(const std::string& description, uint32_t prognosis)
{
  auto made = std::make_shared<Treatment>();
  made->setDescription(LocalizedText(description));
  made->setPrognosis(prognosis);
  return made;
}

TEST(Treatment, StartsAsNoChange)
{
  const Treatment fresh;
  EXPECT_EQ(fresh.name(), localized("Treatment_name"));
  EXPECT_EQ(fresh.prognosis(), TreatmentPrognosisNone);
  EXPECT_FALSE(fresh.rewrite());
  EXPECT_EQ(fresh.fileLength(), 0u);
  EXPECT_EQ(fresh.countOfDataTreatments(), 0u);
  EXPECT_NE(fresh.render().find(QORLocalizedString("Treatment_prognosis_none")), std::string::npos);
}

TEST(Treatment, RendersDescriptionAndPrognosis)
{
  struct Case {
    uint32_t prognosis;
    const char* key;
  };
  // These numbers must stay in step with the keys: each prognosis has to bring its own localized
  // text into the fragment.
  const Case cases[] = {{1, "Treatment_prognosis_good"}, {2, "Treatment_prognosis_fair"}, {3, "Treatment_prognosis_poor"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string fragment = treatment("Cuts the file.", c.prognosis)->render();
    EXPECT_NE(fragment.find("Cuts the file."), std::string::npos);
    EXPECT_NE(fragment.find(QORLocalizedString(c.key)), std::string::npos);
    EXPECT_EQ(fragment.find("%description%"), std::string::npos) << fragment;
    EXPECT_EQ(fragment.find("%prognosis%"), std::string::npos) << fragment;
  }
  // A prognosis outside the known range still has its placeholder removed, and it must not pass
  // for one of the known ones checked below.
  const std::string unknown = treatment("x", 7)->render();
  EXPECT_EQ(unknown.find("%prognosis%"), std::string::npos);
  for (const char* key : {"Treatment_prognosis_none", "Treatment_prognosis_good", "Treatment_prognosis_fair"})
    EXPECT_EQ(unknown.find(QORLocalizedString(key)), std::string::npos);
}

// Inserting at index 0 pushes the earlier patch back. The patch at position 8 ends up before the
// one at 4, so the list keeps the order of insertion and does not sort by position.
TEST(Treatment, PatchesInsertedAtTheFrontComeFirst)
{
  Treatment made;
  made.insertObjectInDataTreatmentsAtIndex(std::make_shared<DataTreatment>(4, std::vector<uint8_t>{1}), 0);
  made.insertObjectInDataTreatmentsAtIndex(std::make_shared<DataTreatment>(8, std::vector<uint8_t>{2}), 0);
  ASSERT_EQ(made.countOfDataTreatments(), 2u);
  EXPECT_EQ(made.objectInDataTreatmentsAtIndex(0)->position(), 8u);
  EXPECT_EQ(made.objectInDataTreatmentsAtIndex(1)->position(), 4u);
}

TEST(ErrorChartEntry, StartsAsAnErrorWithoutTreatments)
{
  const auto entry = ErrorChartEntry::entry();
  EXPECT_EQ(entry->level(), ChartEntryLevelError);
  EXPECT_TRUE(entry->title().text.empty());
  EXPECT_EQ(entry->description().text, "(put a description here)");
  EXPECT_TRUE(entry->hasDetails());
  const std::string page = entry->details().value();
  EXPECT_EQ(page.find("%hasTreatments%"), std::string::npos);
  EXPECT_EQ(page.find("%treatments%"), std::string::npos);
  // Without treatments the heading of their section has to vanish too, not just the placeholders.
  EXPECT_EQ(occurrences(page, QORLocalizedString("ErrorChartEntry_treatments")), 0u);
}

TEST(ErrorChartEntry, PageListsItsTreatmentsInOrder)
{
  auto entry = ErrorChartEntry::entry();
  entry->setTitle(LocalizedText("Bad size"));
  entry->setDescription(LocalizedText("The size is wrong."));
  entry->addTreatment(treatment("First remedy", 1));
  entry->addTreatment(treatment("Second remedy", 2));
  const std::string page = entry->details().value();
  EXPECT_NE(page.find("Bad size"), std::string::npos);
  EXPECT_NE(page.find("The size is wrong."), std::string::npos);
  // The "<h2>" in the search text ties the match to the heading, which appears once for the whole
  // list and not once per treatment.
  EXPECT_EQ(occurrences(page, "<h2>" + QORLocalizedString("ErrorChartEntry_treatments")), 1u);
  EXPECT_LT(page.find("First remedy"), page.find("Second remedy"));
  // %prognosis% belongs to the treatments' fragments, so this also covers placeholders that arrive
  // in the page with inserted text.
  for (const char* placeholder : {"%title%", "%description%", "%hasTreatments%", "%treatments%", "%prognosis%"})
    EXPECT_EQ(page.find(placeholder), std::string::npos) << placeholder;
}

TEST(SummaryChartEntry, LevelSetsTitleAndPage)
{
  struct Case {
    uint32_t level;
    const char* titleKey;
    bool hasDetails;
  };
  // An empty key means that the level sets no title on a fresh entry. Only the done level goes
  // without details.
  const Case cases[] = {
      {ChartEntryLevelDone, "SummaryChartEntry_level_done", false},
      {ChartEntryLevelWarning, "SummaryChartEntry_level_warning", true},
      {ChartEntryLevelError, "SummaryChartEntry_level_error", true},
      {ChartEntryLevelNormal, "", true},
      {ChartEntryLevelHeading, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    auto summary = SummaryChartEntry::entry();
    summary->setLevel(c.level);
    EXPECT_EQ(summary->level(), c.level);
    EXPECT_EQ(summary->title().key, c.titleKey);
    EXPECT_EQ(summary->hasDetails(), c.hasDetails);
  }
  // Normal and heading showed an empty title above because nothing had been set before. Here the
  // heading level follows an error and leaves the error's title standing, so such a level does not
  // clear it.
  auto summary = SummaryChartEntry::entry();
  summary->setLevel(ChartEntryLevelError);
  summary->setLevel(ChartEntryLevelHeading);
  EXPECT_EQ(summary->title().key, "SummaryChartEntry_level_error");
}

TEST(SummaryChartEntry, PagesOfRepairableAndBrokenFiles)
{
  auto broken = SummaryChartEntry::entry();
  broken->setLevel(ChartEntryLevelError);
  // An error entry without treatments shows the template's text unchanged.
  EXPECT_EQ(broken->details(), PageTemplate::load("Clinic_noTreatment")->text());

  auto repairable = SummaryChartEntry::entry();
  repairable->setLevel(ChartEntryLevelWarning);
  repairable->setTreatments({treatment("Cut", 1), treatment("Extend", 2), treatment("Rebuild", 3)});
  const std::string page = repairable->details().value();
  EXPECT_LT(page.find("Cut"), page.find("Extend"));
  EXPECT_LT(page.find("Extend"), page.find("Rebuild"));
  EXPECT_EQ(page.find("%treatments%"), std::string::npos);

  // The repair plan leads, with what its trial found.
  auto plan = treatment("Applies both", 1);
  // The three byte counts are equal, so the trial lost no audio; 44100 bytes in 22050 frames makes
  // 2 bytes a frame. The page is expected to say "all" and to group the digits as 22,050.
  TreatmentOutcome outcome;
  outcome.tried = true;
  outcome.verdict = Verdict::done;
  outcome.audioBytesKept = outcome.audioBytesInSource = outcome.audioBytesInCopy = 44100;
  outcome.frames = 22050;
  plan->setOutcome(outcome);
  repairable->setRepairPlan(plan);
  // The page is fetched again because the plan was set after the first one was made; the new page
  // must show the plan ahead of the treatments set earlier.
  const std::string withPlan = repairable->details().value();
  EXPECT_LT(withPlan.find("Applies both"), withPlan.find("Cut"));
  EXPECT_NE(withPlan.find("with all 22,050 frames"), std::string::npos) << withPlan;
  EXPECT_EQ(withPlan.find("%outcome%"), std::string::npos);
  EXPECT_EQ(withPlan.find("%name%"), std::string::npos);
}

TEST(Html, EscapesTextFromTheFile)
{
  EXPECT_EQ(htmlEscape("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");
  // The input already holds "&amp;", which escaping turns into "&amp;amp;". Unescaping may take
  // off one layer only, or the text would come back with a bare "&".
  EXPECT_EQ(htmlUnescape(htmlEscape("a<b>&\"c\" &amp;")), "a<b>&\"c\" &amp;");
  EXPECT_EQ(htmlUnescape("&nbsp;&nbsp;chunk"), "  chunk");
  // A value with a less-than sign shows the sign and adds no markup.
  ChartEntryContent row("Name", "3C", htmlEscape("<b>"), false);
  // The row receives its value already escaped and must insert it as it is; a second escaping
  // would give "&amp;lt;b&amp;gt;" and this search would fail.
  EXPECT_NE(row.render().find("&lt;b&gt;"), std::string::npos);
  EXPECT_EQ(row.render().find("<b>"), std::string::npos);
}

TEST(PageTemplate, ReplacesEveryOccurrenceOnce)
{
  // The replacement contains the pattern itself, so the search has to go on behind the inserted
  // text or it would never end. "%ab%" stays, since "%a" is not followed by "%" there.
  std::string text = "%a% and %a%, %ab%";
  replaceAll(text, "%a%", "%a%%a%");
  EXPECT_EQ(text, "%a%%a% and %a%%a%, %ab%");
  // An unknown name yields an empty result, which callers must check before using the template.
  EXPECT_FALSE(PageTemplate::load("No_such_page").has_value());
  for (const char* name : {"Clinic_noSelection", "Clinic_noDetails", "Clinic_error", "Clinic_canFix",
                           "Clinic_noTreatment", "Clinic_treatment"}) {
    SCOPED_TRACE(name);
    // ASSERT ends the test here when a page is missing, as the next line dereferences the result.
    ASSERT_TRUE(PageTemplate::load(name).has_value());
    EXPECT_EQ(PageTemplate::load(name)->text().find("%styleSheet%"), std::string::npos);
  }
  // Finding these selectors shows that the style rules were put into the page in place of
  // %styleSheet%.
  EXPECT_NE(PageTemplate::load("Clinic_error")->text().find("div.error"), std::string::npos);
  EXPECT_NE(PageTemplate::load("Clinic_error")->text().find("tr.contentsError"), std::string::npos);
}

}  // namespace
}  // namespace auscult
