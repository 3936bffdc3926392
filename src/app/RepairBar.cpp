/*
 * Lays out a progress area followed by the repair buttons and reports clicks by index. What the
 * buttons say and whether they can be used comes from the caller through setButton();
 * showTreating() switches the whole bar for a running repair.
 */
#include "app/RepairBar.h"

#include "platform/QORLocalizedString.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace auscult {
namespace {

// A button title shows '&' itself rather than marking a shortcut.
QString buttonTitle(const std::string& title)
{
  return QString::fromStdString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

RepairBar::RepairBar(QWidget* parent) : QWidget(parent)
{
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 12);

  progressView_ = new QWidget;
  auto* progressLayout = new QHBoxLayout(progressView_);
  progressLayout->setContentsMargins(0, 0, 0, 0);
  progressText_ = new QLabel(QString::fromStdString(QORLocalizedString("Clinic_repairing")));
  progressIndicator_ = new QProgressBar;
  progressIndicator_->setRange(0, kProgressSteps);
  progressIndicator_->setTextVisible(false);
  progressIndicator_->setMinimumWidth(180);
  progressLayout->addWidget(progressText_);
  progressLayout->addWidget(progressIndicator_, 1);
  // Hidden but holding its place, so the buttons do not move when it shows.
  QSizePolicy keepPlace = progressView_->sizePolicy();
  keepPlace.setRetainSizeWhenHidden(true);
  progressView_->setSizePolicy(keepPlace);
  progressView_->hide();
  layout->addWidget(progressView_, 1);
  layout->addStretch(1);

  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i] = new QPushButton;
    // The index is captured by value, so each button goes on reporting its own after the loop has
    // ended.
    connect(buttons_[i], &QPushButton::clicked, this, [this, i] { emit repairClicked(i); });
    layout->addWidget(buttons_[i]);
  }
}

void RepairBar::setButton(size_t index, const RepairButton& button, bool treating)
{
  // at() throws std::out_of_range for an index past the last button instead of reading beyond the
  // array.
  QPushButton* control = buttons_.at(index);
  control->setText(buttonTitle(button.title));
  control->setEnabled(button.enabled && !treating);
  control->setVisible(!button.hidden);
}

void RepairBar::showTreating(bool treating)
{
  if (treating) {
    for (QPushButton* button : buttons_)
      button->setEnabled(false);
    progressView_->show();
  } else {
    // Ending only hides the progress. The buttons stay disabled until setButton() is called for
    // them with treating false.
    progressView_->hide();
  }
}

void RepairBar::setProgress(double progress)
{
  // Rounded to the nearest step: 0.4567 becomes 457. QProgressBar ignores a value outside its
  // range, so progress beyond 1 would leave the bar where it was.
  progressIndicator_->setValue(qRound(progress * kProgressSteps));
}

}  // namespace auscult
