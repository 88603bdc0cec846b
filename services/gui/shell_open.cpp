// Shell open through the desktop's opener, or an installed replacement.
#include "services/gui/shell_open.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace tabulon::services {
namespace {

int DesktopOpen(const ShellOpenRequest& request) {
  // The folder has two uses: a relative file name is resolved against it, and a started program
  // gets it as its working folder.
  const QString dir = request.directory.isEmpty() ? QDir::currentPath() : request.directory;
  // With AssumeLocalFile a missing relative name such as readme.txt becomes a local path and fails
  // the exists check below, instead of being guessed to be a web address.
  const QUrl url = QUrl::fromUserInput(request.file_name, dir, QUrl::AssumeLocalFile);
  if (url.isLocalFile()) {
    const QFileInfo info(url.toLocalFile());
    if (!info.exists()) return kShellErrorFileNotFound;
    // Folders usually carry the execute permission too, so isFile keeps them on the way to the
    // desktop's opener.
    if (info.isFile() && info.isExecutable()) {
      return QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(request.parameters), dir)
                 ? kShellOpenOk
                 : kShellErrorNoAssociation;
    }
  }
  return QDesktopServices::openUrl(url) ? kShellOpenOk : kShellErrorNoAssociation;
}

ShellOpener& CurrentOpener() {
  static ShellOpener opener;
  return opener;
}

}  // namespace

int ShellOpenFile(const QString& file_name, const QString& parameters, const QString& directory,
                  ShellShowMode show_mode) {
  const ShellOpenRequest request{file_name, parameters, directory, show_mode};
  const ShellOpener& opener = CurrentOpener();
  // An empty std::function tests false, which is how a null opener brings the desktop action back.
  return opener ? opener(request) : DesktopOpen(request);
}

ShellOpener SetShellOpener(ShellOpener opener) {
  ShellOpener previous = std::move(CurrentOpener());
  CurrentOpener() = std::move(opener);
  return previous;
}

}  // namespace tabulon::services
