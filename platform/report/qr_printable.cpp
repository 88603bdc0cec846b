// The printable elements: construction, properties, the shared page items
// of design painting and printing (background, text, shapes, pictures,
// frames) and design painting. The run hooks live in
// qr_printable_print.cpp.
#include "platform/report/qr_printable.h"

#include <QFile>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

#include "platform/db/data_set.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_design.h"
#include "platform/report/qr_rich_layout.h"
#include "platform/report/qr_rtf_reader.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::report {
namespace {

// A rich text file above this size is refused like one that cannot be read.
constexpr qint64 kMaxRichTextFileSize = qint64{64} * 1024 * 1024;

// Gives a new label or rich text its starting font, and TQRDBImage the font for the field name it
// shows in the designer.
vcl::TFont DefaultElementFont() {
  vcl::TFont font;
  font.font = design::DefaultFont();
  font.color = vcl::clBlack;
  return font;
}

// The element's background as a borderless filled rectangle.
void AddBackground(TQRPage& page, const QRectF& rect, TColor color) {
  // The psClear pen leaves out the outline, so only the solid brush shows; the last value is the
  // round factor, which a plain rectangle leaves at 0.
  page.Add(TQRShapeItem{TQRShapeKind::Rectangle, rect, TQRPen{color, TPenStyle::psClear, TPenMode::pmCopy, 1},
                        TQRBrush{color, TBrushStyle::bsSolid}, 0});
}

// Builds the single run a text element adds to the page. It is marked transparent because the
// callers add the background as an item of its own first, and only when the element is not
// transparent.
TQRTextRun MakeRun(const QRectF& rect, const QString& text, const vcl::TFont& font, TAlignment alignment,
                   bool word_wrap) {
  TQRTextRun run;
  run.Rect = rect;
  run.Text = text;
  run.Font = font.font;
  run.FontColor = font.color;
  run.Flags = TQRTextFlags{alignment, word_wrap};
  run.Transparent = true;
  return run;
}

// Names the kind of data for the design text only; the printed value comes from
// TQRSysData::PrintText. A new enumerator needs a case in both switches, otherwise it shows as an
// empty string.
QString SysDataName(TQRSysDataType data) {
  switch (data) {
    case TQRSysDataType::qrsTime: return QStringLiteral("Time");
    case TQRSysDataType::qrsDate: return QStringLiteral("Date");
    case TQRSysDataType::qrsDateTime: return QStringLiteral("DateTime");
    case TQRSysDataType::qrsPageNumber: return QStringLiteral("PageNumber");
    case TQRSysDataType::qrsReportTitle: return QStringLiteral("ReportTitle");
    case TQRSysDataType::qrsDetailCount: return QStringLiteral("DetailCount");
    case TQRSysDataType::qrsDetailNo: return QStringLiteral("DetailNo");
  }
  return QString();
}

}  // namespace

// ---- TQRPrintable

// Links to the report and datasets ask for removal notices and never drop
// them: the report's notify list shares the notice, and a stale one only
// compares pointers.

TQRPrintable::TQRPrintable(vcl::TComponent* owner, const QString& class_name) : vcl::TCustomControl(owner, class_name) {
  // Elements start out not transparent, so this colour is what a new one fills its rectangle with.
  SetColor(vcl::clWhite);
}

TQRPrintable::~TQRPrintable() = default;

// The answer is worked out on each call and not cached, so an element moved to another band
// follows that band's report at once, unless a report was set on it directly.
TQuickRep* TQRPrintable::ParentReport() const {
  if (report_ != nullptr) return report_;
  if (TQRCustomBand* band = ParentBand()) return band->ParentReport();
  return nullptr;
}

// The bounds are applied after the link changes because the widget's size depends on the Zoom of
// whichever report ParentReport() now finds. Setting null hands that choice back to the parent
// band.
void TQRPrintable::SetParentReport(TQuickRep* report) {
  if (report == report_) return;
  design::Relink(this, report_, report);
  ApplyBounds();
}

// The cast yields null both for an element without a parent and for one placed on something other
// than a band.
TQRCustomBand* TQRPrintable::ParentBand() const { return qobject_cast<TQRCustomBand*>(parentWidget()); }

// As in the other setters, update() only schedules a repaint, so several property changes in a row
// end in one Paint.
void TQRPrintable::SetFrame(const TQRFrame& frame) {
  frame_ = frame;
  update();
}

void TQRPrintable::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  update();
}

void TQRPrintable::SetTransparent(bool transparent) {
  transparent_ = transparent;
  update();
}

// Items go in from back to front: background first, frame lines last so that nothing covers them.
// Overrides keep this order and put their own content in between. The text is ignored here because
// the base element has none.
void TQRPrintable::AddItems(TQRPage& page, const QRectF& rect, const QString&) const {
  if (!transparent_) AddBackground(page, rect, Color());
  AddFrameLines(page, rect, frame_);
}

// The stored bounds stay in design pixels and only the widget is scaled: at Zoom 200 an element of
// 65 by 17 gets a widget of 130 by 34. Without a report the zoom counts as 100.
void TQRPrintable::ApplyBounds() {
  const TQuickRep* report = ParentReport();
  setGeometry(design::ZoomedRect(BoundsRect(), report != nullptr ? report->Zoom() : 100));
}

// Once the set report is removed, report_ must not keep pointing at it; ParentReport() then falls
// back to the parent band.
void TQRPrintable::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  if (operation == vcl::TOperation::opRemove) design::ForgetIf(report_, component);
  vcl::TCustomControl::Notification(component, operation);
}

// Draws through a temporary page the size of the element, with the items placed at its origin in
// design pixels; the zoom enters only in Replay, as 1.5 for a Zoom of 150. AddItems is virtual, so
// each kind of element paints with the same code it prints with.
void TQRPrintable::Paint(QPainter& painter) {
  const TQuickRep* report = ParentReport();
  const double scale = (report != nullptr ? report->Zoom() : 100) / 100.0;
  TQRPage page(QSizeF(Width(), Height()));
  AddItems(page, QRectF(0, 0, Width(), Height()), DesignText());
  page.Replay(painter, scale);
  if (!Enabled()) {
    // A disabled element does not print; the designer still shows it,
    // hatched over, so it can be picked and switched on again.
    painter.fillRect(rect(), QBrush(QColor(128, 128, 128, 160), Qt::BDiagPattern));
  }
}

// ---- Text elements

TQRCustomLabel::TQRCustomLabel(vcl::TComponent* owner, const QString& class_name)
    : TQRPrintable(owner, class_name), font_(DefaultElementFont()) {
  SetBounds(0, 0, 65, 17);
}

// The caption is stored before AdjustSize, which measures the member and not the argument; SetFont
// relies on the same order.
void TQRCustomLabel::SetCaption(const QString& caption) {
  caption_ = caption;
  AdjustSize();
  update();
}

void TQRCustomLabel::SetFont(const vcl::TFont& font) {
  font_ = font;
  AdjustSize();
  update();
}

// Switching wrapping on keeps the present width, as wrapped text needs a fixed one; switching it
// off fits the width to the caption again if AutoSize is on.
void TQRCustomLabel::SetWordWrap(bool on) {
  word_wrap_ = on;
  AdjustSize();
  update();
}

void TQRCustomLabel::SetAutoSize(bool on) {
  auto_size_ = on;
  AdjustSize();
  update();
}

// No repaint is needed: the flag is read only in NeededHeight, during a run.
void TQRCustomLabel::SetAutoStretch(bool on) { auto_stretch_ = on; }

// Fits the width to Caption alone, so values that come from a field, an expression or memo lines
// do not resize the element. An empty caption keeps the last width instead of collapsing the
// element to nothing.
void TQRCustomLabel::AdjustSize() {
  if (!auto_size_ || word_wrap_ || caption_.isEmpty()) return;
  const double width = TextRunWidth(font_.font, caption_);
  // Rounding up keeps the last character from being cut, so a measured 42.2 becomes 43. The cap
  // keeps a huge or infinite width within the range of int before the cast.
  SetWidth(static_cast<int>(std::ceil(std::min(width, 1e6))));
}

// Serves all the text elements: they differ in the text they pass in, from DesignText when
// painting and from PrintText when printing. An empty text adds no run but still gets its
// background and frame.
void TQRCustomLabel::AddItems(TQRPage& page, const QRectF& rect, const QString& text) const {
  if (!Transparent()) AddBackground(page, rect, Color());
  if (!text.isEmpty()) page.Add(MakeRun(rect, text, font_, Alignment(), word_wrap_));
  AddFrameLines(page, rect, Frame());
}

TQRLabel::TQRLabel(vcl::TComponent* owner) : TQRCustomLabel(owner, QStringLiteral("TQRLabel")) {}

TQRDBText::TQRDBText(vcl::TComponent* owner) : TQRCustomLabel(owner, QStringLiteral("TQRDBText")) {}

TQRDBText::~TQRDBText() = default;

void TQRDBText::SetDataSet(db::TDataSet* data_set) {
  if (data_set == data_set_) return;
  design::Relink<db::TDataSet>(this, data_set_, data_set);
  update();
}

void TQRDBText::SetDataField(const QString& field) {
  data_field_ = field;
  update();
}

// An element not yet bound to a field shows its component name, so it does not look blank in the
// designer.
QString TQRDBText::DesignText() const { return data_field_.isEmpty() ? Name() : data_field_; }

// Two links can go stale here: the dataset is handled first, and the base call takes care of the
// report. Leaving out the base call would keep a dangling report_.
void TQRDBText::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  if (operation == vcl::TOperation::opRemove) design::ForgetIf(data_set_, component);
  TQRPrintable::Notification(component, operation);
}

TQRExpr::TQRExpr(vcl::TComponent* owner) : TQRCustomLabel(owner, QStringLiteral("TQRExpr")) {}

TQRExpr::~TQRExpr() = default;

// Only the source text changes here. An evaluator already built by Prepare keeps the old
// expression until the next Prepare.
void TQRExpr::SetExpression(const QString& expression) {
  expression_ = expression;
  update();
}

TQRSysData::TQRSysData(vcl::TComponent* owner) : TQRCustomLabel(owner, QStringLiteral("TQRSysData")) {}

void TQRSysData::SetData(TQRSysDataType data) {
  data_ = data;
  update();
}

void TQRSysData::SetText(const QString& text) {
  text_ = text;
  update();
}

// With the text "Page " and the page number chosen, the designer shows "Page (PageNumber)", while
// page 3 prints as "Page 3".
QString TQRSysData::DesignText() const { return text_ + QLatin1Char('(') + SysDataName(data_) + QLatin1Char(')'); }

TQRMemo::TQRMemo(vcl::TComponent* owner) : TQRCustomLabel(owner, QStringLiteral("TQRMemo")) {
  SetBounds(0, 0, 185, 17);
}

// Lines are kept apart from Caption, so AdjustSize is not called and the width stays as it was
// set.
void TQRMemo::SetLines(const QStringList& lines) {
  lines_ = lines;
  update();
}

QString TQRMemo::DesignText() const { return lines_.isEmpty() ? Name() : lines_.join(QLatin1Char('\n')); }

// ---- Rich text

TQRRichText::TQRRichText(vcl::TComponent* owner)
    : TQRPrintable(owner, QStringLiteral("TQRRichText")),
      document_(std::make_unique<QTextDocument>()),
      font_(DefaultElementFont()) {
  // The document needs the element's font as its default, so that text without formatting of its
  // own is laid out in it.
  document_->setDefaultFont(font_.font);
  SetBounds(0, 0, 185, 100);
}

// Defined here because the header only forward-declares QTextDocument, and unique_ptr needs the
// complete type to delete it.
TQRRichText::~TQRRichText() = default;

// Keeps the lines as given beside the document built from them. An empty list, or a single empty
// line, gives an empty document, for which HasText() is false.
void TQRRichText::SetLines(const QStringList& lines) {
  lines_ = lines;
  document_->setPlainText(lines.join(QLatin1Char('\n')));
  update();
}

// The lines are read back from the parsed document, so Lines() and the design text match what was
// loaded.
void TQRRichText::SetRichText(QByteArrayView bytes) {
  ReadRichText(bytes, *document_);
  QString plain = document_->toPlainText();
  // A line break inside a paragraph counts as a line end too, so one paragraph with one such break
  // gives two lines.
  plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
  // Splitting an empty string would return one empty line, so an empty document is given an empty
  // list explicitly.
  lines_ = document_->isEmpty() ? QStringList() : plain.split(QLatin1Char('\n'));
  update();
}

void TQRRichText::LoadFromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw vcl::EFileError(QStringLiteral("Cannot read rich text file \"%1\". %2").arg(path, file.errorString()));
  }
  // Checked before readAll so that an oversized file is never pulled into memory. A file of
  // exactly the limit is still accepted.
  if (file.size() > kMaxRichTextFileSize) {
    throw vcl::EFileError(QStringLiteral("Cannot read rich text file \"%1\". The file is too large").arg(path));
  }
  const QByteArray bytes = file.readAll();
  // readAll has no error result of its own, so the file's error state is checked before the
  // content is replaced; a failed read therefore leaves the old text in place.
  if (file.error() != QFileDevice::NoError) {
    throw vcl::EFileError(QStringLiteral("Cannot read rich text file \"%1\". %2").arg(path, file.errorString()));
  }
  SetRichText(bytes);
}

void TQRRichText::LoadFromStream(QIODevice& stream) {
  const QByteArray bytes = stream.readAll();
  // readAll returns an empty array both at the end of a stream and for one not open for reading.
  // This check tells them apart, so an unreadable stream raises an error instead of clearing the
  // content.
  if (!stream.isReadable()) {
    throw vcl::EFileError(QStringLiteral("Cannot read rich text. %1").arg(stream.errorString()));
  }
  SetRichText(bytes);
}

// The font is held twice and both must change together: the document's default font, and font_,
// which also carries the colour passed on as the rich text defaults.
void TQRRichText::SetFont(const vcl::TFont& font) {
  font_ = font;
  document_->setDefaultFont(font_.font);
  update();
}

void TQRRichText::SetAutoStretch(bool on) { auto_stretch_ = on; }

// Asks the document and not lines_, which can hold a single blank line while the document is
// empty.
bool TQRRichText::HasText() const { return !document_->isEmpty(); }

void TQRRichText::AddItems(TQRPage& page, const QRectF& rect, const QString& text) const {
  if (!Transparent()) AddBackground(page, rect, Color());
  if (HasText()) {
    // The element's font and alignment are passed as defaults, the same ones NeededHeight measures
    // with; the two must agree, or a stretched element would get the wrong height for its text.
    AddRichTextRuns(page, rect, *document_, TRichTextDefaults{font_, Alignment()});
  } else if (!text.isEmpty()) {
    // Reached in the designer with the element's name. Print passes an empty text, so an empty
    // rich text prints no placeholder.
    page.Add(MakeRun(rect, text, font_, Alignment(), true));
  }
  AddFrameLines(page, rect, Frame());
}

QString TQRRichText::DesignText() const { return HasText() ? lines_.join(QLatin1Char('\n')) : Name(); }

// ---- Pictures

void AddPictureItems(TQRPage& page, const QRectF& rect, const QImage& picture, const TQRPictureOptions& options) {
  // A null picture, such as one from data that could not be decoded, adds nothing, and neither
  // does a rectangle without area.
  if (picture.isNull() || rect.width() <= 0 || rect.height() <= 0) return;
  // Stretching fills the whole rectangle without keeping the picture's proportions, and Center
  // then has no effect.
  if (options.Stretch) {
    page.Add(TQRImageItem{rect, picture});
    return;
  }
  // The picture is laid out at its natural size first and then cut to the rectangle. A 300 by 100
  // picture centred in a 100 by 100 rectangle at the origin gets the target left edge -100; the
  // visible part is 0 to 100, so the copy starts at picture column 100 and takes the middle third.
  QRectF target(rect.topLeft(), QSizeF(picture.width(), picture.height()));
  if (options.Center) target.moveCenter(rect.center());
  const QRectF visible = target.intersected(rect);
  if (visible.isEmpty()) return;
  // A picture that fits entirely is added as it is, without making a cropped copy.
  if (visible == target) {
    page.Add(TQRImageItem{target, picture});
    return;
  }
  // Only the part inside the element prints.
  const QRect source(static_cast<int>(std::floor(visible.left() - target.left())),
                     static_cast<int>(std::floor(visible.top() - target.top())),
                     static_cast<int>(std::ceil(visible.width())), static_cast<int>(std::ceil(visible.height())));
  page.Add(TQRImageItem{visible, picture.copy(source)});
}

TQRImage::TQRImage(vcl::TComponent* owner) : TQRPrintable(owner, QStringLiteral("TQRImage")) {
  SetBounds(0, 0, 105, 105);
}

void TQRImage::SetPicture(const QImage& picture) {
  picture_ = picture;
  // AutoSize keeps the top left corner and takes one design pixel per picture pixel. Clearing the
  // picture leaves the bounds alone, so the element does not shrink to nothing.
  if (options_.AutoSize && !picture_.isNull()) SetBounds(Left(), Top(), picture_.width(), picture_.height());
  update();
}

// Loads into a local image first, so a failed load cannot disturb the current picture.
bool TQRImage::LoadPicture(const QString& file_name) {
  QImage picture;
  if (!picture.load(file_name)) return false;
  SetPicture(picture);
  return true;
}

void TQRImage::SetOptions(const TQRPictureOptions& options) {
  options_ = options;
  // Applied here as well as in SetPicture, so the picture and the options can be set in either
  // order. Switching AutoSize off does not bring back the earlier size.
  if (options_.AutoSize && !picture_.isNull()) SetBounds(Left(), Top(), picture_.width(), picture_.height());
  update();
}

void TQRImage::AddItems(TQRPage& page, const QRectF& rect, const QString&) const {
  if (!Transparent()) AddBackground(page, rect, Color());
  AddPictureItems(page, rect, picture_, options_);
  AddFrameLines(page, rect, Frame());
}

TQRDBImage::TQRDBImage(vcl::TComponent* owner) : TQRPrintable(owner, QStringLiteral("TQRDBImage")) {
  SetBounds(0, 0, 105, 105);
}

TQRDBImage::~TQRDBImage() = default;

// Needs no repaint, because the designer shows the field name and nothing taken from the dataset.
void TQRDBImage::SetDataSet(db::TDataSet* data_set) { design::Relink<db::TDataSet>(this, data_set_, data_set); }

void TQRDBImage::SetOptions(const TQRPictureOptions& options) {
  options_ = options;
  update();
}

void TQRDBImage::AddItems(TQRPage& page, const QRectF& rect, const QString& text) const {
  if (!Transparent()) AddBackground(page, rect, Color());
  // The picture comes from the record (AddPictureItems); the designer shows
  // the field's name in its place.
  if (!text.isEmpty()) page.Add(MakeRun(rect, text, DefaultElementFont(), TAlignment::taCenter, true));
  AddFrameLines(page, rect, Frame());
}

void TQRDBImage::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  if (operation == vcl::TOperation::opRemove) design::ForgetIf(data_set_, component);
  TQRPrintable::Notification(component, operation);
}

// ---- Shapes

TQRShape::TQRShape(vcl::TComponent* owner) : TQRShape(owner, QStringLiteral("TQRShape")) {}

// Lets a derived shape register under its own class name while sharing the starting size.
TQRShape::TQRShape(vcl::TComponent* owner, const QString& class_name) : TQRPrintable(owner, class_name) {
  SetBounds(0, 0, 65, 65);
}

void TQRShape::SetShape(TQRShapeType shape) {
  shape_ = shape;
  update();
}

void TQRShape::SetPen(const TQRPen& pen) {
  pen_ = pen;
  update();
}

void TQRShape::SetBrush(const TQRBrush& brush) {
  brush_ = brush;
  update();
}

// Limits the share to 0 through 0.5, so 0.8 becomes 0.5 and -1 becomes 0. The finite check comes
// first because clamp would let NaN through; infinity also ends up as 0, not 0.5.
void TQRShape::SetRoundFactor(double factor) {
  round_factor_ = std::isfinite(factor) ? std::clamp(factor, 0.0, 0.5) : 0.0;
  update();
}

// Adds no background item: filled shapes use their own Brush, and the element's Color and
// Transparent are not read here.
void TQRShape::AddItems(TQRPage& page, const QRectF& rect, const QString&) const {
  // Half the pen width, counting a pen below 1 as 1. Edge lines are moved inwards by it so that
  // the stroke stays inside the rectangle: with a pen of 3 and the top at 10, the line runs at
  // 11.5 and covers 10 to 13.
  const double half = std::max(1, pen_.Width) / 2.0;
  const double l = rect.left();
  const double t = rect.top();
  const double r = rect.right();
  const double b = rect.bottom();
  const QPointF c = rect.center();
  const auto line = [&](QPointF from, QPointF to) { page.Add(TQRLineItem{from, to, pen_}); };
  switch (shape_) {
    case TQRShapeType::qrsRectangle: page.Add(TQRShapeItem{TQRShapeKind::Rectangle, rect, pen_, brush_, 0}); break;
    case TQRShapeType::qrsCircle: page.Add(TQRShapeItem{TQRShapeKind::Ellipse, rect, pen_, brush_, 0}); break;
    case TQRShapeType::qrsRoundRect:
      page.Add(TQRShapeItem{TQRShapeKind::RoundRect, rect, pen_, brush_, round_factor_});
      break;
    // Single lines run through the middle of the element, so its width only decides where a
    // vertical line stands, and its height where a horizontal one does.
    case TQRShapeType::qrsVertLine: line(QPointF(c.x(), t), QPointF(c.x(), b)); break;
    case TQRShapeType::qrsHorLine: line(QPointF(l, c.y()), QPointF(r, c.y())); break;
    case TQRShapeType::qrsTopAndBottom:
      line(QPointF(l, t + half), QPointF(r, t + half));
      line(QPointF(l, b - half), QPointF(r, b - half));
      break;
    case TQRShapeType::qrsRightAndLeft:
      line(QPointF(l + half, t), QPointF(l + half, b));
      line(QPointF(r - half, t), QPointF(r - half, b));
      break;
    case TQRShapeType::qrsLeftDiagonal: line(QPointF(l, t), QPointF(r, b)); break;
    case TQRShapeType::qrsRightDiagonal: line(QPointF(r, t), QPointF(l, b)); break;
  }
  AddFrameLines(page, rect, Frame());
}

// Needs no drawing of its own: the height given to Print reaches AddItems through the rectangle,
// so the lines grow with it.
TQRShapeAH::TQRShapeAH(vcl::TComponent* owner) : TQRShape(owner, QStringLiteral("TQRShapeAH")) {}

}  // namespace tabulon::report
