#pragma once

#include "app/FolderRepair.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace auscult {

// What Repair All did, once it has ended: how many copies were written,
// which files failed and why, how many were left alone, and one line per
// file tried.
class RepairAllSummary : public QDialog {
  Q_OBJECT
public:
  using Reveal = std::function<void(const std::filesystem::path&)>;

  // REVEAL shows the copies' folder in the file manager.
  RepairAllSummary(const FolderRepair::Outcome& outcome, const std::filesystem::path& folder, Reveal reveal,
                   QWidget* parent = nullptr);

  // The counts in one sentence.
  static QString headline(const FolderRepair::Outcome& outcome);

  QLabel* headlineText() const { return headline_; }
  QTextBrowser* report() const { return report_; }
  QPushButton* showFolderButton() const { return showFolder_; }

private:
  QLabel* headline_ = nullptr;
  QTextBrowser* report_ = nullptr;
  QPushButton* showFolder_ = nullptr;
};

}  // namespace auscult
