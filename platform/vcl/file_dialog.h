// TOpenDialog and TSaveDialog: the framework's file dialogs over Qt's. A
// filter is given in the framework's form ("text|patterns|text|patterns");
// each upper-case pattern is offered with its lower-case twin beside it, as
// Linux file names are case-sensitive. The save dialog gives a name
// without extension the chosen entry's first extension (its default
// extension when the entry has none, as for "*.*") and can ask before an
// existing file is overwritten.
//
// Test seam: an installed responder answers every dialog instead of a
// window (nothing waits for a person). GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace tabulon::vcl {

// The Qt form of a framework filter: "text (patterns)" entries.
QStringList QtFileFilters(const QString& filter);

struct FileDialogRequest {
  bool save = false;
  QString title;
  QString file_name;  // the name the dialog starts with
  QStringList filters;
  int filter_index = 1;  // the entry selected at the start (from 1)
  QString initial_dir;   // the folder shown at the start; empty: the name's
};
// A responder's answer: the chosen name and, when not 0, the entry chosen
// (from 1); 0 keeps the request's entry.
struct FileDialogAnswer {
  FileDialogAnswer(QString name, int index = 0) : file_name(std::move(name)), filter_index(index) {}  // NOLINT
  QString file_name;
  int filter_index = 0;
};
// Returns the answer, or nothing for a cancel.
using FileDialogResponder = std::function<std::optional<FileDialogAnswer>(const FileDialogRequest&)>;
FileDialogResponder SetFileDialogResponder(FileDialogResponder responder);

// Asks whether the existing `file_name` may be replaced; true: yes. The
// default asks with a message box; a test installs its own answer. Null
// restores the message box; returns the previous prompt.
using OverwritePrompt = std::function<bool(const QString& file_name)>;
OverwritePrompt SetOverwritePrompt(OverwritePrompt prompt);

struct TSaveDialogOptions {
  // Asks before a chosen existing file is replaced; "no" cancels.
  bool overwrite_prompt = false;
};

class TFileDialog {
 public:
  QString Filter;
  QString DefaultExt;  // with or without the dot
  QString FileName;
  QString Title;
  // The entry of Filter selected (from 1); after Execute the one chosen.
  int FilterIndex = 1;
  // The folder shown at the start; empty: the folder of FileName.
  QString InitialDir;

  // Runs the dialog; true when the user confirmed a name (then in FileName).
  bool Execute(QWidget* parent = nullptr);

 protected:
  explicit TFileDialog(bool save) : save_(save) {}
  // Set by the save dialog only.
  TSaveDialogOptions save_options_;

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
  [[nodiscard]] const TSaveDialogOptions& Options() const { return save_options_; }
  void SetOptions(const TSaveDialogOptions& options) { save_options_ = options; }
};

}  // namespace tabulon::vcl
