#pragma once

#include "chart/Treatment.h"
#include "platform/CopyPlan.h"
#include "platform/QORError.h"
#include "platform/QORFileReader.h"

#include <optional>

namespace auscult {

// The copy a treatment makes of a file, laid out as a plan over the file's
// bytes: what a trial reads without writing it, and what a repair's stream
// writes, byte for byte.
class TreatmentCopyPlan {
public:
  // Nothing when the copy cannot be made (a rebuild of a file whose audio
  // cannot be found); ERROR says why.
  static std::optional<CopyPlan> of(const Treatment& treatment, QORFileReader& source, QORError* error = nullptr);

private:
  // The file cut or zero-extended, then patched in list order.
  static CopyPlan copyAndPatch(const Treatment& treatment, uint64_t sourceLength);
  // The file's audio and chunks laid out anew by the rebuild.
  static std::optional<CopyPlan> rebuild(QORFileReader& source, QORError* error);
};

}  // namespace auscult
