#include "app/RepairComparisonDialog.h"

#include "app/ChunkMapView.h"
#include "app/ClinicDialogs.h"
#include "platform/QORLocalizedString.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace auscult {
namespace {

ChunkMapView* mapOf(const RepairComparisonDialog::Side& side, const std::vector<ByteRange>& marks)
{
  std::error_code error;
  const uint64_t length = std::filesystem::file_size(side.file, error);
  auto* map = new ChunkMapView;
  map->showChart(side.chart, error ? 0 : length, side.audio);
  map->setMarks(marks);
  return map;
}

QLabel* captionOf(const char* key, const std::filesystem::path& file)
{
  return new QLabel(QString::fromStdString(QORLocalizedFormat(key, qStringFromPath(file.filename()).toStdString())));
}

}  // namespace

RepairComparisonDialog::RepairComparisonDialog(const Side& original, const Side& copy, QWidget* parent)
    : QDialog(parent), comparison_(FileComparison::of(original.file, copy.file))
{
  setWindowTitle(QString::fromStdString(QORLocalizedString("Views_compare_title")));
  auto* layout = new QVBoxLayout(this);
  originalMap_ = mapOf(original, comparison_.differences);
  copyMap_ = mapOf(copy, comparison_.differences);
  layout->addWidget(captionOf("Views_compare_original", original.file));
  layout->addWidget(originalMap_);
  layout->addWidget(captionOf("Views_compare_copy", copy.file));
  layout->addWidget(copyMap_);
  const QLocale locale;
  auto* summary = new QLabel(QString::fromStdString(QORLocalizedFormat(
      comparison_.sampled ? "Views_compare_changesSampled" : "Views_compare_changes",
      locale.toString(static_cast<qulonglong>(comparison_.differingBytes)).toStdString(),
      locale.toString(static_cast<qulonglong>(comparison_.differences.size())).toStdString())));
  layout->addWidget(summary);
  // The audio fingerprints side by side: equal when every audio byte was kept.
  const auto shown = [](const std::string& md5) {
    return md5.empty() ? QORLocalizedString("Views_compare_fingerprint_none") : md5;
  };
  QString fingerprints = QString::fromStdString(
      QORLocalizedFormat("Views_compare_fingerprints", shown(original.audioMD5), shown(copy.audioMD5)));
  if (!original.audioMD5.empty() && !copy.audioMD5.empty())
    fingerprints += QStringLiteral(" (%1)").arg(QString::fromStdString(QORLocalizedString(
        original.audioMD5 == copy.audioMD5 ? "Views_compare_fingerprints_equal" : "Views_compare_fingerprints_different")));
  fingerprintText_ = new QLabel(fingerprints);
  fingerprintText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(fingerprintText_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(900, 220);
}

}  // namespace auscult
