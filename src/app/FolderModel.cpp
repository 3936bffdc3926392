#include "app/FolderModel.h"

#include "app/ClinicDialogs.h"
#include "platform/QORLocalizedString.h"

#include <QIcon>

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
  endResetModel();
}

void FolderModel::append(FileCheck check)
{
  const int row = static_cast<int>(checks_.size());
  beginInsertRows({}, row, row);
  checks_.push_back(std::move(check));
  endInsertRows();
}

const FileCheck* FolderModel::checkAt(int row) const
{
  if (row < 0 || static_cast<size_t>(row) >= checks_.size())
    return nullptr;
  return &checks_[static_cast<size_t>(row)];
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
      return QString::fromStdString(check->format());
    break;
  case FindingColumn:
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
      return QString::fromStdString(check->skipped.empty() ? check->firstFindingTitle : check->skipped);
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
  default:
    return {};
  }
}

}  // namespace auscult
