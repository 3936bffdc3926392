/*
 * Turns a treatment into a copy plan by the first route that applies: the plan it already carries,
 * a rebuild of the audio, or the source resized and patched.
 */
#include "repair/TreatmentCopyPlan.h"

#include "rebuild/AudioRebuild.h"
#include "rebuild/QORAudioFileReader.h"

namespace auscult {

std::optional<CopyPlan> TreatmentCopyPlan::of(const Treatment& treatment, QORFileReader& source, QORError* error)
{
  if (treatment.copyPlan())
    return *treatment.copyPlan();
  if (treatment.rewrite())
    return rebuild(source, error);
  return copyAndPatch(treatment, source.length());
}

CopyPlan TreatmentCopyPlan::copyAndPatch(const Treatment& treatment, uint64_t sourceLength)
{
  CopyPlan plan = CopyPlan::wholeSource(sourceLength);
  // Length 0 means the source's length is kept, not an empty copy.
  if (treatment.fileLength() != 0)
    plan.resize(treatment.fileLength());
  for (const std::shared_ptr<DataTreatment>& patch : treatment.dataTreatments()) {
    // A resource patch addresses no byte of the file.
    if (patch == nullptr || dynamic_cast<const ResourceTreatment*>(patch.get()) != nullptr)
      continue;
    // Patches follow the resize in list order, so a later one wins an overlap.
    plan.overwrite(patch->position(), patch->data());
  }
  return plan;
}

std::optional<CopyPlan> TreatmentCopyPlan::rebuild(QORFileReader& source, QORError* error)
{
  const std::unique_ptr<QORAudioFileReader> audio = QORAudioFileReader::over(source, error);
  if (!audio)
    return std::nullopt;
  // The audio reader dies on return, so the plan must not refer to it.
  return AudioRebuild::of(*audio).planOver(*audio, error);
}

}  // namespace auscult
