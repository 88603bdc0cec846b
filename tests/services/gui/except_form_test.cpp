// The script-error dialog and its details, shown modally and answered
// through the form responder: what it reads from a fake engine error
// object (with and without a deferred fill-in), that it releases the
// object, closes on Enter, Escape and "Продолжить" and frees itself, the
// details it shows, and a screenshot.
#include "services/gui/except_form.h"
#include "platform/activescript/variant_convert.h"
#include "services/gui/exception_details_form.h"
#include "services/gui/modal_form.h"
#include "tests/support/qt/qt_print.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "tests/support/qt/screenshots.h"

#include <functional>

namespace tabulon::services {
namespace {

// An engine's error object. With `deferred` set, GetExceptionInfo leaves
// the strings to the fill-in routine, so a reader that skips the routine
// sees none.
class FakeScriptError final : public IActiveScriptError {
 public:
  // Line and character are counted from 0, as the engine reports them; the dialog shows them
  // counted from 1.
  struct Data {
    QString source;
    QString description;
    ULONG line = 0;
    LONG character = 0;
    QString line_text;
    bool deferred = false;
  };
  // The object starts with a count of 0 and deletes itself in Release, so it must live on the heap
  // and be held through a ComPtr.
  explicit FakeScriptError(Data data) : data_(std::move(data)) {}

  // Follows the COM rules: a successful query adds a reference that the caller must release, and
  // an unknown interface sets the result to null.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IActiveScriptError) {
      *out = static_cast<IActiveScriptError*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    // The new count is kept in a local because the member is gone once the object has deleted
    // itself.
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetExceptionInfo(EXCEPINFO* info) override {
    *info = EXCEPINFO{};
    info->scode = static_cast<SCODE>(0x800A01A8u);
    // In the deferred case the strings stay null and the reader has to call the routine. FillIn is
    // static and receives nothing but the EXCEPINFO, so the object passes itself along in
    // pvReserved.
    if (data_.deferred) {
      info->pvReserved = this;
      info->pfnDeferredFillIn = &FillIn;
    } else {
      Fill(info);
    }
    return S_OK;
  }
  HRESULT GetSourcePosition(DWORD* context, ULONG* line, LONG* character) override {
    *context = 7;
    *line = data_.line;
    *character = data_.character;
    return S_OK;
  }
  HRESULT GetSourceLineText(BSTR* line) override {
    *line = com::QStringToBstr(data_.line_text);
    return S_OK;
  }

  [[nodiscard]] ULONG Count() const { return count_; }
  [[nodiscard]] int FillIns() const { return fill_ins_; }

 private:
  // Counts its calls, so a test can tell that the routine ran exactly once. Clearing the pointer
  // afterwards marks the structure as filled.
  static HRESULT FillIn(EXCEPINFO* info) {
    auto* self = static_cast<FakeScriptError*>(info->pvReserved);
    ++self->fill_ins_;
    self->Fill(info);
    info->pfnDeferredFillIn = nullptr;
    return S_OK;
  }
  // Makes new strings on each call; by COM convention the reader of the EXCEPINFO frees them. Both
  // the direct and the deferred path end here, so they give the same texts.
  void Fill(EXCEPINFO* info) const {
    info->bstrSource = com::QStringToBstr(data_.source);
    info->bstrDescription = com::QStringToBstr(data_.description);
  }

  Data data_;
  ULONG count_ = 0;
  int fill_ins_ = 0;
};

const FakeScriptError::Data kVbError{QStringLiteral("Ошибка выполнения Microsoft VBScript"),
                                     QStringLiteral("Требуется объект: 'Grid'"),
                                     12,
                                     4,
                                     QStringLiteral("s = \"100%d%s\" & Grid.Value"),
                                     false};

const QString kFirstLine = QStringLiteral("При выполнении скрипта произошла следующая ошибка:");

// The form's responder: waits until the form is the active window, so its
// shortcuts reach it, then runs `answer`.
ScopedModalFormResponder Respond(std::function<void(vcl::TForm&)> answer) {
  // The answer is moved into the lambda because the responder outlives this call. The caller keeps
  // the returned responder in a local while the modal form is open.
  return ScopedModalFormResponder([answer = std::move(answer)](vcl::TForm& form) {
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form)) << qPrintable(form.ClassName());
    answer(form);
  });
}

void Press(QWidget& form, Qt::Key key) {
  // A real key press goes to the focused child, so the test sends it there too; the form itself is
  // the target when nothing has the focus.
  QWidget* target = form.focusWidget() != nullptr ? form.focusWidget() : &form;
  QTest::keyClick(target, key);
}

// Lets the event loop free what was handed to deleteLater.
void ProcessDeletes() {
  QCoreApplication::processEvents();
  // Outside a running event loop processEvents leaves deferred deletions waiting, so they are sent
  // explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shows a new exception form for `error` as the script host does and
// answers it with `answer`; returns the form's guard after the events.
QPointer<TExceptForm> ShowScriptError(IActiveScriptError* error, std::function<void(TExceptForm&)> answer) {
  // The form has no owner and is not deleted here: it has to free itself, and the QPointer turns
  // null when it does.
  auto* form = new TExceptForm(nullptr);
  QPointer<TExceptForm> guard(form);
  form->SetScriptError(error);
  // Must be in place before ShowModalForm, which does not return until the form has been answered.
  // Capturing `answer` by reference is enough, since it lives as long as this function.
  auto responder = Respond([&](vcl::TForm& f) {
    auto* except = dynamic_cast<TExceptForm*>(&f);
    // An ASSERT inside the lambda leaves the lambda alone, so the caller also needs its own flag
    // to know that its checks ran.
    ASSERT_NE(except, nullptr) << qPrintable(f.ClassName());
    answer(*except);
  });
  ShowModalForm(*form);
  ProcessDeletes();
  return guard;
}

// Runs the same checks for four ways of closing, with the deferred fill-in mixed in. The checks on
// the content happen while the form is open, those on freeing and counts after the modal call has
// returned.
TEST(ExceptForm, ReadsTheErrorReleasesItAndClosesFreed) {
  struct Case {
    bool deferred;
    std::function<void(TExceptForm&)> close;
    const char* what;
  };
  const Case cases[] = {
      {false, [](TExceptForm& f) { Press(f, Qt::Key_Return); }, "Enter"},
      {true, [](TExceptForm& f) { Press(f, Qt::Key_Escape); }, "Escape, deferred fill-in"},
      {true, [](TExceptForm& f) { Press(f, Qt::Key_Enter); }, "keypad Enter, deferred fill-in"},
      {false, [](TExceptForm& f) { QTest::mouseClick(f.BitBtnGo(), Qt::LeftButton); }, "Продолжить"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeScriptError::Data data = kVbError;
    data.deferred = c.deferred;
    ComPtr<FakeScriptError> error = MakeObject<FakeScriptError>(data);
    const int forms_before = vcl::FormCount();
    // Stays false if the answer is not reached, in which case the expectations inside it would be
    // skipped silently.
    bool answered = false;
    bool closed_by_key = false;
    QPointer<TExceptForm> gone = ShowScriptError(error.Get(), [&](TExceptForm& f) {
      answered = true;
      EXPECT_EQ(f.ClassName(), "TExceptForm");
      EXPECT_EQ(f.windowTitle(), QStringLiteral("Ошибка в скрипте!"));
      EXPECT_EQ(f.MemoMessage()->toPlainText(), kFirstLine + "\n\n" + kVbError.description);
      EXPECT_FALSE(f.BitBtnHalt()->isEnabled());
      EXPECT_EQ(f.BitBtnHalt()->text(), QStringLiteral("Выход из программы"));
      EXPECT_TRUE(f.BitBtnGo()->isEnabled());
      EXPECT_EQ(f.Source(), kVbError.source);
      // The form has read what it needs and dropped the object before the user sees it. The one
      // reference left is the test's own ComPtr.
      EXPECT_EQ(f.ScriptError(), nullptr);
      EXPECT_EQ(error->Count(), 1u) << "the form let go of the error object";
      EXPECT_EQ(error->FillIns(), c.deferred ? 1 : 0);
      // Closing may free the form before c.close returns, so its state is read through a guard and
      // not through f.
      QPointer<TExceptForm> self(&f);
      c.close(f);
      closed_by_key = self.isNull() || !self->isVisible();
    });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(closed_by_key) << "closed by the key itself, not by the responder's fallback";
    EXPECT_TRUE(gone.isNull()) << "the form frees itself";
    EXPECT_EQ(vcl::FormCount(), forms_before);
    // Checked again after the form is gone: a second release in its destructor would show here.
    EXPECT_EQ(error->Count(), 1u);
  }
}

// With a null error the form keeps the general title, an empty message and an enabled exit button,
// which a script error would disable.
TEST(ExceptForm, WithoutErrorKeepsItsDesign) {
  QPointer<TExceptForm> gone = ShowScriptError(nullptr, [](TExceptForm& f) {
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Ошибка в программе!"));
    EXPECT_TRUE(f.MemoMessage()->toPlainText().isEmpty());
    EXPECT_TRUE(f.BitBtnHalt()->isEnabled());
    EXPECT_EQ(f.size(), QSize(335, 267)) << "client size";
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(f.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // One pixel of slack covers rounding, since the odd size 335x267 has no exact middle pixel to
    // match the screen's.
    EXPECT_LE((f.frameGeometry().center() - screen.center()).manhattanLength(), 1) << "centred on the screen";
    Press(f, Qt::Key_Escape);
  });
  EXPECT_TRUE(gone.isNull());
}

TEST(ExceptForm, DetailsShowTheScriptErrorAndWhereItIs) {
  ComPtr<FakeScriptError> error = MakeObject<FakeScriptError>(kVbError);
  bool details_seen = false;
  QPointer<TExceptForm> gone = ShowScriptError(error.Get(), [&](TExceptForm& f) {
    QPointer<QWidget> details_left;
    // A second responder is set up inside the first one's answer, because the details open as a
    // modal form on top of this one when the button is clicked below.
    auto responder = Respond([&](vcl::TForm& d) {
      auto* details = dynamic_cast<TGlobalExceptionDetailsForm*>(&d);
      ASSERT_NE(details, nullptr) << qPrintable(d.ClassName());
      details_seen = true;
      details_left = details;
      EXPECT_EQ(details->ClassName(), "TGlobalExceptionDetailsForm");
      EXPECT_EQ(details->Owner(), &f);
      EXPECT_EQ(details->windowTitle(), QStringLiteral("Подробно об ошибке:"));
      EXPECT_EQ(details->LabTypExcept()->text(), QStringLiteral("Ошибка в скрипте"));
      EXPECT_EQ(details->LabClass()->text(), kVbError.source);
      // A script error comes with no parent and no form, so both labels show the placeholder.
      EXPECT_EQ(details->LabParent()->text(), "???");
      EXPECT_EQ(details->LabNameForm()->text(), "???");
      EXPECT_EQ(details->Label7()->text(), QStringLiteral("Стек вызовов"));
      const QStringList lines = details->MemoComment()->toPlainText().split(u'\n');
      // Six parts: time, line, position, source line and two empty ones from the line ends that
      // follow. Asserted because the lines are indexed below.
      ASSERT_EQ(lines.size(), 6) << qPrintable(lines.join('|'));
      // The time of day is optional in the pattern, and the hour may have one digit.
      static const QRegularExpression now(QStringLiteral(R"(^\d\d\.\d\d\.\d{4}( \d{1,2}:\d\d:\d\d)?$)"));
      EXPECT_TRUE(now.match(lines[0]).hasMatch()) << qPrintable(lines[0]);
      EXPECT_EQ(lines[1], QStringLiteral("Строка: 13"));
      EXPECT_EQ(lines[2], QStringLiteral("Позиция: 5"));
      EXPECT_EQ(lines[3], kVbError.line_text) << "a % in the source line stays as it is";
      EXPECT_EQ(lines[4], "") << "no call stack";
      EXPECT_EQ(lines[5], "");
      EXPECT_LE((details->frameGeometry().center() - f.frameGeometry().center()).manhattanLength(), 1)
          << "centred on its owner";
      Press(*details, Qt::Key_Escape);
      EXPECT_FALSE(details->isVisible()) << "Escape closed the details";
    });
    // The details are opened, checked and closed within this click, so what follows sees the state
    // after them.
    QTest::mouseClick(f.BitBtn1(), Qt::LeftButton);
    EXPECT_TRUE(details_left.isNull()) << "the details are freed after they close";
    EXPECT_TRUE(f.isVisible());
    Press(f, Qt::Key_Return);
  });
  EXPECT_TRUE(details_seen);
  EXPECT_TRUE(gone.isNull());
}

TEST(ExceptForm, Screenshot) {
  ComPtr<FakeScriptError> error = MakeObject<FakeScriptError>(kVbError);
  QImage image;
  QRect memo_area, go_area;
  ShowScriptError(error.Get(), [&](TExceptForm& f) {
    QTest::qWait(100);  // let the shown form settle, as a person would see it
    // The picture and the two rectangles are copied out here because the form no longer exists
    // once ShowScriptError returns.
    image = f.grab().toImage().convertToFormat(QImage::Format_RGB32);
    memo_area = f.MemoMessage()->geometry();
    go_area = f.BitBtnGo()->geometry();
    Press(f, Qt::Key_Escape);
  });
  ASSERT_FALSE(image.isNull());
  const QString path = testing::ScreenshotPath("exception_dialog.png");
  ASSERT_TRUE(image.save(path, "PNG"));
  // The insets keep the edges of the controls out of the count, so a painted border alone does not
  // pass for text.
  EXPECT_GT(testing::InkPixels(image, memo_area.adjusted(2, 2, -20, -2)), 100) << "the message painted";
  EXPECT_GT(testing::InkPixels(image, go_area.adjusted(4, 4, -4, -4)), 10) << "\"Продолжить\" painted";
  std::cout << "screenshot: " << path.toStdString() << "\n";
}

}  // namespace
}  // namespace tabulon::services
