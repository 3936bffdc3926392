#pragma once

#include "clinic/FileCheck.h"

#include <QAbstractTableModel>

#include <vector>

namespace auscult {

// The checks of a folder's audio files as a table: the file (its path below
// the folder, with the verdict's icon), the format and the first finding.
// Rows are added as the workers finish, in the walk's order.
class FolderModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { FileColumn, FormatColumn, FindingColumn, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  void clear();
  void append(FileCheck check);
  const std::vector<FileCheck>& checks() const { return checks_; }
  // The check of ROW, or null outside the rows.
  const FileCheck* checkAt(int row) const;

  // The verdict's icon: the chart's own done, warning and error marks.
  static QIcon iconOfVerdict(const std::string& verdict);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  std::vector<FileCheck> checks_;
};

}  // namespace auscult
