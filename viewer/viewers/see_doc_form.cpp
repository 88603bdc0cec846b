// The text viewer: its controls, reading and writing the file, clearing it
// and printing it.
#include "viewer/viewers/see_doc_form.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QStatusBar>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/modal_result.h"
#include "platform/rtl/string_list.h"
#include "platform/vcl/exception_handler.h"
#include "platform/vcl/font.h"
#include "platform/vcl/tahoma_font.h"
#include "services/core/user_texts.h"
#include "services/gui/confirm_form.h"
#include "services/gui/form_saver.h"
#include "services/gui/message_form.h"
#include "viewer/viewers/print_dialog.h"

namespace tabulon::viewer {
namespace {

// These numbers are the keys given to LoadUserText; the quoted texts beside them only help the
// reader.
constexpr int kTextCheckPath = 64401;    // "Проверьте правильность указанного пути!"
constexpr int kTextPrintFile = 64402;    // "Печать файла"
constexpr int kTextReplaceFile = 64403;  // "Заменить существующий файл?"
constexpr int kTextClearFile = 64404;    // "Очистить файл?"
constexpr int kTextSeeDocument = 64405;  // "  Просмотр документа"
constexpr int kTextFile = 64406;         // "Файл"
constexpr int kTextOpen = 64407;         // "Открыть"
constexpr int kTextClear = 64408;        // "Очистить"
constexpr int kTextSave = 64409;         // "Сохранить"
constexpr int kTextPrint = 64410;        // "Печать"
constexpr int kTextFileNotFound = 64507;  // "Не найден файл "

constexpr int kButtonSize = 24;
constexpr int kGlyphSize = 16;
constexpr int kDesignedWidth = 640;
constexpr int kDesignedHeight = 480;
// Where the header is printed; the first line is printed the header's
// height + kFirstLineOffset from the top, each next one its height +
// kLineGap lower.
constexpr int kPrintLeft = 10;
constexpr int kPrintTop = 10;
// Equals kPrintTop + kLineGap, so change the three together. With a line height of 16 the header
// covers 10 to 26, the first line starts at 16 + 13 = 29 and the second at 29 + 16 + 3 = 48.
constexpr int kFirstLineOffset = 13;
constexpr int kLineGap = 3;

enum class Glyph { kOpen, kClear, kSave, kPrint };

QIcon GlyphIcon(Glyph glyph) {
  QPixmap pixmap(kGlyphSize, kGlyphSize);
  // A new pixmap has undefined content, so it is made transparent before anything is drawn.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QPen ink(QColor(40, 40, 40), 1.2);
  p.setPen(ink);
  switch (glyph) {
    case Glyph::kOpen:  // a folder
      p.setBrush(QColor(240, 200, 90));
      p.drawPolygon(QPolygonF({QPointF(1.5, 4), QPointF(6, 4), QPointF(7.5, 5.5), QPointF(14.5, 5.5),
                               QPointF(14.5, 13.5), QPointF(1.5, 13.5)}));
      break;
    case Glyph::kClear:  // a sheet with a red cross
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3.5, 1.5, 9, 13));
      p.setPen(QPen(QColor(190, 0, 0), 2));
      p.drawLine(QPointF(5.5, 5), QPointF(10.5, 11));
      p.drawLine(QPointF(10.5, 5), QPointF(5.5, 11));
      break;
    case Glyph::kSave:  // a diskette
      p.setBrush(QColor(60, 90, 170));
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      break;
    case Glyph::kPrint:  // a printer
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      p.setBrush(QColor(150, 150, 150));
      p.drawRect(QRectF(1.5, 6.5, 13, 6));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 10.5, 7, 4));
      break;
  }
  return QIcon(pixmap);
}

QToolButton* SpeedButton(QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setFixedSize(kButtonSize, kButtonSize);
  button->setIconSize(QSize(kGlyphSize, kGlyphSize));
  return button;
}

// A folder or an empty name counts as no file, so the callers need no check of their own for
// either.
bool FileExists(const QString& name) { return !name.isEmpty() && QFileInfo(name).isFile(); }

// A file that is not there is no error, so clearing or saving an empty text works for a name never
// written. A failed removal throws to the caller.
void DeleteFile(const QString& name) {
  if (FileExists(name) && !QFile::remove(name)) {
    throw vcl::EFileError(QStringLiteral("Не могу удалить файл ") + name);
  }
}

// A font whose size is in points, so that it keeps its size on a printer.
QFont PrintFont(QFont font) {
  // Qt gives a pixel size of -1 for a font set in points, and such a font passes unchanged. Left
  // in pixels, an 11-pixel font on a 600 dpi printer would be less than 0.02 inch high.
  if (font.pixelSize() > 0) font.setPointSize(vcl::FontPointSize(font));
  return font;
}

}  // namespace

// Builds the controls in code and shows the window before returning, without reading a file. To
// show a document the caller then sets the name and runs SpButtonOpenClick.
TSeeDocForm::TSeeDocForm(vcl::TComponent* owner) : vcl::TForm(owner, QStringLiteral("TSeeDocForm")) {
  SetName(QStringLiteral("SeeDocForm"));
  setFont(vcl::TahomaFont(11));
  resize(kDesignedWidth, kDesignedHeight);
  // The form frees itself on closing, so it must be made with new, and a pointer to it must not be
  // used after the close.
  CloseAction = vcl::TCloseAction::caFree;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  panel1_ = new QFrame(this);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  panel1_->setFrameShape(QFrame::StyledPanel);
  auto* panel_layout = new QHBoxLayout(panel1_);
  panel_layout->setContentsMargins(4, 3, 4, 3);
  panel_layout->setSpacing(2);
  open_ = SpeedButton(panel1_, "SpButtonOpen");
  open_->setIcon(GlyphIcon(Glyph::kOpen));
  clear_ = SpeedButton(panel1_, "SpeedButtonClear");
  clear_->setIcon(GlyphIcon(Glyph::kClear));
  save_ = SpeedButton(panel1_, "SpeedButtonSave");
  save_->setIcon(GlyphIcon(Glyph::kSave));
  print_ = SpeedButton(panel1_, "SpButtonPrint");
  print_->setIcon(GlyphIcon(Glyph::kPrint));
  label_file_ = new QLabel(panel1_);
  label_file_->setObjectName(QStringLiteral("LabelFile"));
  edit_name_ = new QLineEdit(panel1_);
  edit_name_->setObjectName(QStringLiteral("EditName"));
  browse_ = SpeedButton(panel1_, "SpeedButton3");
  browse_->setText(QStringLiteral("..."));
  // The order of this list is the order of the buttons from left to right.
  for (QWidget* w : {static_cast<QWidget*>(open_), static_cast<QWidget*>(clear_), static_cast<QWidget*>(save_),
                     static_cast<QWidget*>(print_)}) {
    panel_layout->addWidget(w);
  }
  panel_layout->addSpacing(8);
  panel_layout->addWidget(label_file_);
  panel_layout->addWidget(edit_name_, 1);
  panel_layout->addWidget(browse_);
  layout->addWidget(panel1_);

  editor_ = new QPlainTextEdit(this);
  editor_->setObjectName(QStringLiteral("Editor"));
  // Each line of the file stays one line on screen, just as PrintTo prints it without wrapping.
  editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The Tab key types a tab into the text instead of moving to the next control.
  editor_->setTabChangesFocus(false);
  layout->addWidget(editor_, 1);

  status_bar_ = new QStatusBar(this);
  status_bar_->setObjectName(QStringLiteral("StatusBar1"));
  layout->addWidget(status_bar_);

  OpenDialog1.Filter = QStringLiteral("*.*|*.*");

  // The handlers run inside RunGuarded because file and print errors are thrown as exceptions, and
  // Qt does not support exceptions leaving a slot. A new button needs the same wrapping.
  connect(open_, &QToolButton::clicked, this, [this] { vcl::RunGuarded([this] { SpButtonOpenClick(); }); });
  connect(clear_, &QToolButton::clicked, this, [this] { vcl::RunGuarded([this] { SpeedButtonClearClick(); }); });
  connect(save_, &QToolButton::clicked, this, [this] { vcl::RunGuarded([this] { SpeedButtonSaveClick(); }); });
  connect(print_, &QToolButton::clicked, this, [this] { vcl::RunGuarded([this] { SpButtonPrintClick(); }); });
  connect(browse_, &QToolButton::clicked, this, [this] { vcl::RunGuarded([this] { SpeedButton3Click(); }); });

  form_saver_ = new services::TzkFormSaver(this);
  form_saver_->SetName(QStringLiteral("zkFormSaver1"));
  form_saver_->CheckMDI = true;
  form_saver_->DoCheckMDI();

  // Runs after the controls exist, since it writes their captions and hints, and before show(), so
  // the window appears with its texts in place.
  FormCreate();
  show();
}

// Called in this body, while the members of this class still exist; they are gone by the time the
// base destructor runs.
TSeeDocForm::~TSeeDocForm() { DoDestroy(); }

void TSeeDocForm::FormCreate() {
  setWindowTitle(services::LoadUserText(kTextSeeDocument));
  label_file_->setText(services::LoadUserText(kTextFile));
  open_->setToolTip(services::LoadUserText(kTextOpen));
  clear_->setToolTip(services::LoadUserText(kTextClear));
  save_->setToolTip(services::LoadUserText(kTextSave));
  print_->setToolTip(services::LoadUserText(kTextPrint));
}

// Takes one pair of enclosing quotes off the edit's text, so a quoted path can be pasted in. The
// length check keeps a lone quote, which both starts and ends the text, from passing as a pair.
// Two quotes alone give an empty name, which FileExists turns down.
QString TSeeDocForm::FileName() const {
  QString name = edit_name_->text();
  if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
    name = name.mid(1, name.size() - 2);
  }
  return name;
}

// Fills the edit and loads nothing; the editor keeps its text until SpButtonOpenClick runs.
void TSeeDocForm::SetFileName(const QString& name) { edit_name_->setText(name); }

void TSeeDocForm::LoadFile(const QString& name) {
  vcl::TStringList lines;
  // Read before the editor is touched, so a failed read leaves the shown text and encoding_ as
  // they were.
  lines.LoadFromFile(name);
  // Kept for SaveFile, which writes the text back in the encoding it was read with.
  encoding_ = lines.Encoding();
  editor_->clear();
  editor_->setPlainText(lines.Lines().join(QLatin1Char('\n')));
  // setPlainText leaves the cursor at the start; moving it to the end scrolls the view to the last
  // lines of the file.
  editor_->moveCursor(QTextCursor::End);
  if (isVisible()) editor_->viewport()->update();
}

void TSeeDocForm::SaveFile(const QString& name) {
  vcl::TStringList lines;
  lines.SetText(editor_->toPlainText());
  lines.SetEncoding(encoding_);
  // An empty text is not written as an empty file: the file of that name is deleted instead.
  if (lines.Count() > 0) {
    lines.SaveToFile(name);
  } else {
    DeleteFile(name);
  }
}

// Also called from outside the form, by the installed text viewer right after SetFileName. When
// the file is missing the message is shown and the editor keeps its text.
void TSeeDocForm::SpButtonOpenClick() {
  const QString name = FileName();
  if (FileExists(name)) {
    LoadFile(name);
  } else {
    services::ShowErrorMessage(services::LoadUserText(kTextFileNotFound) + QStringLiteral(" ") + name +
                                   QStringLiteral("\r") + services::LoadUserText(kTextCheckPath),
                               QString());
  }
}

void TSeeDocForm::SpeedButtonSaveClick() {
  const QString name = FileName();
  // A new name is saved without a question. For an existing file any answer but OK cancels; OK
  // with an empty editor removes the file, as SaveFile does for an empty text.
  if (FileExists(name) && services::ConfirmDialog(services::LoadUserText(kTextReplaceFile)) != vcl::mrOk) return;
  SaveFile(name);
}

// Works on the disk as well as on the editor: after the OK the named file is deleted at once, with
// no save needed.
void TSeeDocForm::SpeedButtonClearClick() {
  if (services::ConfirmDialog(services::LoadUserText(kTextClearFile)) != vcl::mrOk) return;
  editor_->clear();
  DeleteFile(FileName());
}

void TSeeDocForm::SpeedButton3Click() {
  OpenDialog1.FileName = edit_name_->text();
  // Choosing a file changes only the name; the text is loaded by the open button. Cancelling
  // leaves the name as it was.
  if (OpenDialog1.Execute(this)) edit_name_->setText(OpenDialog1.FileName);
}

void TSeeDocForm::SpButtonPrintClick() {
  QPrinter printer;
  if (!ExecPrintDialog(printer, this)) return;
  PrintTo(printer);
}

// Prints the editor's current text, saved or not, and returns the number of pages. An empty text
// still gives one page, holding the header alone.
int TSeeDocForm::PrintTo(QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) throw vcl::EFileError(QStringLiteral("Не могу начать печать"));
  painter.setFont(PrintFont(editor_->font()));
  // Taken from the painter after its font is set, so the heights are in the printer's pixels and
  // not the screen's.
  const QFontMetrics metrics = painter.fontMetrics();
  const int line_height = metrics.height();
  // The painter's origin is the corner of the printable area, so the height of that area is also
  // the lowest usable y. This holds while the printer is not switched to full-page mode.
  const int page_bottom = printer.pageLayout().paintRectPixels(printer.resolution()).height();
  const QString header = services::LoadUserText(kTextPrintFile) + QStringLiteral(": ") + FileName();
  const auto text_at = [&](int y, const QString& text) {
    // The rectangle is 1 pixel wide and serves as a starting point: TextDontClip lets the text run
    // on to the right. A line wider than the page is cut at its edge, not wrapped.
    painter.drawText(QRect(kPrintLeft, y, 1, line_height),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextExpandTabs | Qt::TextSingleLine, text);
  };
  const int first_line_y = line_height + kFirstLineOffset;

  text_at(kPrintTop, header);
  int pages = 1;
  int y = first_line_y;
  bool page_has_lines = false;
  const QString text = editor_->toPlainText();
  const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    // With a line height of 16 and a page bottom of 100, lines start at 29, 48 and 67; the next
    // would end at 86 + 16 = 102, so it opens a new page at 29. The flag is false just for the
    // first line of the text, which keeps a very low page from being left with a header and no
    // line. After a break the line is drawn without a further check, so each new page takes at
    // least one and the loop moves on.
    if (page_has_lines && y + line_height > page_bottom) {
      printer.newPage();
      ++pages;
      text_at(kPrintTop, header);
      y = first_line_y;
    }
    text_at(y, line);
    page_has_lines = true;
    y += line_height + kLineGap;
  }
  // Ends the print job before the count is returned, so output sent to a file is finished by then.
  painter.end();
  return pages;
}

}  // namespace tabulon::viewer
