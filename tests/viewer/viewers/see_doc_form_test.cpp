// The text viewer: opening a file in the ANSI code page, the missing-file
// message, saving (with the question before replacing, an emptied editor
// deleting the file), clearing, browsing, and printing long text over
// several pages to a PDF file read back with pdftotext.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/rtl/ansi_text.h"
#include "platform/vcl/file_dialog.h"
#include "services/gui/confirm_form.h"
#include "services/gui/message_form.h"
#include "services/gui/modal_responder.h"
#include "tests/support/qt/qt_print.h"
#include "tests/support/qt/run_program.h"
#include "viewer/viewers/print_dialog.h"
#include "viewer/viewers/see_doc_form.h"

namespace tabulon::viewer {
namespace {

// Modal dialogs would block a test, so SetUp installs a responder that clicks their buttons. Tests
// choose the answer through `confirm_`, then read `questions_` and `messages_` to see what was
// asked or reported.
class SeeDocFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Every dialog is answered: a confirmation by `confirm_`, a message is
    // recorded and closed.
    previous_ = services::SetModalResponder([this](QDialog& dialog) {
      // The text is stored before the button is clicked, while the dialog is still open. A dialog
      // of any other type is neither recorded nor clicked here.
      if (auto* confirm = dynamic_cast<services::TConfirmForm1*>(&dialog)) {
        questions_.push_back(confirm->LabelText()->text());
        (confirm_ ? confirm->BtnOk() : confirm->BtnNo())->click();
      } else if (auto* message = dynamic_cast<services::TMessageForm*>(&dialog)) {
        messages_.push_back(message->Labmess()->text());
        message->BtnOk()->click();
      }
    });
  }
  void TearDown() override {
    // The responder captures `this`, so it must be gone before the fixture is destroyed.
    services::SetModalResponder(std::move(previous_));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Returns the full path. The file is flushed and closed by the QFile destructor on return, so a
  // form can read it straight away. EXPECT is used because a gtest ASSERT can't be used in a
  // function that returns a value.
  QString Write(const QString& name, const QByteArray& bytes) const {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // A missing file and an empty one both give an empty array, so existence has to be checked
  // separately, as the save test does.
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  services::ModalResponder previous_;
  // Read when a dialog appears, not when the responder is installed, so a test may change it
  // between two clicks.
  bool confirm_ = true;
  std::vector<QString> questions_;
  std::vector<QString> messages_;
};

TEST_F(SeeDocFormTest, CreatedVisibleWithItsTexts) {
  // There is no show() call in the test: the constructor itself makes the form visible.
  TSeeDocForm form(nullptr);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("  Просмотр документа"));
  EXPECT_EQ(form.LabelFile()->text(), QStringLiteral("Файл"));
  EXPECT_EQ(form.SpButtonOpen()->toolTip(), QStringLiteral("Открыть"));
  EXPECT_EQ(form.SpeedButtonClear()->toolTip(), QStringLiteral("Очистить"));
  EXPECT_EQ(form.SpeedButtonSave()->toolTip(), QStringLiteral("Сохранить"));
  EXPECT_EQ(form.SpButtonPrint()->toolTip(), QStringLiteral("Печать"));
  EXPECT_EQ(form.Editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_FALSE(form.Editor()->tabChangesFocus());
  EXPECT_EQ(form.SpButtonOpen()->size(), QSize(24, 24));
}

// Quotes go only as a matching pair around the whole name, and one pair at a time: ""x"" becomes
// "x" with its inner quotes kept. An opening quote without a closing one stays, and so does a lone
// quote, which must not be counted as both ends of a pair.
TEST_F(SeeDocFormTest, FileNameDropsOnePairOfOuterQuotes) {
  const struct {
    const char* edit;
    const char* name;
  } cases[] = {
      {"/tmp/a.txt", "/tmp/a.txt"},
      {"\"/tmp/a b.txt\"", "/tmp/a b.txt"},
      {"\"\"x\"\"", "\"x\""},
      {"\"/tmp/a.txt", "\"/tmp/a.txt"},
      {"\"", "\""},
      {"", ""},
  };
  TSeeDocForm form(nullptr);
  for (const auto& c : cases) {
    form.SetFileName(QString::fromUtf8(c.edit));
    // The edit keeps the text exactly as given; the quotes are dropped in what FileName() returns.
    EXPECT_EQ(form.EditName()->text(), QString::fromUtf8(c.edit));
    EXPECT_EQ(form.FileName(), QString::fromUtf8(c.name)) << c.edit;
  }
}

TEST_F(SeeDocFormTest, OpenReadsTheAnsiFileAndPutsTheCaretAtTheEnd) {
  const QString path = Write(QStringLiteral("doc.txt"), vcl::ToAnsi(QStringLiteral("Строка 1\r\n\tСтрока 2\r\n")));
  TSeeDocForm form(nullptr);
  // The quoted path also shows that opening goes by the unquoted name, since no file exists under
  // the name with its quotes.
  form.SetFileName(QLatin1Char('"') + path + QLatin1Char('"'));
  form.Editor()->setPlainText(QStringLiteral("old"));
  form.SpButtonOpen()->click();
  // The old text is replaced rather than added to, the tab survives, and the final CR LF leaves no
  // empty third line.
  EXPECT_EQ(form.Editor()->toPlainText(), QStringLiteral("Строка 1\n\tСтрока 2"));
  // Here the caret is at 18: eight characters, a line feed, a tab and eight more.
  EXPECT_EQ(form.Editor()->textCursor().position(), form.Editor()->toPlainText().size());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SeeDocFormTest, OpenOfAMissingFileSaysSo) {
  const QString path = dir_.filePath(QStringLiteral("missing.txt"));
  TSeeDocForm form(nullptr);
  form.Editor()->setPlainText(QStringLiteral("kept"));
  form.SetFileName(path);
  form.SpButtonOpen()->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0],
            QStringLiteral("Не найден файл  ") + path + QStringLiteral("\rПроверьте правильность указанного пути!"));
  // The text survives a failed open, so the file has to be looked for before the editor is
  // touched.
  EXPECT_EQ(form.Editor()->toPlainText(), QStringLiteral("kept"));
}

// Saving ends every line with CR LF, the last one included: "Один\nДва" is stored as two complete
// lines. An empty editor has no lines, and the file is then removed instead of being left with
// zero bytes. The question depends on whether the file exists, not on the text, so emptying an
// existing file asks too, and a refusal keeps the old bytes.
TEST_F(SeeDocFormTest, SaveWritesAnsiLinesAndAsksBeforeReplacing) {
  const struct {
    const char* what;
    bool exists;
    bool confirm;
    const char* editor;
    // An empty optional demands that the file be absent, which an empty byte array couldn't
    // express.
    std::optional<QByteArray> file;  // nothing: no file afterwards
    int questions;
  } cases[] = {
      {"new file", false, true, "Один\nДва", vcl::ToAnsi(QStringLiteral("Один\r\nДва\r\n")), 0},
      {"replace confirmed", true, true, "Новый", vcl::ToAnsi(QStringLiteral("Новый\r\n")), 1},
      {"replace refused", true, false, "Новый", QByteArray("previous"), 1},
      {"emptied editor deletes the file", true, true, "", std::nullopt, 1},
      {"emptied editor, refused", true, false, "", QByteArray("previous"), 1},
      {"emptied editor, no file", false, true, "", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir_.filePath(QStringLiteral("save.txt"));
    // The cases share one file name, so what the previous case saved is removed before this one
    // sets up its own start.
    QFile::remove(path);
    if (c.exists) Write(QStringLiteral("save.txt"), "previous");
    // Cleared for each case because the responder keeps appending; the count below would otherwise
    // include earlier questions.
    questions_.clear();
    confirm_ = c.confirm;
    TSeeDocForm form(nullptr);
    form.SetFileName(path);
    form.Editor()->setPlainText(QString::fromUtf8(c.editor));
    form.SpeedButtonSave()->click();
    EXPECT_EQ(static_cast<int>(questions_.size()), c.questions);
    if (c.questions > 0) {
      EXPECT_EQ(questions_[0], QStringLiteral("Заменить существующий файл?"));
    }
    // Checked apart from the contents, as Read() can't tell a deleted file from an empty one.
    EXPECT_EQ(QFile::exists(path), c.file.has_value());
    if (c.file) {
      EXPECT_EQ(Read(path), *c.file);
    }
  }
}

TEST_F(SeeDocFormTest, ClearEmptiesTheEditorAndDeletesTheFileWhenConfirmed) {
  for (const bool confirm : {true, false}) {
    const QString path = Write(QStringLiteral("clear.txt"), "text\r\n");
    confirm_ = confirm;
    questions_.clear();
    TSeeDocForm form(nullptr);
    form.SetFileName(path);
    // Loads the text first, so that the refused run has something to keep; with an empty editor
    // the check below would fail for the refusal.
    form.SpButtonOpen()->click();
    form.SpeedButtonClear()->click();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], QStringLiteral("Очистить файл?"));
    // One comparison covers both answers: a confirmed clear must empty the editor, a refused one
    // must leave the text. The next line does the same for the file, with the sense reversed.
    EXPECT_EQ(form.Editor()->toPlainText().isEmpty(), confirm) << confirm;
    EXPECT_EQ(QFile::exists(path), !confirm) << confirm;
  }
}

TEST_F(SeeDocFormTest, BrowseStartsAtTheEditAndTakesTheChosenName) {
  std::vector<vcl::FileDialogRequest> requests;
  // The responder holds this by reference, so resetting it after the first click turns the second
  // one into a cancelled dialog.
  std::optional<QString> answer = QStringLiteral("/data/chosen.txt");
  const vcl::FileDialogResponder previous = vcl::SetFileDialogResponder([&](const vcl::FileDialogRequest& request) {
    requests.push_back(request);
    return answer;
  });
  TSeeDocForm form(nullptr);
  form.SetFileName(QStringLiteral("/data/start.txt"));
  form.SpeedButton3()->click();
  answer.reset();
  form.SpeedButton3()->click();  // cancelled: the edit keeps the name
  // Put back before the first ASSERT, because the responder refers to locals of this test.
  vcl::SetFileDialogResponder(previous);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].save);
  EXPECT_EQ(requests[0].file_name, QStringLiteral("/data/start.txt"));
  EXPECT_EQ(requests[0].filters, vcl::QtFileFilters(QStringLiteral("*.*|*.*")));
  // The second dialog starts at the name chosen in the first, so the edit was already updated by
  // then.
  EXPECT_EQ(requests[1].file_name, QStringLiteral("/data/chosen.txt"));
  EXPECT_EQ(form.EditName()->text(), QStringLiteral("/data/chosen.txt"));
}

// The text pdftotext reads from a PDF file, pages separated by form feeds.
QString PdfText(const QString& pdf) {
  // "-layout" keeps the text arranged as on the page, and the final "-" sends it to standard
  // output, where it is read as UTF-8.
  const tabulon::testing::TProgramResult result =
      tabulon::testing::RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  // A failed run gives an empty string, which the caller reports as a failure of its own.
  return result.exit_code == 0 ? QString::fromUtf8(result.out) : QString();
}

TEST_F(SeeDocFormTest, PrintsHeaderAndEveryLineOverSeveralPages) {
  const QString pdf = dir_.filePath(QStringLiteral("print.pdf"));
  const QString doc = dir_.filePath(QStringLiteral("отчёт.txt"));
  QStringList lines;
  // The numbers make a lost, repeated or misplaced line visible, and 150 lines are meant to fill
  // at least three A4 pages.
  for (int i = 1; i <= 150; ++i) lines << QStringLiteral("Строка номер %1 конец").arg(i);
  int dialogs = 0;
  // Stands in for the print dialog: it points the printer at a PDF file and returns true, as if
  // the user had accepted.
  const PrintDialogResponder previous = SetPrintDialogResponder([&](QPrinter& printer) {
    ++dialogs;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    return true;
  });
  TSeeDocForm form(nullptr);
  // This file is never written. The printed text comes from the editor, and the name is needed
  // just for the page header.
  form.SetFileName(doc);
  form.Editor()->setPlainText(lines.join(QLatin1Char('\n')));
  form.SpButtonPrint()->click();
  SetPrintDialogResponder(previous);
  EXPECT_EQ(dialogs, 1);

  const QString text = PdfText(pdf);
  ASSERT_FALSE(text.isEmpty()) << "pdftotext read nothing from " << pdf.toStdString();
  // pdftotext ends each page with a form feed, so the split leaves an empty part after the last
  // one, which is dropped.
  const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 3) << text.toStdString();
  // Every page starts with the header; the lines come in order, each once.
  int next = 1;
  for (const QString& page : pages) {
    if (page.trimmed().isEmpty()) continue;
    EXPECT_TRUE(page.trimmed().startsWith(QStringLiteral("Печать файла: ") + doc)) << page.left(80).toStdString();
    for (const QString& row : page.split(QLatin1Char('\n'))) {
      // Skips the header and blank rows, which carry no line number.
      if (!row.contains(QStringLiteral("Строка номер"))) continue;
      EXPECT_EQ(row.trimmed(), QStringLiteral("Строка номер %1 конец").arg(next));
      ++next;
    }
  }
  // Starting at 1, 150 matched rows leave 151. This catches lines missing at the very end, which
  // the comparison in the loop can't notice.
  EXPECT_EQ(next, 151);
}

TEST_F(SeeDocFormTest, PrintDialogCancelledPrintsNothing) {
  // Returning false is the cancelled dialog; the form must then stop without any message.
  const PrintDialogResponder previous = SetPrintDialogResponder([](QPrinter&) { return false; });
  TSeeDocForm form(nullptr);
  form.Editor()->setPlainText(QStringLiteral("x"));
  form.SpButtonPrint()->click();
  SetPrintDialogResponder(previous);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SeeDocFormTest, ClosingFreesTheForm) {
  // Allocated with new because the form deletes itself after closing; one on the stack would be
  // destroyed twice. QPointer turns null when its object dies, which makes the deletion visible.
  QPointer<TSeeDocForm> form = new TSeeDocForm(nullptr);
  form->close();
  // close() merely schedules the deletion, so the event has to be delivered by hand before the
  // check.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

}  // namespace
}  // namespace tabulon::viewer
