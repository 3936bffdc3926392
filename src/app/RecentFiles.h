#pragma once

#include <QObject>
#include <QStringList>

#include <filesystem>
#include <functional>

class QMenu;

namespace auscult {

// File › Open Recent: the last files admitted, newest first, kept in the
// application's settings between sessions.
class RecentFiles : public QObject {
  Q_OBJECT
public:
  static constexpr int kMostFiles = 10;

  using Open = std::function<void(const std::filesystem::path&)>;
  // Fills MENU now and after every change; choosing an item calls OPEN.
  RecentFiles(QMenu* menu, Open open, QObject* parent = nullptr);

  // Puts PATH first, dropping its older place and whatever falls past ten.
  void add(const std::filesystem::path& path);
  QStringList files() const;
  void clear();

private:
  void store(const QStringList& files);
  void fillMenu();

  QMenu* menu_;
  Open open_;
};

}  // namespace auscult
