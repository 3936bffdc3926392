#pragma once

#include "chart/ChartEntry.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStyledItemDelegate>

namespace auscult {

// How one chart row reads in the list: its text, weight, colour and image,
// all following from the entry's level.
struct ChartEntryAppearance {
  QString text;       // the title; four blanks in front when the entry is indented
  bool bold = false;  // every level but Normal
  bool red = false;   // level Error
  QString imageName;  // "entry", "done", "warning", "error", or empty for none

  static ChartEntryAppearance of(const ChartEntry& entry);
  bool operator==(const ChartEntryAppearance&) const = default;
};

// Draws the rows of the chart list (a ChartModel): the row image on the left,
// then the title in the font and colour of the entry's level.
class ChartEntryTableView : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The compiled-in image "ChartEntryTableView_NAME"; a null icon when there
  // is none.
  static QIcon rowImage(const QString& name);

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace auscult
