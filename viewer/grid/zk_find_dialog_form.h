// TzkFindDialogForm: the modeless, stay-on-top find dialog of a TzkFinder.
// It takes the search text and options, runs the search over the finder's
// grid (TTableSearch) while showing its progress, and stops it when the
// user closes the dialog (Esc) during the search.
//
// Ownership: created by the finder without owner and freed when it closes
// (caFree, deferred) or by the finder's destruction; while a search runs
// the finder only sets NeedDestroy and the dialog closes itself when the
// search ends. `Finder` is cleared by the finder when it goes first.
// Returned widget pointers live as long as the dialog. GUI thread only.
#pragma once

#include <QString>

#include "platform/vcl/form.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tabulon::services {
class TzkFormSaver;
}

namespace tabulon::viewer {

class TzkFinder;

class TzkFindDialogForm : public vcl::TForm {
  Q_OBJECT

 public:
  explicit TzkFindDialogForm(vcl::TComponent* owner);
  ~TzkFindDialogForm() override;

  // True when NeedDestroy is off and the finder, its grid, the grid's data
  // source and its dataset exist and the dataset is open.
  [[nodiscard]] bool CheckDataActive() const;
  // "Ничего не нашел" in an information box titled "!".
  void ShowNotFound();

  // A search is running.
  bool FInExecProc = false;
  // The finder wants the dialog gone (it is being destroyed).
  bool NeedDestroy = false;
  // The user asked to stop the search.
  bool NeedStop = false;
  // The finder that opened the dialog (a TzkFinder).
  vcl::TComponent* Finder = nullptr;

  QLabel* LabTextCap() const { return lab_text_cap_; }
  QLineEdit* EditText() const { return edit_text_; }
  QPushButton* BitBtnFind() const { return bit_btn_find_; }
  QPushButton* BitBtnClose() const { return bit_btn_close_; }
  QCheckBox* CheckOneColumn() const { return check_one_column_; }
  QCheckBox* CheckWholeWordsOnly() const { return check_whole_words_only_; }
  QCheckBox* CheckMatchCase() const { return check_match_case_; }
  QGroupBox* EditDirection() const { return edit_direction_; }
  // The direction group's items: "Вверх" (0) and "Вниз" (1).
  QRadioButton* DirectionItem(int index) const { return index == 0 ? direction_up_ : direction_down_; }
  QLabel* LabRecno() const { return lab_recno_; }
  QLabel* LabCnt() const { return lab_cnt_; }
  QLabel* LabTM() const { return lab_tm_; }
  services::TzkFormSaver* zkFormSaver1() const { return form_saver_; }

  // Handlers, called by the controls and the window.
  void FormCreate();
  void EditTextChange();
  // Runs the search; returns when it has ended.
  void BitBtnFindClick();
  void BitBtnCloseClick();
  // `key` is the pressed key; set to 0 when swallowed.
  void FormKeyPress(int& key);
  void FormKeyUp(int key);
  void FormCloseQuery(bool& can_close);
  void FormClose(vcl::TCloseAction& action);
  void FormDestroy();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class SearchHost;

  [[nodiscard]] TzkFinder* OwnFinder() const;
  void SetControlsEnabled(bool on);
  void ClearProgress();

  QLabel* lab_text_cap_;
  QLineEdit* edit_text_;
  QPushButton* bit_btn_find_;
  QPushButton* bit_btn_close_;
  QCheckBox* check_one_column_;
  QCheckBox* check_whole_words_only_;
  QCheckBox* check_match_case_;
  QGroupBox* edit_direction_;
  QRadioButton* direction_up_;
  QRadioButton* direction_down_;
  QLabel* lab_recno_;
  QLabel* lab_cnt_;
  QLabel* lab_tm_;
  services::TzkFormSaver* form_saver_;
};

}  // namespace tabulon::viewer
