// The file dialogs over Qt's.
#include "platform/vcl/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace tabulon::vcl {
namespace {

FileDialogResponder& Responder() {
  static FileDialogResponder responder;
  return responder;
}

}  // namespace

QStringList QtFileFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i].trimmed();
    // The text's own "(patterns)" is replaced by the full list.
    if (text.endsWith(QLatin1Char(')')) && text.contains(QLatin1Char('(')))
      text = text.left(text.lastIndexOf(QLatin1Char('('))).trimmed();
    QStringList patterns;
    for (QString pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      pattern = pattern.trimmed();
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");  // every file, with a dot or not
      for (const QString& form : {pattern, pattern.toLower()})
        if (!patterns.contains(form)) patterns.push_back(form);
    }
    result.push_back(QStringLiteral("%1 (%2)").arg(text, patterns.join(QLatin1Char(' '))));
  }
  return result;
}

FileDialogResponder SetFileDialogResponder(FileDialogResponder responder) {
  FileDialogResponder previous = std::move(Responder());
  Responder() = std::move(responder);
  return previous;
}

bool TFileDialog::Execute(QWidget* parent) {
  const FileDialogRequest request{save_, Title, FileName, QtFileFilters(Filter)};
  std::optional<QString> chosen;
  if (Responder()) {
    chosen = Responder()(request);
  } else {
    QFileDialog dialog(parent, Title, QFileInfo(FileName).path(), request.filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save_ ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!FileName.isEmpty()) dialog.selectFile(FileName);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().first();
  }
  if (!chosen || chosen->isEmpty()) return false;
  QString name = *chosen;
  if (save_ && !DefaultExt.isEmpty() && QFileInfo(name).suffix().isEmpty()) {
    const QString ext = DefaultExt.startsWith(QLatin1Char('.')) ? DefaultExt.mid(1) : DefaultExt;
    name += QLatin1Char('.') + ext;
  }
  FileName = name;
  return true;
}

}  // namespace tabulon::vcl
