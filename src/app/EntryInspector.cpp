/*
 * Shows the selected chart row in three tabs: its page, its bytes and the file's waveform.
 * showPatient() loads the waveform for the clinic's patient, while showEntry() picks the byte
 * range for a row and passes it to the byte view with the decoded fields and the patches of the
 * treatments. A stretch selected on the waveform replaces what the byte view shows, without fields
 * or patches.
 */
#include "app/EntryInspector.h"

#include "app/ByteView.h"
#include "app/DeepPassBar.h"
#include "app/WaveformView.h"
#include "chart/ErrorChartEntry.h"
#include "clinic/Clinic.h"
#include "platform/QORLocalizedString.h"

#include <QTextBrowser>
#include <QVBoxLayout>

#include <filesystem>

namespace auscult {
namespace {

QString text(const char* key)
{
  return QString::fromStdString(QORLocalizedString(key));
}

// The bytes a finding without a region of its own is about: those its
// treatments patch within the file, widened to whole lines.
std::optional<ByteRange> patchedRange(const ChartEntry& entry, uint64_t fileLength)
{
  const auto* finding = dynamic_cast<const ErrorChartEntry*>(&entry);
  if (finding == nullptr)
    return std::nullopt;
  std::optional<ByteRange> range;
  for (const auto& treatment : finding->treatments()) {
    for (const auto& patch : treatment->dataTreatments()) {
      // A patch that starts at or past the end of the file has no existing bytes to show, and an
      // empty one covers none.
      if (patch->position() >= fileLength || patch->data().empty())
        continue;
      // Grows one range around all patches, gaps included: patches at 100 to 104 and 300 to 308
      // give 100 to 308.
      const uint64_t start = range ? std::min(range->start, patch->position()) : patch->position();
      const uint64_t end = std::max(range ? range->end() : 0, patch->position() + patch->data().size());
      range = ByteRange{start, end - start};
    }
  }
  if (!range)
    return std::nullopt;
  constexpr uint64_t kLine = ByteView::kBytesPerLine;
  const uint64_t start = range->start / kLine * kLine;
  const uint64_t end = std::min(fileLength, (range->end() + kLine - 1) / kLine * kLine);
  return ByteRange{start, end - start};
}

}  // namespace

EntryInspector::EntryInspector(QTextBrowser* page, QWidget* parent) : QTabWidget(parent)
{
  // Created without parents; the tabs and the layout below take ownership.
  byteView_ = new ByteView;
  waveformView_ = new WaveformView;
  deepPassBar_ = new DeepPassBar;
  // The deep check's progress under the waveform.
  auto* sound = new QWidget;
  auto* soundLayout = new QVBoxLayout(sound);
  soundLayout->setContentsMargins(0, 0, 0, 0);
  soundLayout->addWidget(waveformView_, 1);
  soundLayout->addWidget(deepPassBar_);
  addTab(page, text("Views_tab_page"));
  addTab(byteView_, text("Views_tab_bytes"));
  addTab(sound, text("Views_tab_waveform"));
  setDocumentMode(true);
  // A stretch selected on the waveform: its bytes on the Bytes tab.
  connect(waveformView_, &WaveformView::selectionMade, this,
          [this](const std::filesystem::path& file, ByteRange bytes) { byteView_->showBytes(file, bytes, {}, {}); });
}

void EntryInspector::showPatient(const Clinic& clinic)
{
  if (clinic.patientURL().empty())
    waveformView_->clear();
  else
    waveformView_->showAudio(clinic.patientURL(), clinic.audioFacts());
}

void EntryInspector::showEntry(const Clinic& clinic, const ChartEntry* entry)
{
  std::optional<ByteRange> range;
  // The entry's own region wins; without one, or with an empty one, the range comes from its
  // patches. The error_code overload of file_size keeps an unreadable file from throwing.
  if (entry != nullptr && entry->region() && entry->region()->length() > 0)
    range = entry->region()->whole();
  else if (std::error_code error; entry != nullptr)
    range = patchedRange(*entry, std::filesystem::file_size(clinic.patientURL(), error));
  // A null entry leaves the range unset and returns here, so the code below can use the entry
  // unchecked.
  if (!range || clinic.patientURL().empty()) {
    byteView_->showMessage(text("Views_bytes_none"));
    return;
  }
  std::vector<ByteView::Field> fields;
  for (const ChartEntryContent& content : entry->contents()) {
    if (content.range() && content.range()->length > 0)
      fields.push_back({*content.range(), QString::fromStdString(content.plainName())});
  }
  std::vector<ByteView::Patch> patches;
  // Takes the patches of all the clinic's treatments, not just this entry's, so other repairs
  // touching the same bytes are passed on too.
  for (const auto& treatment : clinic.treatments()) {
    for (const auto& patch : treatment->dataTreatments())
      patches.push_back({{patch->position(), patch->data().size()}, QString::fromStdString(treatment->plainName())});
  }
  // The cursor starts on the first decoded field, else on the first patch
  // shown, so that what it is shows at once.
  std::optional<uint64_t> first;
  if (!fields.empty())
    first = fields.front().range.start;
  for (const ByteView::Patch& patch : patches) {
    // Takes the first match in treatment order, which need not be the lowest offset.
    if (!first && range->contains(patch.range.start))
      first = patch.range.start;
  }
  // Moves the fields and patches away, so the cursor's offset had to be found before; the cursor
  // moves once the bytes are set.
  byteView_->showBytes(clinic.patientURL(), *range, std::move(fields), std::move(patches));
  if (first)
    byteView_->moveCursorToOffset(*first);
}

}  // namespace auscult
