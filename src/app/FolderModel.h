#pragma once

#include "clinic/FileCheck.h"

#include <QAbstractTableModel>

#include <vector>

namespace auscult {

// The checks of a folder's audio files as a table: the file (its path below
// the folder, with the verdict's icon), the format and the first finding.
// Rows are added in batches as the workers finish, and shown in the walk's
// order or sorted by a column; a batch added to a sorted list is merged in,
// so a list of 100,000 files is neither sorted again nor redrawn row by row.
class FolderModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // The policy column is shown only when files are judged by policies.
  enum Column { FileColumn, FormatColumn, FindingColumn, PolicyColumn, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  void clear();
  void append(FileCheck check);
  void append(std::vector<FileCheck> checks);
  // In the walk's order, whatever the rows' order.
  const std::vector<FileCheck>& checks() const { return checks_; }
  // The check shown on ROW, or null outside the rows.
  const FileCheck* checkAt(int row) const;

  // By COLUMN, or in the walk's order for -1; rows that tie keep the walk's order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // The verdict's icon: the chart's own done, warning and error marks.
  static QIcon iconOfVerdict(const std::string& verdict);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  // The text of COLUMN for the check at INDEX of the walk: what the rows show and are sorted by.
  const std::string& key(size_t index, int column) const;
  bool before(uint32_t a, uint32_t b) const;
  // Moves the rows to ORDER, keeping selected and current rows on their files.
  void showInOrder(std::vector<uint32_t> order);

  std::vector<FileCheck> checks_;
  std::vector<std::string> formats_;  // each check's format(), made once
  std::vector<uint32_t> rows_;        // the index in checks_ of each row shown
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace auscult
