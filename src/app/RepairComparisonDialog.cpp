/*
 * Shows a repaired copy against its original. The constructor does nearly all the work: it
 * compares the files first, marks the same differences on both chunk maps, writes the captions,
 * counts and fingerprints, and loads the copy's audio into a Playback that is the dialog's child.
 * After that the play button is what changes, through updatePlayButton(), when playing starts or
 * stops or the sink is replaced.
 */
#include "app/RepairComparisonDialog.h"

#include "app/ChunkMapView.h"
#include "app/ClinicDialogs.h"
#include "app/CountedText.h"
#include "app/Playback.h"
#include "app/RawAudioEncoding.h"
#include "platform/QORLocalizedString.h"

#include <cmath>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace auscult {
namespace {

// The map is made without a parent; adding it to the dialog's layout gives it one, and with it an
// owner.
ChunkMapView* mapOf(const RepairComparisonDialog::Side& side, const std::vector<ByteRange>& marks)
{
  std::error_code error;
  const uint64_t length = std::filesystem::file_size(side.file, error);
  auto* map = new ChunkMapView;
  // With an error code passed, file_size() does not throw but returns the largest value of its
  // type, so a failed lookup is turned into a length of 0 here.
  map->showChart(side.chart, error ? 0 : length, side.audio);
  map->setMarks(marks);
  return map;
}

// The file's name and its size, in the locale's units and in bytes.
QLabel* captionOf(const char* key, const std::filesystem::path& file)
{
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(file, error);
  const QLocale locale;
  const std::string bytes =
      QORLocalizedCount("Views_count_bytes", size, locale.toString(static_cast<qulonglong>(size)).toStdString());
  std::string sizeText = bytes;
  // After a failed lookup size is no real length, so the text already built from it is replaced. A
  // file of 1000 bytes shows just its byte count, while one of 2048 gets both the locale's form,
  // such as 2.00 KiB, and the count.
  if (error)
    sizeText = QORLocalizedString("Clinic_unknownSize");
  else if (size >= 1024)  // below, the units are bytes already
    sizeText = QORLocalizedFormat("Clinic_sizeFormat", locale.formattedDataSize(static_cast<qint64>(size)).toStdString(),
                                  bytes);
  auto* caption =
      new QLabel(QString::fromStdString(QORLocalizedFormat(key, qStringFromPath(file.filename()).toStdString(), sizeText)));
  caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return caption;
}

}  // namespace

RepairComparisonDialog::RepairComparisonDialog(const Side& original, const Side& copy, QWidget* parent)
    : QDialog(parent), comparison_(FileComparison::of(original.file, copy.file))
{
  setWindowTitle(QString::fromStdString(QORLocalizedString("Views_compare_title")));
  auto* layout = new QVBoxLayout(this);
  originalMap_ = mapOf(original, comparison_.differences);
  copyMap_ = mapOf(copy, comparison_.differences);
  originalCaption_ = captionOf("Views_compare_original", original.file);
  copyCaption_ = captionOf("Views_compare_copy", copy.file);
  layout->addWidget(originalCaption_);
  layout->addWidget(originalMap_);
  layout->addWidget(copyCaption_);
  layout->addWidget(copyMap_);
  const QLocale locale;
  const uint64_t places = comparison_.differences.size();
  // The verb follows the number of bytes: "1 byte differs", "6 bytes differ".
  const std::string changes = std::string(comparison_.sampled ? "Views_compare_changesSampled" : "Views_compare_changes") +
                              (comparison_.differingBytes == 1 ? "_one" : "");
  // A sampled comparison that found one differing byte looks up
  // "Views_compare_changesSampled_one"; six bytes in a full one look up "Views_compare_changes".
  // The byte and place counts are made plural separately, each by its own number.
  changesText_ = new QLabel(QString::fromStdString(QORLocalizedFormat(
      changes,
      QORLocalizedCount("Views_count_bytes", comparison_.differingBytes,
                        locale.toString(static_cast<qulonglong>(comparison_.differingBytes)).toStdString()),
      QORLocalizedCount("Views_count_places", places, locale.toString(static_cast<qulonglong>(places)).toStdString()))));
  layout->addWidget(changesText_);
  // The audio fingerprints side by side: equal when every audio byte was kept.
  const auto shown = [](const std::string& md5) {
    return md5.empty() ? QORLocalizedString("Views_compare_fingerprint_none") : md5;
  };
  QString fingerprints = QString::fromStdString(
      QORLocalizedFormat("Views_compare_fingerprints", shown(original.audioMD5), shown(copy.audioMD5)));
  // The verdict is added only when both fingerprints were read; otherwise two empty strings would
  // be called equal.
  if (!original.audioMD5.empty() && !copy.audioMD5.empty())
    fingerprints += QStringLiteral(" (%1)").arg(QString::fromStdString(QORLocalizedString(
        original.audioMD5 == copy.audioMD5 ? "Views_compare_fingerprints_equal" : "Views_compare_fingerprints_different")));
  fingerprintText_ = new QLabel(fingerprints);
  fingerprintText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(fingerprintText_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The copy's sound, decoded from its audio's bytes as the waveform decodes them.
  copyPlayback_ = new Playback(AudioSink::systemOutput(), this);
  const std::optional<RawAudioEncoding> encoding = RawAudioEncoding::of(copy.audio);
  // All of these facts are dereferenced for load(), so each must be present. If one is missing
  // nothing is loaded, canPlay() stays false and the button stays disabled. load() takes a whole
  // rate, so a fractional one is rounded: 44099.6 becomes 44100.
  if (encoding && copy.audio.audioOffset && copy.audio.audioLength && copy.audio.channels && copy.audio.sampleRate &&
      copy.audio.frames)
    copyPlayback_->load(copy.file, ByteRange{*copy.audio.audioOffset, *copy.audio.audioLength}, *encoding,
                        static_cast<int>(*copy.audio.channels), static_cast<int>(std::lround(*copy.audio.sampleRate)),
                        *copy.audio.frames);
  // Added without a title, which updatePlayButton() sets below once the sound has been loaded.
  playCopyButton_ = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
  connect(playCopyButton_, &QPushButton::clicked, copyPlayback_, &Playback::toggle);
  // Playback also stops by itself at the end of the sound, so the title follows this signal and
  // not the click.
  connect(copyPlayback_, &Playback::playingChanged, this, &RepairComparisonDialog::updatePlayButton);
  updatePlayButton();
  layout->addWidget(buttons);
  resize(900, 220);
}

void RepairComparisonDialog::setAudioSink(std::unique_ptr<AudioSink> sink)
{
  // SINK must not be null, as updatePlayButton() asks it whether it is available. If the copy was
  // playing, the pause in setSink() refreshes the button while the old sink is still in place,
  // hence the second refresh afterwards.
  copyPlayback_->setSink(std::move(sink));
  updatePlayButton();
}

void RepairComparisonDialog::updatePlayButton()
{
  playCopyButton_->setText(
      QString::fromStdString(QORLocalizedString(copyPlayback_->playing() ? "Views_compare_pauseCopy" : "Views_compare_playCopy")));
  playCopyButton_->setEnabled(copyPlayback_->canPlay());
  // The tooltip explains only an unavailable sink; when the copy's audio could not be loaded, the
  // button is disabled without one.
  playCopyButton_->setToolTip(copyPlayback_->sink().available()
                                  ? QString()
                                  : QString::fromStdString(copyPlayback_->sink().unavailableReason()));
}

}  // namespace auscult
