#include "app/FolderModel.h"

#include "app/ClinicDialogs.h"
#include "platform/QORLocalizedString.h"

#include <QIcon>

#include <algorithm>
#include <numeric>

namespace auscult {
namespace {

QString text(const char* key)
{
  return QString::fromStdString(QORLocalizedString(key));
}

}  // namespace

void FolderModel::clear()
{
  beginResetModel();
  checks_.clear();
  formats_.clear();
  rows_.clear();
  endResetModel();
}

void FolderModel::append(FileCheck check)
{
  std::vector<FileCheck> one;
  one.push_back(std::move(check));
  append(std::move(one));
}

void FolderModel::append(std::vector<FileCheck> checks)
{
  if (checks.empty())
    return;
  const auto first = static_cast<uint32_t>(checks_.size());
  const int row = static_cast<int>(rows_.size());
  beginInsertRows({}, row, row + static_cast<int>(checks.size()) - 1);
  for (FileCheck& check : checks) {
    rows_.push_back(static_cast<uint32_t>(checks_.size()));
    formats_.push_back(check.format());
    checks_.push_back(std::move(check));
  }
  endInsertRows();
  if (sortColumn_ < 0)
    return;
  // The new rows sorted among themselves, then merged in: linear in the rows.
  std::vector<uint32_t> order = rows_;
  const auto tail = order.begin() + static_cast<std::ptrdiff_t>(first);
  const auto compare = [this](uint32_t a, uint32_t b) { return before(a, b); };
  std::sort(tail, order.end(), compare);
  std::inplace_merge(order.begin(), tail, order.end(), compare);
  showInOrder(std::move(order));
}

void FolderModel::sort(int column, Qt::SortOrder order)
{
  sortColumn_ = column >= 0 && column < ColumnCount ? column : -1;
  sortOrder_ = order;
  std::vector<uint32_t> rows(checks_.size());
  std::iota(rows.begin(), rows.end(), 0u);
  if (sortColumn_ >= 0)
    std::stable_sort(rows.begin(), rows.end(), [this](uint32_t a, uint32_t b) { return before(a, b); });
  showInOrder(std::move(rows));
}

const std::string& FolderModel::key(size_t index, int column) const
{
  const FileCheck& check = checks_[index];
  switch (column) {
  case FormatColumn:
    return formats_[index];
  case FindingColumn:
    return check.skipped.empty() ? check.firstFindingTitle : check.skipped;
  case PolicyColumn:
    return check.policyResult;
  default:
    return check.relative.native();
  }
}

bool FolderModel::before(uint32_t a, uint32_t b) const
{
  const int compared = key(a, sortColumn_).compare(key(b, sortColumn_));
  if (compared != 0)
    return sortOrder_ == Qt::AscendingOrder ? compared < 0 : compared > 0;
  return a < b;
}

void FolderModel::showInOrder(std::vector<uint32_t> order)
{
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> rowOf(checks_.size());
  for (size_t row = 0; row < order.size(); ++row)
    rowOf[order[row]] = static_cast<int>(row);
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& index : before)
    after.push_back(index.isValid() ? createIndex(rowOf[rows_[static_cast<size_t>(index.row())]], index.column())
                                    : index);
  rows_ = std::move(order);
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

const FileCheck* FolderModel::checkAt(int row) const
{
  if (row < 0 || static_cast<size_t>(row) >= rows_.size())
    return nullptr;
  return &checks_[rows_[static_cast<size_t>(row)]];
}

QIcon FolderModel::iconOfVerdict(const std::string& verdict)
{
  if (verdict == "done")
    return QIcon(QStringLiteral(":/icons/ChartEntryTableView_done.svg"));
  if (verdict == "flawed" || verdict == "repairable")
    return QIcon(QStringLiteral(":/icons/ChartEntryTableView_warning.svg"));
  if (verdict == "skipped")
    return QIcon(QStringLiteral(":/icons/ChartEntryTableView_note.svg"));
  return QIcon(QStringLiteral(":/icons/ChartEntryTableView_error.svg"));  // broken, failed
}

int FolderModel::rowCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : static_cast<int>(checks_.size());
}

int FolderModel::columnCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const
{
  const FileCheck* check = checkAt(index.row());
  if (check == nullptr)
    return {};
  switch (index.column()) {
  case FileColumn:
    if (role == Qt::DisplayRole)
      return qStringFromPath(check->relative);
    if (role == Qt::ToolTipRole)
      return QStringLiteral("%1 (%2)").arg(qStringFromPath(check->path), QString::fromStdString(check->verdict));
    if (role == Qt::DecorationRole)
      return iconOfVerdict(check->verdict);
    break;
  case FormatColumn:
    if (role == Qt::DisplayRole)
      return QString::fromStdString(key(rows_[static_cast<size_t>(index.row())], FormatColumn));
    break;
  case FindingColumn:
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
      return QString::fromStdString(check->skipped.empty() ? check->firstFindingTitle : check->skipped);
    break;
  case PolicyColumn:
    if (role == Qt::DisplayRole)
      return QString::fromStdString(check->policyResult);
    if (role == Qt::ToolTipRole && !check->policyNotes.empty())
      return QString::fromStdString(check->policyNotes).trimmed();
    break;
  default:
    break;
  }
  return {};
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  switch (section) {
  case FileColumn:
    return text("FolderView_column_file");
  case FormatColumn:
    return text("FolderView_column_format");
  case FindingColumn:
    return text("FolderView_column_finding");
  case PolicyColumn:
    return text("FolderView_column_policy");
  default:
    return {};
  }
}

}  // namespace auscult
