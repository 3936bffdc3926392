#pragma once

#include "containers/FileContainer.h"

#include <QIcon>

namespace auscult {

// The icon of an audio file of a given container, drawn here rather than
// taken from the desktop's theme, which knows some of the containers
// (Wave64, RF64, BW64, RIFX) only as blank pages: a sheet with a waveform
// and the container's short name on a band of its family's colour.
class AudioFileIcon {
public:
  static QIcon of(FileContainer container);
  // The short name on the band: "WAV", "W64", "RF64", "AIFC", ...
  static QString label(FileContainer container);
};

}  // namespace auscult
