/*
 * Shows a DeepPass at work: its runningChanged signal shows or hides the bar and starts or stops a
 * timer, and each tick copies the pass's progress into the bar. The cancel button is wired
 * straight to the pass.
 */
#include "app/DeepPassBar.h"

#include "app/DeepPass.h"
#include "platform/QORLocalizedString.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace auscult {
namespace {

constexpr int kPollMilliseconds = 100;

QString text(const char* key)
{
  return QString::fromStdString(QORLocalizedString(key));
}

}  // namespace

DeepPassBar::DeepPassBar(QWidget* parent) : QWidget(parent)
{
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 0);
  label_ = new QLabel(text("Views_deepCheck_reading"));
  progress_ = new QProgressBar;
  progress_->setRange(0, kSteps);
  progress_->setTextVisible(false);
  cancel_ = new QPushButton(text("Views_deepCheck_cancel"));
  layout->addWidget(label_);
  layout->addWidget(progress_, 1);
  layout->addWidget(cancel_);
  timer_.setInterval(kPollMilliseconds);
  connect(&timer_, &QTimer::timeout, this, &DeepPassBar::update);
  hide();
}

// Call before the pass starts, since the bar appears on the change of state and does not ask for
// the present one.
void DeepPassBar::follow(DeepPass* pass)
{
  pass_ = pass;
  connect(cancel_, &QPushButton::clicked, pass, &DeepPass::cancel);
  connect(pass, &DeepPass::runningChanged, this, [this](bool running) {
    setVisible(running);
    if (running) {
      progress_->setValue(0);
      timer_.start();
    } else {
      timer_.stop();
    }
  });
}

void DeepPassBar::update()
{
  // The fraction is scaled to the bar's integer range: 0.5 gives 500 of 1000.
  if (pass_ != nullptr)
    progress_->setValue(qRound(pass_->progress() * kSteps));
}

}  // namespace auscult
