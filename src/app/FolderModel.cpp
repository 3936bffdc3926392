/*
 * Keeps the checks of a folder and presents a filtered, sorted selection of them to a view.
 * checks_, formats_ and names_ run in parallel and grow in the walk's order, so an index into one
 * fits all three and stays valid until clear(). rows_ holds such indices for the rows shown;
 * filtering and sorting change rows_ alone. New rows are appended first and then merged into
 * place, and each reordering goes through showInOrder, which carries the view's persistent indexes
 * along.
 */
#include "app/FolderModel.h"

#include "app/ClinicDialogs.h"
#include "app/FormatDescription.h"
#include "platform/QORLocalizedString.h"

#include <QIcon>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace auscult {
namespace {

QString text(const char* key)
{
  return QString::fromStdString(QORLocalizedString(key));
}

// The verdicts from the best to the worst, the order a sort by verdict takes.
int rankOfVerdict(const std::string& verdict)
{
  static const char* const kOrder[] = {"done", "flawed", "repairable", "broken", "failed", "skipped"};
  for (int rank = 0; rank < static_cast<int>(std::size(kOrder)); ++rank) {
    if (verdict == kOrder[rank])
      return rank;
  }
  // An unknown verdict ranks after all the listed ones.
  return static_cast<int>(std::size(kOrder));
}

// Needs only operator<. For optionals, an empty one is less than a value.
template <typename T>
int threeWay(const T& a, const T& b)
{
  return a < b ? -1 : (b < a ? 1 : 0);
}

// A skipped file has its reason for being skipped shown and sorted in place of a finding.
const std::string& findingOf(const FileCheck& check)
{
  return check.skipped.empty() ? check.firstFindingTitle : check.skipped;
}

}  // namespace

// The filter and the sort column stay as they are, so the checks appended next are filtered and
// sorted in the same way.
void FolderModel::clear()
{
  beginResetModel();
  checks_.clear();
  formats_.clear();
  names_.clear();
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
  std::vector<uint32_t> added;
  for (FileCheck& check : checks) {
    const auto index = static_cast<uint32_t>(checks_.size());
    // The format and the name are read from the check before it is moved away, and all three
    // vectors must have their new entry before passes() looks at the index.
    formats_.push_back(FormatDescription::of(check.facts));
    names_.push_back(qStringFromPath(check.relative));
    checks_.push_back(std::move(check));
    if (passes(index))
      added.push_back(index);
  }
  // Checks the filter hides are stored but cause no signal to the view.
  if (added.empty())
    return;
  const auto first = static_cast<std::ptrdiff_t>(rows_.size());
  const int row = static_cast<int>(rows_.size());
  // The last row is inclusive: 3 rows added to 10 are announced as 10 to 12.
  beginInsertRows({}, row, row + static_cast<int>(added.size()) - 1);
  rows_.insert(rows_.end(), added.begin(), added.end());
  endInsertRows();
  if (sortColumn_ < 0)
    return;
  // The new rows sorted among themselves, then merged in: linear in the rows.
  std::vector<uint32_t> order = rows_;
  // The rows before the tail are already in sorted order, which the merge relies on. If rows_ was
  // 2, 0 and check 3 belongs between them, the insertion gives 2, 0, 3 and the merge 2, 3, 0.
  const auto tail = order.begin() + first;
  const auto compare = [this](uint32_t a, uint32_t b) { return before(a, b); };
  std::sort(tail, order.end(), compare);
  std::inplace_merge(order.begin(), tail, order.end(), compare);
  showInOrder(std::move(order));
}

bool FolderModel::shows(Show show, const FileCheck& check)
{
  const std::string& verdict = check.verdict;
  switch (show) {
  case Show::all: return true;
  case Show::needsAttention:
    return verdict == "flawed" || verdict == "repairable" || verdict == "broken" || verdict == "failed";
  case Show::done: return verdict == "done";
  case Show::flawed: return verdict == "flawed";
  case Show::repairable: return verdict == "repairable";
  case Show::broken: return verdict == "broken";
  case Show::failed: return verdict == "failed";
  case Show::skipped: return verdict == "skipped";
  }
  return true;
}

bool FolderModel::passes(uint32_t index) const
{
  return shows(show_, checks_[index]) &&
         (search_.isEmpty() || names_[index].contains(search_, Qt::CaseInsensitive));
}

void FolderModel::setFilter(Show show, const QString& search)
{
  // An unchanged filter must not reset the model, since a reset makes the view drop its selection.
  if (show == show_ && search == search_)
    return;
  beginResetModel();
  show_ = show;
  search_ = search;
  rows_.clear();
  for (uint32_t index = 0; index < checks_.size(); ++index) {
    if (passes(index))
      rows_.push_back(index);
  }
  // The rows were gathered in ascending index order, so without a sort column they are already in
  // the walk's order.
  sortRows(rows_);
  endResetModel();
}

void FolderModel::sort(int column, Qt::SortOrder order)
{
  // A column outside the table counts as -1, no sorting.
  sortColumn_ = column >= 0 && column < ColumnCount ? column : -1;
  sortOrder_ = order;
  std::vector<uint32_t> rows = rows_;
  std::sort(rows.begin(), rows.end());  // the walk's order, the ties' order
  sortRows(rows);
  showInOrder(std::move(rows));
}

void FolderModel::sortRows(std::vector<uint32_t>& rows) const
{
  if (sortColumn_ >= 0)
    std::stable_sort(rows.begin(), rows.end(), [this](uint32_t a, uint32_t b) { return before(a, b); });
}

// A and B are indices into checks_, not rows. An unlisted column, the file's among them, compares
// the native relative paths.
int FolderModel::compare(uint32_t a, uint32_t b, int column) const
{
  const FileCheck& first = checks_[a];
  const FileCheck& second = checks_[b];
  switch (column) {
  case VerdictColumn: return threeWay(rankOfVerdict(first.verdict), rankOfVerdict(second.verdict));
  case FormatColumn: return formats_[a].compare(formats_[b]);
  case DurationColumn: return threeWay(first.facts.duration(), second.facts.duration());  // unknown first
  case SizeColumn: return threeWay(first.size, second.size);
  case FindingColumn: return findingOf(first).compare(findingOf(second));
  case PolicyColumn: return first.policyResult.compare(second.policyResult);
  default: return first.relative.native().compare(second.relative.native());
  }
}

// Ties fall back to the lower index in both directions: of two equal sizes at 3 and 7, 3 comes
// first whether ascending or descending. No two different checks compare equal, so append can use
// an unstable sort. Callers test sortColumn_ first, because -1 would compare by path here.
bool FolderModel::before(uint32_t a, uint32_t b) const
{
  const int compared = compare(a, b, sortColumn_);
  if (compared != 0)
    return sortOrder_ == Qt::AscendingOrder ? compared < 0 : compared > 0;
  return a < b;
}

// ORDER must hold exactly the indices now in rows_, since a row missing from it would be mapped to
// -1.
void FolderModel::showInOrder(std::vector<uint32_t> order)
{
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> rowOf(checks_.size(), -1);
  for (size_t row = 0; row < order.size(); ++row)
    rowOf[order[row]] = static_cast<int>(row);
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  // Each index goes from its old row to its check and on to the new row, so rows_ must still have
  // the old order here. When 2, 0, 3 becomes 2, 3, 0, an index on row 1 means check 0 and moves to
  // row 2.
  for (const QModelIndex& index : before)
    after.push_back(index.isValid() ? createIndex(rowOf[rows_[static_cast<size_t>(index.row())]], index.column())
                                    : index);
  rows_ = std::move(order);
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The pointer leads into checks_, so the next append or clear may invalidate it.
const FileCheck* FolderModel::checkAt(int row) const
{
  const int index = checkIndexAt(row);
  return index < 0 ? nullptr : &checks_[static_cast<size_t>(index)];
}

int FolderModel::checkIndexAt(int row) const
{
  if (row < 0 || static_cast<size_t>(row) >= rows_.size())
    return -1;
  return static_cast<int>(rows_[static_cast<size_t>(row)]);
}

// Searches the shown rows one by one, so its cost grows with the list.
int FolderModel::rowOfCheck(int index) const
{
  const auto found = std::find(rows_.begin(), rows_.end(), static_cast<uint32_t>(index));
  return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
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

QString FolderModel::verdictWord(const std::string& verdict)
{
  const std::string key = "FolderView_verdict_" + verdict;
  // A verdict without a translation is shown as its raw word.
  return hasLocalizedString(key) ? QString::fromStdString(QORLocalizedString(key)) : QString::fromStdString(verdict);
}

QString FolderModel::durationText(const std::optional<double>& seconds)
{
  if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
    return {};
  // Tenths below an hour, whole seconds above.
  const auto tenths = static_cast<uint64_t>(std::llround(*seconds * 10.0));
  // The hour is tested on the rounded tenths: 75.26 s is 753 tenths and gives "1:15.3", while
  // 3599.96 s is 36000 tenths, thus 60 minutes, and gives "1:00:00" rather than "60:00.0".
  const uint64_t minutes = tenths / 600;
  if (minutes < 60)
    return QStringLiteral("%1:%2.%3").arg(minutes).arg(tenths / 10 % 60, 2, 10, QLatin1Char('0')).arg(tenths % 10);
  const auto whole = static_cast<uint64_t>(std::llround(*seconds));
  return QStringLiteral("%1:%2:%3")
      .arg(whole / 3600)
      .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

int FolderModel::rowCount(const QModelIndex& parent) const
{
  // A table's cells have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FolderModel::columnCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const
{
  const int checkIndex = checkIndexAt(index.row());
  // An invalid index has row -1 and ends here.
  if (checkIndex < 0)
    return {};
  const FileCheck& check = checks_[static_cast<size_t>(checkIndex)];
  const bool shown = role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole;
  switch (index.column()) {
  case VerdictColumn:
    if (shown)
      return verdictWord(check.verdict);
    if (role == Qt::DecorationRole)
      return iconOfVerdict(check.verdict);
    break;
  case FileColumn:
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
      return names_[static_cast<size_t>(checkIndex)];
    if (role == Qt::ToolTipRole)
      return qStringFromPath(check.path);
    break;
  case FormatColumn:
    if (shown)
      return QString::fromStdString(formats_[static_cast<size_t>(checkIndex)]);
    break;
  case DurationColumn:
    if (shown)
      return durationText(check.facts.duration());
    if (role == Qt::TextAlignmentRole)
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    break;
  case SizeColumn:
    // A skipped file leaves its size blank, though compare still sorts it by the stored number.
    if (check.skipped.empty() && shown)
      return QLocale().formattedDataSize(static_cast<qint64>(check.size));
    if (role == Qt::TextAlignmentRole)
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    break;
  case FindingColumn:
    if (shown)
      return QString::fromStdString(findingOf(check));
    break;
  case PolicyColumn:
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
      return QString::fromStdString(check.policyResult);
    if (role == Qt::ToolTipRole && !check.policyNotes.empty())
      return QString::fromStdString(check.policyNotes).trimmed();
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
  case VerdictColumn: return text("FolderView_column_verdict");
  case FileColumn: return text("FolderView_column_file");
  case FormatColumn: return text("FolderView_column_format");
  case DurationColumn: return text("FolderView_column_duration");
  case SizeColumn: return text("FolderView_column_size");
  case FindingColumn: return text("FolderView_column_finding");
  case PolicyColumn: return text("FolderView_column_policy");
  default: return {};
  }
}

}  // namespace auscult
