/*
 * Builds the dialog that reports a finished folder repair: a sentence of counts, an HTML report
 * with the failed files before the repaired ones, and buttons to show the folder or close. The
 * outcome is read only during construction, so it need not outlive it.
 */
#include "app/RepairAllSummary.h"

#include "app/ClinicDialogs.h"
#include "app/CountedText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace auscult {
namespace {

QString text(const char* key)
{
  return QString::fromStdString(QORLocalizedString(key));
}

// Names and messages go into an HTML page, where a plain '&' or '<' would be taken as markup: "a &
// b.wav" becomes "a &amp; b.wav" and shows under its own name.
QString escaped(const std::string& plain)
{
  return QString::fromStdString(plain).toHtmlEscaped();
}

}  // namespace

QString RepairAllSummary::headline(const FolderRepair::Outcome& outcome)
{
  QString line = QString::fromStdString(
      QORLocalizedFormat("FolderRepair_summary", QORLocalizedCount("FolderRepair_count_repaired", outcome.repaired.size()),
                         QORLocalizedCount("FolderRepair_count_failed", outcome.failed.size()),
                         QORLocalizedCount("FolderRepair_count_leftAlone", outcome.leftAlone)));
  // Only a cancelled run mentions files that were not reached.
  if (outcome.cancelled)
    line += QLatin1Char(' ') +
            QString::fromStdString(QORLocalizedCount("FolderRepair_count_notReached", outcome.notReached));
  return line;
}

RepairAllSummary::RepairAllSummary(const FolderRepair::Outcome& outcome, const std::filesystem::path& folder,
                                   Reveal reveal, QWidget* parent)
    : QDialog(parent)
{
  setWindowTitle(text("FolderRepair_summary_title"));
  headline_ = new QLabel(headline(outcome));
  headline_->setWordWrap(true);
  headline_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  QString page = QStringLiteral("<p>%1</p>").arg(
      QString::fromStdString(QORLocalizedFormat("FolderRepair_summary_folder", folder.string())).toHtmlEscaped());
  // An empty list adds neither heading nor list to the page.
  if (!outcome.failed.empty()) {
    page += QStringLiteral("<h4>%1</h4><ul>").arg(text("FolderRepair_summary_failed"));
    // The two-string form of arg() fills both places in one pass, so a "%2" in a file name is not
    // replaced by the failure text.
    for (const FileCheck& check : outcome.failed)
      page += QStringLiteral("<li><b>%1</b>: %2</li>").arg(escaped(check.relative.string()), escaped(check.repairFailure));
    page += QStringLiteral("</ul>");
  }
  if (!outcome.repaired.empty()) {
    page += QStringLiteral("<h4>%1</h4><ul>").arg(text("FolderRepair_summary_repaired"));
    for (const FileCheck& check : outcome.repaired)
      page += QStringLiteral("<li><b>%1</b> → %2</li>").arg(escaped(check.relative.string()), escaped(check.repairedCopy));
    page += QStringLiteral("</ul>");
  }
  report_ = new QTextBrowser;
  // Keeps the browser from leaving the report for another page.
  report_->setOpenLinks(false);
  report_->setHtml(page);
  report_->setAccessibleName(text("FolderRepair_summary_title"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  showFolder_ = buttons->addButton(text("FolderRepair_showFolder"), QDialogButtonBox::ActionRole);
  // The lambda holds its own callback and folder, because the constructor's parameters are gone by
  // the time of a click. With an empty callback the click does nothing. The action role leaves the
  // dialog open.
  connect(showFolder_, &QPushButton::clicked, this, [reveal = std::move(reveal), folder] {
    if (reveal)
      reveal(folder);
  });
  // Close has the reject role, so its click arrives as rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(headline_);
  layout->addWidget(report_, 1);
  layout->addWidget(buttons);
  resize(560, 380);
}

}  // namespace auscult
