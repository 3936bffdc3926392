#pragma once

#include "chart/ChartEntry.h"
#include "chart/ChartEntryLevel.h"
#include "chart/ErrorChartEntry.h"
#include "platform/QORLocalizedString.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace auscult {

// The most records of one chunk's list (cue points, loops, markers, comments,
// regions, strings) that a chart shows. A chunk of valid records can still
// hold millions of them (a 200 MB cue chunk honestly holds 8 million points),
// so a reader reads and shows the first this many and then one row saying
// how many it left out: a chunk's rows, and the time and memory they take,
// stay bounded whatever the file says. Real files carry far fewer, and a
// thousand records keep a chunk's page readable.
constexpr uint64_t kMostRecordsShown = 1000;

// How many of the HELD records a list shows.
constexpr uint64_t recordsShown(uint64_t held)
{
  return std::min(held, kMostRecordsShown);
}

// After the rows of a capped list: nothing when no record was left out;
// otherwise one row with their number and its note. The cap is the chart's,
// not a defect of the file: the row is not flagged and the entry's level
// stays as its fields make it. LEFT_OUT counts records the chunk holds; when
// the reader stopped without reading on (records of varying length),
// NOT_READ says so and LEFT_OUT is what the count claims.
inline void addRecordsLeftOutRow(ChartEntry& entry, uint64_t leftOut, bool notRead = false)
{
  if (leftOut == 0)
    return;
  entry.addContentItemWithLongLongValue(localized("Doctor_records_contentItem_leftOut"),
                                        static_cast<int64_t>(leftOut), false);  // counts have at most 32 bits
  entry.addError(localizedFormat(notRead ? "Doctor_records_error_notRead" : "Doctor_records_error_leftOut", leftOut,
                                 kMostRecordsShown));
}

// The most chunks a walk reads. Real files hold a few dozen; a file of some
// megabytes can hold millions of empty chunks, whose rows would take
// gigabytes, and every search of the chart for a chunk kind grows with them.
constexpr uint64_t kMostChunksRead = 5000;

// The finding that ends a walk at the chunk at POSITION, the first past
// kMostChunksRead: level Error, since the rest of the file is not examined.
inline std::shared_ptr<ErrorChartEntry> tooManyChunksEntry(uint64_t position)
{
  auto entry = ErrorChartEntry::entry();
  entry->setTitle(localized("Doctor_tooManyChunks_title"));
  entry->setDescription(localizedFormat("Doctor_tooManyChunks_description", kMostChunksRead, position));
  entry->setLevel(ChartEntryLevelError);
  return entry;
}

}  // namespace auscult
