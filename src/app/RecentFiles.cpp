/*
 * Keeps the list of recent files in QSettings, not in a member: files() reads it from there, and
 * changes go through store(), which writes it and rebuilds the menu. Choosing an item passes its
 * path to the callback.
 */
#include "app/RecentFiles.h"

#include "app/ClinicDialogs.h"
#include "platform/QORLocalizedString.h"

#include <QDir>
#include <QMenu>
#include <QSettings>

namespace auscult {
namespace {

const QString kSettingsKey = QStringLiteral("recentFiles");

}  // namespace

RecentFiles::RecentFiles(QMenu* menu, Open open, QObject* parent)
    : QObject(parent), menu_(menu), open_(std::move(open))
{
  fillMenu();
}

QStringList RecentFiles::files() const
{
  QStringList files = QSettings().value(kSettingsKey).toStringList();
  files.removeAll(QString());
  if (files.size() > kMostFiles)
    files.erase(files.begin() + kMostFiles, files.end());
  return files;
}

void RecentFiles::add(const std::filesystem::path& path)
{
  const QString file = qStringFromPath(path);
  QStringList list = files();
  list.removeAll(file);
  list.prepend(file);
  // files() gives at most ten, so the new one makes eleven at most.
  while (list.size() > kMostFiles)
    list.removeLast();
  store(list);
}

void RecentFiles::clear()
{
  store({});
}

void RecentFiles::store(const QStringList& files)
{
  QSettings().setValue(kSettingsKey, files);
  fillMenu();
}

void RecentFiles::fillMenu()
{
  menu_->clear();
  const QStringList list = files();
  for (int i = 0; i < list.size(); ++i) {
    const QString file = list[i];
    // The number is the item's mnemonic; an '&' in the path shows as itself.
    QString shown = QDir::toNativeSeparators(file);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The tenth item gets 0, since (9 + 1) % 10 is 0, so no two share a digit. The path is filled
    // in last, so a "%1" inside it stays as it is.
    const QString title = QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(shown);
    // The action carries the stored path, not the shown one with its doubled '&'.
    menu_->addAction(title, this, [this, file] { open_(pathFromQString(file)); });
  }
  if (!list.isEmpty()) {
    menu_->addSeparator();
    menu_->addAction(QString::fromStdString(QORLocalizedString("Views_menu_clearRecent")), this, &RecentFiles::clear);
  }
  menu_->setEnabled(!list.isEmpty());
}

}  // namespace auscult
