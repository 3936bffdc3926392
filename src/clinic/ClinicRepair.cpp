/*
 * Runs one repair at a time, from its start to the admission of the copy. Both start methods check
 * that the treatment belongs to the patient, then share one launch that enters the treating state
 * and starts the operation. When the operation ends, the relay tells the observer, and finish()
 * waits, leaves the treating state and either returns the error or admits the copy. The operation
 * pointer doubles as the running state: launch sets it and finish() empties it.
 */
#include "clinic/ClinicRepair.h"

#include "clinic/Clinic.h"
#include "repair/TreatmentOperation.h"

#include <algorithm>

namespace auscult {

// Passes the operation's end to the front end's observer.
class ClinicRepair::Relay : public TreatmentObserver {
public:
  explicit Relay(ClinicRepairObserver& observer) : observer_(observer) {}

  void treatmentOperationDidStart(TreatmentOperation&) override {}
  void treatmentOperationDidFinish(TreatmentOperation&) override { observer_.repairDidEnd(); }

private:
  ClinicRepairObserver& observer_;
};

ClinicRepair::ClinicRepair(Clinic& clinic) : clinic_(clinic) {}

ClinicRepair::~ClinicRepair()
{
  // Waits without finishing: the clinic that owns this repair is being destroyed too, so no copy
  // is admitted.
  waitUntilEnded();
}

ClinicRepair::Start ClinicRepair::start(const std::shared_ptr<const Treatment>& treatment,
                                        const std::filesystem::path& destination, ClinicRepairObserver& observer)
{
  if (running() || clinic_.treating() || treatment == nullptr || !isPatientsTreatment(*treatment))
    return Start::refused;
  return launch(treatment, destination, observer);
}

ClinicRepair::Start ClinicRepair::startAddition(const std::shared_ptr<const Treatment>& addition,
                                                const std::filesystem::path& destination,
                                                ClinicRepairObserver& observer)
{
  if (running() || clinic_.treating() || addition == nullptr || !addition->copyPlan())
    return Start::refused;
  // An addition without steps, made from the unchanged patient, passes this loop.
  for (const auto& step : addition->steps())
    if (!isPatientsTreatment(*step))
      return Start::refused;
  return launch(addition, destination, observer);
}

ClinicRepair::Start ClinicRepair::launch(const std::shared_ptr<const Treatment>& treatment,
                                         const std::filesystem::path& destination, ClinicRepairObserver& observer)
{
  // The engine would end such a repair at once with nothing written; the
  // copy the front end would then admit does not exist.
  if (TreatmentOperation::changesNothing(*treatment))
    return Start::changesNothing;
  // The operation gets a raw pointer to the relay, so the relay must exist first and outlive the
  // operation's run.
  relay_ = std::make_unique<Relay>(observer);
  operation_ = std::make_unique<TreatmentOperation>(clinic_.patientURL(), destination, treatment);
  operation_->setObserver(relay_.get());
  // Set before the worker starts, so that no other patient is admitted while it reads this one.
  clinic_.setTreating(true);
  operation_->start();
  return Start::started;
}

float ClinicRepair::progress() const
{
  return operation_ ? operation_->progress() : 0.0f;
}

std::optional<QORError> ClinicRepair::finish()
{
  if (!operation_)
    return std::nullopt;
  // Moving the operation out makes running() false before the copy is admitted. The wait then
  // comes before the relay is dropped, since the worker may still be calling it.
  const std::unique_ptr<TreatmentOperation> finished = std::move(operation_);
  finished->waitUntilFinished();
  relay_.reset();
  // Out of the treating state first, so that the copy's admission is taken
  // and its repair buttons come back enabled.
  clinic_.setTreating(false);
  if (finished->error())
    return finished->error();
  clinic_.admitPatient(finished->destinationURL());
  return std::nullopt;
}

void ClinicRepair::waitUntilEnded()
{
  if (operation_)
    operation_->waitUntilFinished();
}

bool ClinicRepair::isPatientsTreatment(const Treatment& treatment) const
{
  // Compared by address, not by content: a treatment kept from an earlier diagnosis is refused
  // even if it reads the same.
  if (clinic_.repairPlan().get() == &treatment)
    return true;
  const auto& treatments = clinic_.treatments();
  return std::any_of(treatments.begin(), treatments.end(),
                     [&](const std::shared_ptr<Treatment>& proposed) { return proposed.get() == &treatment; });
}

}  // namespace auscult
