#include "app/ChartEntryTableView.h"

#include "app/ChartModel.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace auscult {
namespace {

// Error rows are red whatever the palette; a shade that reads on white and on
// the selection's tint alike.
const QColor kErrorTextColor(0xC0, 0x1C, 0x1C);

QPixmap renderSvg(QSvgRenderer& renderer, int side)
{
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}

}  // namespace

ChartEntryAppearance ChartEntryAppearance::of(const ChartEntry& entry)
{
  ChartEntryAppearance appearance;
  // The same plain text as the command line's chart.
  const QString title = QString::fromStdString(entry.plainTitle());
  appearance.text = entry.isIndented() ? QStringLiteral("    ") + title : title;
  const QString detailsImage = entry.hasDetails() ? QStringLiteral("entry") : QString();
  if (entry.kind() == "note") {
    appearance.imageName = QStringLiteral("note");
    return appearance;
  }
  switch (entry.level()) {
  case ChartEntryLevelNormal:
    appearance.imageName = detailsImage;
    break;
  case ChartEntryLevelDone:
    appearance.bold = true;
    appearance.imageName = QStringLiteral("done");
    break;
  case ChartEntryLevelHeading:
    appearance.bold = true;
    appearance.imageName = detailsImage;
    break;
  case ChartEntryLevelWarning:
    appearance.bold = true;
    appearance.imageName = QStringLiteral("warning");
    break;
  case ChartEntryLevelError:
    appearance.bold = true;
    appearance.red = true;
    appearance.imageName = QStringLiteral("error");
    break;
  default:
    // No level above Error is ever set; such a row reads as a plain one.
    appearance.imageName = detailsImage;
    break;
  }
  return appearance;
}

QIcon ChartEntryTableView::rowImage(const QString& name)
{
  QIcon icon;
  if (name.isEmpty())
    return icon;
  const QString path = QStringLiteral(":/icons/ChartEntryTableView_%1.svg").arg(name);
  for (const int side : {16, 32, 48}) {
    // The list asks for its images on every paint; Qt's pixmap cache keeps
    // them rendered and goes away with the application.
    const QString key = QStringLiteral("ChartEntryTableView_%1_%2").arg(name).arg(side);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
      if (!QFile::exists(path))
        return QIcon();
      QSvgRenderer renderer(path);
      if (!renderer.isValid())
        return QIcon();
      pixmap = renderSvg(renderer, side);
      QPixmapCache::insert(key, pixmap);
    }
    // A selected row shows its image unchanged rather than tinted.
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
  }
  return icon;
}

void ChartEntryTableView::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
  QStyledItemDelegate::initStyleOption(option, index);
  const auto* model = qobject_cast<const ChartModel*>(index.model());
  const ChartEntry* entry = model != nullptr ? model->entryAt(index.row()) : nullptr;
  if (entry == nullptr)
    return;
  const ChartEntryAppearance appearance = ChartEntryAppearance::of(*entry);
  option->text = appearance.text;
  option->font.setBold(appearance.bold);
  if (appearance.red)
    option->palette.setColor(QPalette::Text, kErrorTextColor);
  // Every row keeps room for an image, so the titles line up.
  option->features |= QStyleOptionViewItem::HasDecoration;
  option->icon = rowImage(appearance.imageName);
  option->decorationSize = QSize(16, 16);
}

}  // namespace auscult
