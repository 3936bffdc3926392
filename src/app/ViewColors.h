#pragma once

#include "chart/ChartEntryLevel.h"

#include <QColor>

namespace auscult::viewColors {

// The colours the chunk map, the byte view and the comparison share, so that
// a finding, a patch or a change reads the same in each.
inline QColor warning() { return QColor(0xE0, 0x9B, 0x2D); }
inline QColor error() { return QColor(0xC0, 0x1C, 0x1C); }
inline QColor treatment() { return QColor(0x2E, 0x9E, 0x5B); }
inline QColor change() { return QColor(0x7A, 0x3C, 0xC8); }
inline QColor chunkData() { return QColor(0x6F, 0x93, 0xB8); }
inline QColor chunkHeader() { return QColor(0x3E, 0x5C, 0x7A); }
inline QColor pad() { return QColor(0xB8, 0xC4, 0xD0); }
inline QColor containerHeader() { return QColor(0x55, 0x55, 0x55); }
inline QColor audio() { return QColor(0x8F, 0xB0, 0x8F); }

// The colour of a finding of LEVEL; none below Warning.
inline QColor finding(uint32_t level)
{
  if (level == ChartEntryLevelError)
    return error();
  if (level == ChartEntryLevelWarning)
    return warning();
  return {};
}

}  // namespace auscult::viewColors
