// TSeeDocForm: the window that shows a text file and lets the user edit,
// save, clear and print it. The file's text is in the system ANSI code
// page (a byte-order mark selects UTF-8 or UTF-16 instead); saving writes
// the lines in the code page the file was read in, each ended by CR LF,
// and saving an empty editor deletes the file.
//
// Printing puts "Печать файла: <name>" at the top of each page and the
// editor's lines below it, starting a new page (with the header again)
// whenever the next line would pass the page's bottom.
//
// Ownership: a window without owner frees itself when closed (caFree);
// with an owner, the owner frees it. The form is visible once created; its
// position is restored on the first show and stored when it is destroyed.
// Returned widget pointers live as long as the form. GUI thread only.
#pragma once

#include <QString>

#include "platform/rtl/ansi_text.h"
#include "platform/vcl/file_dialog.h"
#include "platform/vcl/form.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QStatusBar;
class QToolButton;

namespace tabulon::services {
class TzkFormSaver;
}

namespace tabulon::viewer {

class TSeeDocForm : public vcl::TForm {
  Q_OBJECT

 public:
  explicit TSeeDocForm(vcl::TComponent* owner);
  ~TSeeDocForm() override;

  // The edit's text with one pair of outer double quotes removed; setting
  // it sets the edit's text.
  [[nodiscard]] QString FileName() const;
  void SetFileName(const QString& name);

  // The buttons' handlers. Errors of reading and writing the file are
  // shown by the framework's error handler when they come from a click.
  // Open: loads the file into the editor, or says it is missing.
  void SpButtonOpenClick();
  // Save: asks before replacing an existing file; an empty editor deletes
  // the file.
  void SpeedButtonSaveClick();
  // Clear: asks, then empties the editor and deletes the file.
  void SpeedButtonClearClick();
  // Print: the print dialog, then the header and the lines.
  void SpButtonPrintClick();
  // Browse: the open dialog starts at the edit's text.
  void SpeedButton3Click();

  // Prints the header and the editor's lines on `printer`; the number of
  // pages printed.
  int PrintTo(QPrinter& printer);

  [[nodiscard]] QFrame* Panel1() const { return panel1_; }
  [[nodiscard]] QToolButton* SpButtonOpen() const { return open_; }
  [[nodiscard]] QToolButton* SpeedButtonClear() const { return clear_; }
  [[nodiscard]] QToolButton* SpeedButtonSave() const { return save_; }
  [[nodiscard]] QToolButton* SpButtonPrint() const { return print_; }
  [[nodiscard]] QLabel* LabelFile() const { return label_file_; }
  [[nodiscard]] QLineEdit* EditName() const { return edit_name_; }
  [[nodiscard]] QToolButton* SpeedButton3() const { return browse_; }
  [[nodiscard]] QPlainTextEdit* Editor() const { return editor_; }
  [[nodiscard]] QStatusBar* StatusBar1() const { return status_bar_; }
  [[nodiscard]] services::TzkFormSaver* zkFormSaver1() const { return form_saver_; }

  vcl::TOpenDialog OpenDialog1;

 private:
  void FormCreate();
  void LoadFile(const QString& name);
  void SaveFile(const QString& name);

  QFrame* panel1_ = nullptr;
  QToolButton* open_ = nullptr;
  QToolButton* clear_ = nullptr;
  QToolButton* save_ = nullptr;
  QToolButton* print_ = nullptr;
  QLabel* label_file_ = nullptr;
  QLineEdit* edit_name_ = nullptr;
  QToolButton* browse_ = nullptr;
  QPlainTextEdit* editor_ = nullptr;
  QStatusBar* status_bar_ = nullptr;
  services::TzkFormSaver* form_saver_ = nullptr;
  // The encoding the shown file was read in; saving keeps it.
  vcl::TTextEncoding encoding_ = vcl::TTextEncoding::teAnsi;
};

}  // namespace tabulon::viewer
