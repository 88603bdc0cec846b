// TOpenDialog and TSaveDialog: the framework's file dialogs over Qt's. A
// filter is given in the framework's form ("text|patterns|text|patterns");
// each upper-case pattern is offered with its lower-case twin beside it, as
// Linux file names are case-sensitive. The save dialog appends its default
// extension to a name without one.
//
// Test seam: an installed responder answers every dialog instead of a
// window (nothing waits for a person). GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace tabulon::vcl {

// The Qt form of a framework filter: "text (patterns)" entries.
QStringList QtFileFilters(const QString& filter);

struct FileDialogRequest {
  bool save = false;
  QString title;
  QString file_name;  // the name the dialog starts with
  QStringList filters;
};
// Returns the chosen name, or nothing for a cancel.
using FileDialogResponder = std::function<std::optional<QString>(const FileDialogRequest&)>;
FileDialogResponder SetFileDialogResponder(FileDialogResponder responder);

class TFileDialog {
 public:
  QString Filter;
  QString DefaultExt;  // with or without the dot
  QString FileName;
  QString Title;

  // Runs the dialog; true when the user confirmed a name (then in FileName).
  bool Execute(QWidget* parent = nullptr);

 protected:
  explicit TFileDialog(bool save) : save_(save) {}

 private:
  bool save_;
};

class TOpenDialog : public TFileDialog {
 public:
  TOpenDialog() : TFileDialog(false) {}
};

class TSaveDialog : public TFileDialog {
 public:
  TSaveDialog() : TFileDialog(true) {}
};

}  // namespace tabulon::vcl
