/*
 * Serves a stored chart to Qt's views as a flat, one-column list, taking the text from
 * ChartEntryAppearance, as the delegate does.
 */
#include "app/ChartModel.h"

#include "app/ChartEntryTableView.h"

namespace auscult {

void ChartModel::reload(const Chart& chart)
{
  // The reset makes attached views drop their indexes and selection, so a row must be selected
  // again afterwards.
  beginResetModel();
  chart_ = chart;
  endResetModel();
}

const ChartEntry* ChartModel::entryAt(int row) const
{
  if (row < 0 || static_cast<size_t>(row) >= chart_.size())
    return nullptr;
  return chart_[static_cast<size_t>(row)].get();
}

int ChartModel::rowCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : static_cast<int>(chart_.size());
}

QVariant ChartModel::data(const QModelIndex& index, int role) const
{
  const ChartEntry* entry = entryAt(index.row());
  if (entry == nullptr || index.column() != 0)
    return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
    return ChartEntryAppearance::of(*entry).text;
  return {};
}

}  // namespace auscult
