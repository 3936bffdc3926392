#pragma once

#include <QObject>

#include <filesystem>
#include <functional>

class QDropEvent;
class QWidget;

namespace auscult {

// Makes a widget take one dropped folder, as a copy (the folder is only
// read), and hands it to DROPPED; files and anything else are refused, so
// they go on to whatever takes them.
class FolderDrop : public QObject {
  Q_OBJECT
public:
  using Dropped = std::function<void(const std::filesystem::path& folder)>;

  // Installs itself on TARGET, which owns it.
  static void install(QWidget* target, Dropped dropped);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  FolderDrop(QWidget* target, Dropped dropped);
  // The one folder the event carries, or an empty path.
  static std::filesystem::path folderOf(const QDropEvent& event);

  Dropped dropped_;
};

}  // namespace auscult
