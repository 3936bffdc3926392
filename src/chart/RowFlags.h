#pragma once

#include "chart/ChartEntry.h"
#include "chart/NoteChartEntry.h"
#include "platform/QORLocalizedString.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace auscult {

// Flags ENTRY with the error note NOTE and raises its level to LEVEL; a flag
// never lowers a level.
inline void flagRowWithNote(ChartEntry& entry, LocalizedText note, uint32_t level)
{
  entry.addError(std::move(note));
  entry.setLevel(std::max(entry.level(), level));
}

// The same with the note NOTE_KEY names.
inline void flagRow(ChartEntry& entry, std::string_view noteKey, uint32_t level)
{
  flagRowWithNote(entry, localized(noteKey), level);
}

// A note row titled by TITLE_KEY: unusual but harmless, it never changes the verdict.
inline std::shared_ptr<NoteChartEntry> noteRow(std::string_view titleKey, LocalizedText description)
{
  auto note = NoteChartEntry::entry();
  note->setTitle(localized(titleKey));
  note->setDescription(std::move(description));
  return note;
}

}  // namespace auscult
