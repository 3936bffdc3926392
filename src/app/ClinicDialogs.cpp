/*
 * Asks the user for files, folders and destinations, shows alerts, and converts paths between Qt
 * and the standard library. Each chooser takes a dialog from sheet, sets its mode and opens it
 * without waiting; the answer arrives later through the callback. Whatever a callback captures
 * must therefore still exist by then. The choosers defined on ClinicDialogs itself show real
 * dialogs in any subclass that doesn't override them.
 */
#include "app/ClinicDialogs.h"

#include "platform/QORLocalizedString.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

namespace auscult {
namespace {

// The caller still has to set the mode and call open. It must not keep the pointer, because the
// dialog deletes itself when closed.
QFileDialog* sheet(QWidget* window, const char* titleKey, ClinicDialogs::FileChosen chosen)
{
  auto* dialog = new QFileDialog(window, QString::fromStdString(QORLocalizedString(titleKey)));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  // fileSelected is emitted on acceptance, so cancelling calls nothing. With the dialog as
  // context, the connection and the callback it holds go when the dialog does.
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                   [chosen = std::move(chosen)](const QString& file) { chosen(pathFromQString(file)); });
  return dialog;
}

}  // namespace

QString qStringFromPath(const std::filesystem::path& path)
{
  // Goes through bytes, as encodeName does in the other direction, so a name taken from a dialog
  // leads back to the same file.
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

std::filesystem::path pathFromQString(const QString& text)
{
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

void WindowDialogs::chooseFile(QWidget* window, FileChosen chosen)
{
  QFileDialog* dialog = sheet(window, "Clinic_chooseFile_title", std::move(chosen));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->open();
}

void WindowDialogs::chooseRepairDestination(QWidget* window, const std::filesystem::path& proposed,
                                            FileChosen chosen)
{
  QFileDialog* dialog = sheet(window, "Clinic_chooseDestination_title", std::move(chosen));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // Folder and name are set separately, so the dialog opens in the proposed folder with the name
  // filled in.
  dialog->setDirectory(qStringFromPath(proposed.parent_path()));
  dialog->selectFile(qStringFromPath(proposed.filename()));
  dialog->open();
}

void ClinicDialogs::chooseFolder(QWidget* window, FileChosen chosen)
{
  QFileDialog* dialog = sheet(window, "Clinic_chooseFolder_title", std::move(chosen));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->open();
}

void ClinicDialogs::chooseCopiesFolder(QWidget* window, FileChosen chosen)
{
  QFileDialog* dialog = sheet(window, "Clinic_chooseCopiesFolder_title", std::move(chosen));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->open();
}

void ClinicDialogs::chooseReportDestination(QWidget* window, const std::filesystem::path& proposed, FileChosen chosen)
{
  QFileDialog* dialog = sheet(window, "Clinic_chooseReport_title", std::move(chosen));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setDirectory(qStringFromPath(proposed.parent_path()));
  dialog->selectFile(qStringFromPath(proposed.filename()));
  dialog->open();
}

void ClinicDialogs::choosePolicy(QWidget* window, FileChosen chosen)
{
  QFileDialog* dialog = sheet(window, "Clinic_choosePolicy_title", std::move(chosen));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  // The first filter is the one preselected; the second admits policy files with another
  // extension.
  dialog->setNameFilters({QStringLiteral("TOML (*.toml)"), QStringLiteral("* (*)")});
  dialog->open();
}

void WindowDialogs::showAlert(QWidget* window, const QString& message)
{
  // On the heap, because open returns at once and a local box would be destroyed before anyone
  // read it.
  auto* alert = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok, window);
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setWindowModality(Qt::WindowModal);
  alert->open();
}

}  // namespace auscult
