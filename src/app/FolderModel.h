#pragma once

#include "clinic/FileCheck.h"

#include <QAbstractTableModel>
#include <QString>

#include <optional>
#include <vector>

namespace auscult {

// The checks of a folder's audio files as a table: the verdict (its icon and
// word), the file (its path below the folder), the format in words, the
// duration, the size and the first finding. Rows are added in batches as the
// workers finish, and shown in the walk's order or sorted by a column; a
// batch added to a sorted list is merged in, so a list of 100,000 files is
// neither sorted again nor redrawn row by row. A filter (by verdict, and
// words the names contain) hides rows without dropping their checks.
class FolderModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // The policy column is shown only when files are judged by policies.
  enum Column {
    VerdictColumn, FileColumn, FormatColumn, DurationColumn, SizeColumn, FindingColumn, PolicyColumn, ColumnCount
  };

  // Which verdicts the list shows.
  enum class Show { all, needsAttention, done, flawed, repairable, broken, failed, skipped };

  using QAbstractTableModel::QAbstractTableModel;

  void clear();
  void append(FileCheck check);
  void append(std::vector<FileCheck> checks);
  // In the walk's order, whatever the rows' order and the filter.
  const std::vector<FileCheck>& checks() const { return checks_; }
  // The check shown on ROW, or null outside the rows.
  const FileCheck* checkAt(int row) const;
  // The index in checks() of the check on ROW; -1 outside the rows.
  int checkIndexAt(int row) const;
  // The row showing checks()[INDEX]; -1 when the filter hides it.
  int rowOfCheck(int index) const;

  // Shows the checks SHOW names whose path below the folder contains SEARCH
  // (in any case; empty: all names). The rows are laid out anew.
  void setFilter(Show show, const QString& search);
  Show shown() const { return show_; }
  const QString& search() const { return search_; }
  // Whether CHECK's verdict is one SHOW lets through.
  static bool shows(Show show, const FileCheck& check);

  // By COLUMN, or in the walk's order for -1; rows that tie keep the walk's order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // The verdict's icon: the chart's own done, warning and error marks.
  static QIcon iconOfVerdict(const std::string& verdict);
  // The verdict in the window's words.
  static QString verdictWord(const std::string& verdict);
  // "0:04.2", "12:03.0", "1:02:03"; empty when unknown.
  static QString durationText(const std::optional<double>& seconds);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  bool passes(uint32_t index) const;
  // Compares the checks at A and B of the walk by COLUMN: below, at or above 0.
  int compare(uint32_t a, uint32_t b, int column) const;
  bool before(uint32_t a, uint32_t b) const;
  void sortRows(std::vector<uint32_t>& rows) const;
  // Moves the rows to ORDER, keeping selected and current rows on their files.
  void showInOrder(std::vector<uint32_t> order);

  std::vector<FileCheck> checks_;
  std::vector<std::string> formats_;  // each check's format in words, made once
  std::vector<QString> names_;        // each check's path below the folder, for the search
  std::vector<uint32_t> rows_;        // the index in checks_ of each row shown
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  Show show_ = Show::all;
  QString search_;
};

}  // namespace auscult
