// The file dialogs over Qt's.
#include "platform/vcl/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace tabulon::vcl {
namespace {

// Runs the open and save dialogs, from a filter and a starting name to a final file name stored in
// the dialog object. Execute converts the filter for Qt, asks either the installed responder or a
// real window, and then treats both answers alike: a missing extension is completed, overwriting
// is confirmed, and the result is stored last. The responder and the prompt sit in static slots
// shared by the dialogs; replacing one returns the former, so a caller can put it back.
FileDialogResponder& Responder() {
  static FileDialogResponder responder;
  return responder;
}

OverwritePrompt& Prompt() {
  static OverwritePrompt prompt;
  return prompt;
}

bool AskOverwrite(const QString& file_name, QWidget* parent) {
  if (Prompt()) return Prompt()(file_name);
  const QString text = QStringLiteral("%1 уже существует.\nЗаменить?").arg(QFileInfo(file_name).fileName());
  // Closing the box without an answer counts as "no", since only Yes agrees.
  return QMessageBox::question(parent, QStringLiteral("Подтвердите сохранение"), text) == QMessageBox::Yes;
}

// The first extension of entry `index` (from 1) of a framework filter,
// without the dot; empty for an entry without one ("*.*", "*", a wildcard
// extension) or an index outside the filter.
QString EntryExtension(const QString& filter, int index) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  // Texts and patterns alternate, so entry 2 has its patterns at position (2 - 1) * 2 + 1 = 3.
  const qsizetype at = (static_cast<qsizetype>(index) - 1) * 2 + 1;
  if (index < 1 || at >= parts.size()) return QString();
  const QStringList patterns = parts[at].split(QLatin1Char(';'), Qt::SkipEmptyParts);
  if (patterns.isEmpty()) return QString();
  const QString first = patterns.first().trimmed();
  const qsizetype dot = first.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return QString();
  const QString ext = first.mid(dot + 1);
  if (ext.isEmpty() || ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?'))) return QString();
  return ext;
}

}  // namespace

OverwritePrompt SetOverwritePrompt(OverwritePrompt prompt) {
  OverwritePrompt previous = std::move(Prompt());
  Prompt() = std::move(prompt);
  return previous;
}

QStringList QtFileFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(QLatin1Char('|'));
  // A trailing text without patterns is dropped, and an empty filter gives an empty list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i].trimmed();
    // The text's own "(patterns)" is replaced by the full list.
    if (text.endsWith(QLatin1Char(')')) && text.contains(QLatin1Char('(')))
      text = text.left(text.lastIndexOf(QLatin1Char('('))).trimmed();
    QStringList patterns;
    for (QString pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      pattern = pattern.trimmed();
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");  // every file, with a dot or not
      // "*.TXT" yields "*.TXT *.txt"; a pattern already in lower case is listed once.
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
  const QStringList filters = QtFileFilters(Filter);
  const FileDialogRequest request{save_, Title, FileName, filters, FilterIndex, InitialDir};
  std::optional<FileDialogAnswer> chosen;
  if (Responder()) {
    chosen = Responder()(request);
  } else {
    const QString folder = !InitialDir.isEmpty() ? InitialDir : QFileInfo(FileName).path();
    QFileDialog dialog(parent, Title, folder, filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save_ ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The prompt comes below, once the name has its extension.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (FilterIndex >= 1 && FilterIndex <= filters.size()) dialog.selectNameFilter(filters[FilterIndex - 1]);
    if (!FileName.isEmpty()) dialog.selectFile(FileName);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      // A filter not found in the list gives -1 + 1 = 0, which keeps the current FilterIndex
      // below.
      chosen = FileDialogAnswer(dialog.selectedFiles().first(),
                                static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
    }
  }
  // FileName and FilterIndex stay as they were on this and every later false return.
  if (!chosen || chosen->file_name.isEmpty()) return false;
  const int index = chosen->filter_index > 0 ? chosen->filter_index : FilterIndex;
  QString name = chosen->file_name;
  // A name like "report.v2" already counts as having an extension and is left alone.
  if (save_ && QFileInfo(name).suffix().isEmpty()) {
    QString ext = EntryExtension(Filter, index);
    // ".txt" and "txt" both become "txt", because the dot is added on the next line.
    if (ext.isEmpty()) ext = DefaultExt.startsWith(QLatin1Char('.')) ? DefaultExt.mid(1) : DefaultExt;
    if (!ext.isEmpty()) name += QLatin1Char('.') + ext;
  }
  // Declining the replacement cancels the dialog.
  if (save_ && save_options_.overwrite_prompt && QFileInfo::exists(name) && !AskOverwrite(name, parent)) return false;
  FileName = name;
  FilterIndex = index;
  return true;
}

}  // namespace tabulon::vcl
