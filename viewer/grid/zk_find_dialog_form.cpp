// The find dialog: its controls, keys (Enter and F3 start the search, Esc
// closes or stops), the search run with its progress and the closing rules
// while a search runs.
#include "viewer/grid/zk_find_dialog_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <initializer_list>

#include "platform/db/data_set.h"
#include "platform/dbctrls/db_grid.h"
#include "platform/rtl/modal_result.h"
#include "platform/vcl/exception_handler.h"
#include "platform/vcl/tahoma_font.h"
#include "services/core/user_texts.h"
#include "services/gui/confirm_form.h"
#include "services/gui/form_saver.h"
#include "services/gui/message_form.h"
#include "services/gui/show_hint.h"
#include "viewer/grid/table_search.h"
#include "viewer/grid/zk_finder.h"

namespace tabulon::viewer {
namespace {

constexpr int kClientWidth = 531;
constexpr int kClientHeight = 111;

// These numbers are the keys passed to LoadUserText, so they must match the text table; the quoted
// words are not used by the code.
constexpr int kTextMatchCase = 64416;     // "С учетом регистра"
constexpr int kTextDirection = 64417;     // "Направление"
constexpr int kTextUp = 64418;            // "Вверх"
constexpr int kTextDown = 64419;          // "Вниз"
constexpr int kTextFindF3 = 64420;        // "Поиск (F3)"
constexpr int kTextNothingFound = 64443;  // "Ничего не нашел"
constexpr int kTextFindInTable = 64444;   // "Поиск в таблице"
constexpr int kTextText = 64445;          // "Текст:"
constexpr int kTextOneColumn = 64446;     // "Только по данной колонке"
constexpr int kTextWholeWord = 64447;     // "Только слово целиком"

// Hands back the same pointer with its type kept, so a control can be created, named and stored in
// one statement.
template <class Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// The parent owns the label. Its text stays empty until ShowProgress fills it during a search.
QLabel* ProgressLabel(QWidget* parent, const char* name, int top, const QString& hint) {
  auto* label = Named(new QLabel(parent), name);
  label->move(14, top);
  label->setToolTip(hint);
  QPalette grey = label->palette();
  grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  label->setPalette(grey);
  return label;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, int top) {
  auto* box = Named(new QCheckBox(parent), name);
  box->move(89, top);
  return box;
}

// Something besides blanks (and control characters).
bool HoldsText(const QString& text) {
  // Two blanks and a tab give false, " a" gives true. A no-break space lies above U+0020 and
  // counts as text.
  return std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() > u' '; });
}

// 7 becomes "07". The width is only a minimum, so 123 would stay "123".
QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

// The dialog as the search sees it.
class TzkFindDialogForm::SearchHost : public TableSearchHost {
 public:
  explicit SearchHost(TzkFindDialogForm& form) : form_(form) {}

  // Polled by the search. NeedStop comes from RequestStop or from an attempt to close the form
  // during the run; NeedDestroy also makes BitBtnFindClick close the form afterwards.
  bool StopRequested() const override { return form_.NeedStop || form_.NeedDestroy; }
  bool DataAvailable() override { return form_.CheckDataActive(); }
  // The search runs on the form's own thread, so this is what lets Esc or the close button take
  // effect while it works. Other events get through as well, hence the FInExecProc guard in
  // BitBtnFindClick.
  void LetMessagesRun() override { QCoreApplication::processEvents(); }
  void ShowProgress(int seconds, int visited, int rec_no) override {
    // Minutes wrap after an hour and hours are not shown: 3725 seconds give 62 % 60 = 2 and 5, so
    // "02:05".
    form_.lab_tm_->setText(TwoDigits(seconds / 60 % 60) + QStringLiteral(":") + TwoDigits(seconds % 60));
    // The labels are placed by hand without a layout, so each has to be resized when its text
    // changes or longer text would be cut off.
    form_.lab_tm_->adjustSize();
    form_.lab_cnt_->setText(QStringLiteral("+ ") + QString::number(visited));
    form_.lab_cnt_->adjustSize();
    form_.lab_recno_->setText(QStringLiteral("№ ") + QString::number(rec_no));
    form_.lab_recno_->adjustSize();
  }
  // Any answer other than OK, closing the question included, counts as a no.
  bool AskToWrap(const QString& question) override { return services::ConfirmDialog(question) == vcl::mrOk; }
  void RequestStop() override { form_.NeedStop = true; }
  void ShowNotFound() override { form_.ShowNotFound(); }

 private:
  TzkFindDialogForm& form_;
};

TzkFindDialogForm::TzkFindDialogForm(vcl::TComponent* owner) : vcl::TForm(owner, QStringLiteral("TzkFindDialogForm")) {
  SetName(QStringLiteral("zkFindDialogForm"));
  SetBorderStyle(vcl::TFormBorderStyle::bsDialog);
  SetBorderIcons(vcl::biSystemMenu);
  SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  setFont(vcl::TahomaFont(11));
  setFixedSize(kClientWidth, kClientHeight);

  lab_text_cap_ = Named(new QLabel(this), "LabTextCap");
  lab_text_cap_->move(14, 21);
  edit_text_ = Named(new QLineEdit(this), "EditText");
  edit_text_->setGeometry(89, 17, 305, 21);
  bit_btn_find_ = Named(new QPushButton(this), "BitBtnFind");
  bit_btn_find_->setGeometry(409, 22, 100, 33);
  bit_btn_find_->setEnabled(false);
  bit_btn_close_ = Named(new QPushButton(this), "BitBtnClose");
  bit_btn_close_->setGeometry(409, 61, 100, 25);
  check_one_column_ = CheckBox(this, "CheckOneColumn", 44);
  check_whole_words_only_ = CheckBox(this, "CheckWholeWordsOnly", 60);
  check_match_case_ = CheckBox(this, "CheckMatchCase", 76);
  edit_direction_ = Named(new QGroupBox(this), "EditDirection");
  edit_direction_->setGeometry(256, 44, 137, 49);
  direction_up_ = new QRadioButton(edit_direction_);
  direction_up_->setGeometry(8, 14, 121, 15);
  direction_down_ = new QRadioButton(edit_direction_);
  direction_down_->setGeometry(8, 30, 121, 15);
  // Radio buttons with the same parent exclude each other, so reading this button alone tells the
  // direction.
  direction_down_->setChecked(true);
  lab_recno_ = ProgressLabel(this, "LabRecno", 46, QStringLiteral("Номер записи"));
  lab_cnt_ = ProgressLabel(this, "LabCnt", 62, QStringLiteral("Пройдено записей"));
  lab_tm_ = ProgressLabel(this, "LabTM", 78, QStringLiteral("Потраченное время"));

  connect(edit_text_, &QLineEdit::textChanged, this, [this] { EditTextChange(); });
  connect(bit_btn_find_, &QPushButton::clicked, this, [this] { BitBtnFindClick(); });
  connect(bit_btn_close_, &QPushButton::clicked, this, [this] { BitBtnCloseClick(); });
  OnCloseQuery = vcl::TCloseQueryEvent{[this](vcl::TComponent*, bool& can_close) { FormCloseQuery(can_close); }, this};
  OnDestroy = vcl::TNotifyEvent{[this](vcl::TComponent*) { FormDestroy(); }, this};

  // The keys reach the dialog before its controls (keyboard preview).
  installEventFilter(this);
  // findChildren also descends into the group box and so reaches the radio buttons. A control
  // created after this loop would not be filtered and would miss the dialog's keys.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  // After the handlers: the saver chains itself into them.
  form_saver_ = new services::TzkFormSaver(this);
  form_saver_->SetName(QStringLiteral("zkFormSaver1"));
  form_saver_->RestorePosOnly = true;

  // Has to come last: it puts texts into the controls created above and sets the run flags to
  // idle.
  FormCreate();
}

// Called here and not left to the base class, because the OnDestroy handler calls into this class,
// whose part of the object is gone once the base destructor runs.
TzkFindDialogForm::~TzkFindDialogForm() { DoDestroy(); }

void TzkFindDialogForm::FormCreate() {
  setWindowTitle(services::LoadUserText(kTextFindInTable));
  lab_text_cap_->setText(services::LoadUserText(kTextText));
  lab_text_cap_->adjustSize();
  bit_btn_find_->setText(services::LoadUserText(kTextFindF3));
  bit_btn_close_->setText(services::LoadUserText(services::kTextCancel));
  check_one_column_->setText(services::LoadUserText(kTextOneColumn));
  check_whole_words_only_->setText(services::LoadUserText(kTextWholeWord));
  check_match_case_->setText(services::LoadUserText(kTextMatchCase));
  for (QCheckBox* box : {check_one_column_, check_whole_words_only_, check_match_case_}) box->adjustSize();
  edit_direction_->setTitle(services::LoadUserText(kTextDirection));
  direction_up_->setText(services::LoadUserText(kTextUp));
  direction_down_->setText(services::LoadUserText(kTextDown));
  EditTextChange();
  ClearProgress();
  NeedDestroy = false;
  FInExecProc = false;
  NeedStop = false;
}

void TzkFindDialogForm::FormDestroy() {}

void TzkFindDialogForm::EditTextChange() { bit_btn_find_->setEnabled(HoldsText(edit_text_->text())); }

void TzkFindDialogForm::ClearProgress() {
  for (QLabel* label : {lab_recno_, lab_cnt_, lab_tm_}) label->clear();
}

// The close button is left out on purpose of the disabled state, as it is the way to stop a
// running search. Find is not simply switched back on: EditTextChange enables it only if there is
// text to look for.
void TzkFindDialogForm::SetControlsEnabled(bool on) {
  for (QWidget* control : std::initializer_list<QWidget*>{edit_text_, check_one_column_, check_whole_words_only_,
                                                          check_match_case_, edit_direction_}) {
    control->setEnabled(on);
  }
  if (on) {
    EditTextChange();
  } else {
    bit_btn_find_->setEnabled(false);
  }
}

// Null when no finder is set or it is of another type; callers have to check.
TzkFinder* TzkFindDialogForm::OwnFinder() const { return dynamic_cast<TzkFinder*>(Finder); }

// Serves both the check before a search and, through SearchHost, the checks during it. NeedDestroy
// is tested first, so the finder and its grid are left alone once the form is to go.
bool TzkFindDialogForm::CheckDataActive() const {
  if (NeedDestroy) return false;
  const TzkFinder* finder = OwnFinder();
  return finder != nullptr && MissingGridData(finder->ThisGrid()).isEmpty();
}

void TzkFindDialogForm::ShowNotFound() {
  services::ShowInfoMessage(services::LoadUserText(kTextNothingFound), QStringLiteral("!"));
}

// Runs one search from start to end inside the click handler. Events are processed meanwhile, so a
// second call can arrive before the first returns; FInExecProc turns it away.
void TzkFindDialogForm::BitBtnFindClick() {
  if (FInExecProc) return;
  TzkFinder* finder = OwnFinder();
  if (finder == nullptr) return;
  if (!CheckDataActive()) {
    services::ShowErrorHint(MissingGridData(finder->ThisGrid()), QStringLiteral(" "), -1);
    return;
  }
  NeedDestroy = false;
  FInExecProc = true;
  NeedStop = false;
  SetControlsEnabled(false);

  const TableSearchOptions options{
      .match = {.whole_value = check_whole_words_only_->isChecked(), .match_case = check_match_case_->isChecked()},
      .one_column = check_one_column_->isChecked(),
      .down = direction_down_->isChecked()};
  QString error;
  {
    // The inner block ends the lifetime of the search and its host before an error is shown and
    // the controls come back; error is declared outside to survive it.
    SearchHost host(*this);
    TTableSearch search(*finder->ThisGrid(), host, options);
    // Runs a step and turns any exception into text, keeping only the first, so a failure in End
    // does not hide the one from Run that led to it. As nothing escapes, the code that enables the
    // controls and clears FInExecProc is still reached.
    auto report = [&error](auto&& step) {
      try {
        step();
      } catch (const std::exception& e) {
        if (error.isEmpty()) error = vcl::ExceptionMessage(e);
      } catch (...) {
        if (error.isEmpty()) error = QStringLiteral("Неизвестная ошибка");
      }
    };
    report([&] { (void)search.Run(edit_text_->text()); });
    // Called even if Run failed, and guarded separately for that reason.
    report([&] { search.End(); });
  }
  if (!error.isEmpty()) services::ShowErrorHint(error, QStringLiteral(" "), -1);

  if (!NeedDestroy) {
    SetControlsEnabled(true);
    ClearProgress();
  }
  // Must be cleared before close(), because FormCloseQuery refuses to close while it is set.
  FInExecProc = false;
  if (NeedDestroy) close();
}

void TzkFindDialogForm::BitBtnCloseClick() { close(); }

// Setting key to 0 tells eventFilter to swallow the event. Enter starts the search whichever
// control has the focus, even the close button, but passes on unchanged while Find is disabled, as
// it is during a search.
void TzkFindDialogForm::FormKeyPress(int& key) {
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && bit_btn_find_->isEnabled()) {
    key = 0;
    bit_btn_find_->click();
  }
}

void TzkFindDialogForm::FormKeyUp(int key) {
  if (key == Qt::Key_F3 && bit_btn_find_->isEnabled()) bit_btn_find_->click();
}

// During a search, closing only asks it to stop and the form stays open; once the search has
// ended, a further close succeeds. This keeps the form alive while the search still refers to it
// through SearchHost.
void TzkFindDialogForm::FormCloseQuery(bool& can_close) {
  if (FInExecProc) {
    NeedStop = true;
    can_close = false;
  }
}

// caFree deletes the form once it closes, so a pointer to it must not be used after that.
void TzkFindDialogForm::FormClose(vcl::TCloseAction& action) { action = vcl::TCloseAction::caFree; }

bool TzkFindDialogForm::eventFilter(QObject* watched, QEvent* event) {
  // A key a control leaves to its parent comes here twice; only keys that
  // are acted on are consumed, so none acts twice.
  if (event->type() == QEvent::KeyPress) {
    auto* key_event = static_cast<QKeyEvent*>(event);
    int key = key_event->key();
    FormKeyPress(key);
    // FormKeyPress has acted on the key; passing the event on would let the control or its parent
    // handle it again.
    if (key == 0) return true;
    if (key == Qt::Key_Escape) {
      // The cancel button.
      bit_btn_close_->click();
      return true;
    }
  } else if (event->type() == QEvent::KeyRelease) {
    auto* key_event = static_cast<QKeyEvent*>(event);
    // Holding F3 down sends repeated releases; only the real one at the end may start a search.
    if (key_event->isAutoRepeat()) return vcl::TForm::eventFilter(watched, event);
    if (key_event->key() == Qt::Key_F3) {
      FormKeyUp(key_event->key());
      // Consumed even if Find is disabled and nothing was started, so F3 releases do not reach the
      // controls.
      return true;
    }
  }
  return vcl::TForm::eventFilter(watched, event);
}

// The action is stored in CloseAction before the base handler runs, since that handler is given
// only the event and has no other way to learn of it.
void TzkFindDialogForm::closeEvent(QCloseEvent* event) {
  vcl::TCloseAction action = CloseAction;
  FormClose(action);
  CloseAction = action;
  vcl::TForm::closeEvent(event);
}

}  // namespace tabulon::viewer
