#pragma once

#include "chart/ChartEntry.h"

#include <QAbstractListModel>

namespace auscult {

// The clinic's chart as a list model. It keeps its own copy of the rows
// taken at the last reload, so the list never reads a chart that admission
// is refilling.
class ChartModel : public QAbstractListModel {
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;

  void reload(const Chart& chart);
  const Chart& chart() const { return chart_; }
  // The entry of ROW, or null outside the rows.
  const ChartEntry* entryAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  // The row's text (indented rows with four leading blanks) for display and
  // tooltips; the delegate draws the rest.
  QVariant data(const QModelIndex& index, int role) const override;

private:
  Chart chart_;
};

}  // namespace auscult
