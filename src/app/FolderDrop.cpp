/*
 * Answers the drag and drop events of a widget through an event filter. Enter, move and drop are
 * each judged afresh by folderOf, and dropped_ is called on the drop alone. The filter is a child
 * of its target and is destroyed with it.
 */
#include "app/FolderDrop.h"

#include "app/ClinicDialogs.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace auscult {

void FolderDrop::install(QWidget* target, Dropped dropped)
{
  target->setAcceptDrops(true);
  target->installEventFilter(new FolderDrop(target, std::move(dropped)));
}

FolderDrop::FolderDrop(QWidget* target, Dropped dropped) : QObject(target), dropped_(std::move(dropped)) {}

std::filesystem::path FolderDrop::folderOf(const QDropEvent& event)
{
  const QMimeData* data = event.mimeData();
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1)
    return {};
  const std::filesystem::path path = pathFromQString(data->urls().front().toLocalFile());
  std::error_code error;
  // With an error_code, a path that cannot be looked up is refused instead of throwing.
  return !path.empty() && std::filesystem::is_directory(path, error) ? path : std::filesystem::path();
}

bool FolderDrop::eventFilter(QObject* watched, QEvent* event)
{
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return QObject::eventFilter(watched, event);
  auto* drop = static_cast<QDropEvent*>(event);
  const std::filesystem::path folder = folderOf(*drop);
  if (folder.empty() || !(drop->possibleActions() & Qt::CopyAction)) {
    // Returning true after ignoring keeps the event from the target's own handlers.
    drop->ignore();
    return true;
  }
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop)
    dropped_(folder);
  return true;
}

}  // namespace auscult
