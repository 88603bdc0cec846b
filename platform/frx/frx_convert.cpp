// Banded report to second-engine model (see frx_convert.h).
#include "platform/frx/frx_convert.h"

#include "platform/frx/frx_run_elements.h"

#include <QBuffer>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/colors.h"

namespace tabulon::frx {

namespace {

// Paper numbers of the platform for the sizes both engines name alike;
// every other size is custom (256) with its own width and height.
int PaperNumber(report::TQRPaperSize size) {
  // Default takes the number of A4. ConvertBandedReport writes the width and height beside the
  // number for every size, not only for 256.
  switch (size) {
    case report::TQRPaperSize::Default:
    case report::TQRPaperSize::A4: return 9;
    case report::TQRPaperSize::Letter: return 1;
    case report::TQRPaperSize::Legal: return 5;
    case report::TQRPaperSize::A3: return 8;
    case report::TQRPaperSize::A5: return 11;
    default: return 256;
  }
}

// clNone marks the absence of a color and is tested before any conversion. Other values are
// resolved to RGB now, and the mask clears the top byte while the three color bytes keep their
// order.
uint32_t PlainColor(vcl::TColor color) {
  if (color == vcl::clNone) return kNoColor;
  return static_cast<uint32_t>(vcl::ColorToRGB(color)) & 0x00FFFFFFu;
}

TfrxFont ConvertFont(const vcl::TFont& font) {
  TfrxFont result;
  result.Name = font.font.family();
  // Qt reports a point size of -1 for a font set in pixels; the size is then worked out by
  // FontPointSize.
  result.Size = font.font.pointSizeF() > 0 ? font.font.pointSizeF() : vcl::FontPointSize(font.font);
  result.Bold = font.font.bold();
  result.Italic = font.font.italic();
  result.Underline = font.font.underline();
  result.StrikeOut = font.font.strikeOut();
  result.Color = PlainColor(font.color);
  return result;
}

TfrxFrame ConvertFrame(const report::TQRFrame& frame) {
  // Designated initializers must follow the order in which TfrxFrame declares its fields;
  // reordering them there stops this from compiling.
  return TfrxFrame{.Left = frame.DrawLeft,
                   .Top = frame.DrawTop,
                   .Right = frame.DrawRight,
                   .Bottom = frame.DrawBottom,
                   .Color = PlainColor(frame.Color),
                   .Width = static_cast<double>(frame.Width)};
}

TfrxHAlign ConvertAlignment(report::TAlignment alignment) {
  switch (alignment) {
    case report::TAlignment::taRightJustify: return TfrxHAlign::Right;
    case report::TAlignment::taCenter: return TfrxHAlign::Center;
    default: return TfrxHAlign::Left;
  }
}

// Text a memo prints as it is: each "[" would open an expression, so it is
// written as an expression giving "[".
QString LiteralText(const QString& text) {
  // "a[1]" becomes "a['[']1]". The closing bracket needs no change outside an expression, and the
  // replacement does not look again at the brackets it has just inserted.
  QString result = text;
  result.replace(u'[', QStringLiteral("['[']"));
  return result;
}

// The run's values a system data element prints.
QString SysDataText(const report::TQRSysData& element, const report::TQuickRep& report) {
  QString value;
  switch (element.Data()) {
    case report::TQRSysDataType::qrsTime: value = QStringLiteral("[Time]"); break;
    case report::TQRSysDataType::qrsDate: value = QStringLiteral("[Date]"); break;
    case report::TQRSysDataType::qrsDateTime: value = QStringLiteral("[Date] [Time]"); break;
    case report::TQRSysDataType::qrsPageNumber: value = QStringLiteral("[Page]"); break;
    // The title is free text and is escaped like any other; the bracketed values beside it are
    // meant to be evaluated and must not be.
    case report::TQRSysDataType::qrsReportTitle: value = LiteralText(report.ReportTitle()); break;
    case report::TQRSysDataType::qrsDetailCount:
    case report::TQRSysDataType::qrsDetailNo: value = QStringLiteral("[Line]"); break;
  }
  // The element's own text goes in front as a literal: "Page " with a page number gives "Page
  // [Page]".
  return LiteralText(element.Text()) + value;
}

// The dataset link a data element of `report` reads through.
QString DataSetLink(const db::TDataSet* data_set, const report::TQuickRep& report) {
  // The sub-detail link needs a data set that is not the report's own and that some sub-detail
  // band reads. Null and unrelated data sets get the main link. Data sets are compared by address,
  // not by name.
  if (data_set != nullptr && data_set != report.DataSet()) {
    for (const report::TQRCustomBand* band : report.Bands()) {
      const auto* sub = dynamic_cast<const report::TQRSubDetail*>(band);
      if (sub != nullptr && sub->DataSet() == data_set) return QString::fromLatin1(kConvertedSubDataSet);
    }
  }
  return QString::fromLatin1(kConvertedDataSet);
}

QByteArray PngBytes(const QImage& image) {
  // No picture gives empty bytes, not an encoded empty image.
  if (image.isNull()) return {};
  QByteArray bytes;
  // The buffer writes straight into `bytes`, which is declared first so that it outlives the
  // buffer.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A text element's common settings.
void TakeLabel(const report::TQRCustomLabel& label, TfrxObject& object) {
  object.Font = ConvertFont(label.Font());
  object.HAlign = ConvertAlignment(label.Alignment());
  object.WordWrap = label.WordWrap();
  object.AutoStretch = label.AutoStretch();
}

// A shape as shapes or lines (a line's bounds run from its start to its
// end: zero width is vertical, zero height horizontal).
void AddShape(const report::TQRShape& shape, TfrxObject base, std::vector<TfrxObject>& objects) {
  // `base` is this function's own copy. Pen and brush go into it before any line is made, because
  // the lambda below copies it as it stands at each call.
  base.LineColor = PlainColor(shape.Pen().Color);
  base.LineWidth = shape.Pen().Width;
  base.FillColor = shape.Brush().Style == report::TBrushStyle::bsClear ? kNoColor : PlainColor(shape.Brush().Color);
  // In a QRectF, right and bottom are exactly left plus width and top plus height, without the
  // one-pixel difference of QRect.
  const QRectF r = base.Bounds;
  const auto line = [&base, &objects](const QRectF& bounds, const QString& suffix) {
    TfrxObject object = base;
    object.Kind = TfrxObjectKind::Line;
    object.Name += suffix;
    object.Bounds = bounds;
    // The brush color set above is dropped for lines, which enclose no area.
    object.FillColor = kNoColor;
    objects.push_back(object);
  };
  switch (shape.Shape()) {
    case report::TQRShapeType::qrsRectangle: base.Shape = TfrxShapeKind::Rectangle; break;
    case report::TQRShapeType::qrsRoundRect: base.Shape = TfrxShapeKind::RoundRectangle; break;
    case report::TQRShapeType::qrsCircle: base.Shape = TfrxShapeKind::Ellipse; break;
    // With bounds at 10,20 sized 100 by 40 the line stands at x 60, starts at y 20 and is 40 high.
    case report::TQRShapeType::qrsVertLine: line(QRectF(r.center().x(), r.top(), 0, r.height()), QString()); return;
    case report::TQRShapeType::qrsHorLine: line(QRectF(r.left(), r.center().y(), r.width(), 0), QString()); return;
    case report::TQRShapeType::qrsTopAndBottom:
      // One shape becomes two objects here, so suffixes keep their names apart: "Shape1" gives
      // "Shape1Top" and "Shape1Bottom".
      line(QRectF(r.left(), r.top(), r.width(), 0), QStringLiteral("Top"));
      line(QRectF(r.left(), r.bottom(), r.width(), 0), QStringLiteral("Bottom"));
      return;
    case report::TQRShapeType::qrsRightAndLeft:
      line(QRectF(r.left(), r.top(), 0, r.height()), QStringLiteral("Left"));
      line(QRectF(r.right(), r.top(), 0, r.height()), QStringLiteral("Right"));
      return;
    case report::TQRShapeType::qrsLeftDiagonal: line(r, QString()); return;
    case report::TQRShapeType::qrsRightDiagonal:
      // The negative height is intended: for 10,20 sized 100 by 40 the line starts at 10,60 and
      // ends at 110,20. Normalizing the rectangle would turn it into the other diagonal.
      line(QRectF(r.left(), r.bottom(), r.width(), -r.height()), QString());
      return;
  }
  // Only the closed shapes get here; the line cases have returned already.
  base.Kind = TfrxObjectKind::Shape;
  objects.push_back(base);
}

// Appends two objects for a paired-line shape, none for an element nobody converts, and otherwise
// one. Text elements leave Kind untouched, so they depend on the default kind of TfrxObject.
void AddElement(const report::TQRPrintable& element, const report::TQuickRep& report, int index,
                const TConvertOptions& options, std::vector<TfrxObject>& objects) {
  TfrxObject object;
  object.Name = element.Name().isEmpty() ? QStringLiteral("Object%1").arg(index) : element.Name();
  object.Bounds = QRectF(element.BoundsRect());
  object.Frame = ConvertFrame(element.Frame());
  object.HAlign = ConvertAlignment(element.Alignment());
  object.FillColor = kNoColor;

  if (const auto* shape = dynamic_cast<const report::TQRShape*>(&element)) {
    AddShape(*shape, object, objects);
    return;
  }
  if (const auto* image = dynamic_cast<const report::TQRImage*>(&element)) {
    object.Kind = TfrxObjectKind::Picture;
    // The pixels go into the model itself. An element without a picture is still added, with empty
    // data, and keeps its place and frame.
    object.Picture = PngBytes(image->Picture());
    objects.push_back(object);
    return;
  }
  if (const auto* image = dynamic_cast<const report::TQRDBImage*>(&element)) {
    object.Kind = TfrxObjectKind::Picture;
    // Only the link and the field name are stored here, no image data.
    object.DataSet = DataSetLink(image->DataSet(), report);
    object.DataField = image->DataField();
    objects.push_back(object);
    return;
  }
  if (const auto* rich = dynamic_cast<const report::TQRRichText*>(&element)) {
    object.Font = ConvertFont(rich->Font());
    object.AutoStretch = rich->AutoStretch();
    // The lines become one text under a single font, joined by line feeds and with brackets
    // escaped.
    object.Text = LiteralText(rich->Lines().join(u'\n'));
    objects.push_back(object);
    return;
  }
  const auto* label = dynamic_cast<const report::TQRCustomLabel*>(&element);
  if (label == nullptr) {
    // The callback may be unset, hence the test before the call. It receives an object with name,
    // bounds, frame and alignment filled in, and its result is added only when it returns true.
    if (options.ConvertOther && options.ConvertOther(element, object)) objects.push_back(object);
    return;
  }
  TakeLabel(*label, object);
  // The particular label classes are tried first; the plain caption is what remains when none of
  // them matches.
  if (const auto* text = dynamic_cast<const report::TQRDBText*>(label)) {
    object.DataSet = DataSetLink(text->DataSet(), report);
    object.DataField = text->DataField();
    object.DisplayFormat = text->Mask();
  } else if (const auto* expr = dynamic_cast<const report::TQRExpr*>(label)) {
    // Wrapped but not escaped, since this text is to be evaluated: SUM(Amount) becomes
    // [SUM(Amount)].
    object.Text = u'[' + expr->Expression() + u']';
    object.DisplayFormat = expr->Mask();
  } else if (const auto* sys = dynamic_cast<const report::TQRSysData*>(label)) {
    object.Text = SysDataText(*sys, report);
  } else if (const auto* memo = dynamic_cast<const report::TQRMemo*>(label)) {
    object.Text = LiteralText(memo->Lines().join(u'\n'));
  } else {
    object.Text = LiteralText(label->Caption());
  }
  objects.push_back(object);
}

// False means the band type has no counterpart. `kind` is then left unset and the caller drops the
// band together with its elements.
bool ConvertBandKind(report::TQRBandType type, TfrxBandKind* kind) {
  switch (type) {
    case report::TQRBandType::rbTitle: *kind = TfrxBandKind::ReportTitle; return true;
    case report::TQRBandType::rbPageHeader: *kind = TfrxBandKind::PageHeader; return true;
    case report::TQRBandType::rbDetail: *kind = TfrxBandKind::MasterData; return true;
    case report::TQRBandType::rbPageFooter: *kind = TfrxBandKind::PageFooter; return true;
    case report::TQRBandType::rbSummary: *kind = TfrxBandKind::ReportSummary; return true;
    case report::TQRBandType::rbGroupHeader: *kind = TfrxBandKind::GroupHeader; return true;
    case report::TQRBandType::rbGroupFooter: *kind = TfrxBandKind::GroupFooter; return true;
    case report::TQRBandType::rbSubDetail: *kind = TfrxBandKind::DetailData; return true;
    case report::TQRBandType::rbColumnHeader: *kind = TfrxBandKind::ColumnHeader; return true;
    case report::TQRBandType::rbOverlay: *kind = TfrxBandKind::Overlay; return true;
    case report::TQRBandType::rbChild: *kind = TfrxBandKind::Child; return true;
    case report::TQRBandType::rbWild: return false;
  }
  return false;
}

}  // namespace

TfrxReportModel ConvertBandedReport(const report::TQuickRep& report, const TConvertOptions& options) {
  TfrxReportModel model;
  model.Title = report.ReportTitle();
  // The main link is listed first, even when no detail band turns out to use it.
  model.DataSets.push_back(QString::fromLatin1(kConvertedDataSet));

  TfrxPage page;
  const report::TQRPageSetup& setup = report.Page();
  page.PaperSize = PaperNumber(setup.PaperSize());
  const QSizeF paper = setup.PaperMM();
  page.PaperWidth = paper.width();
  page.PaperHeight = paper.height();
  page.Landscape = setup.Orientation() == report::TPrinterOrientation::poLandscape;
  page.LeftMargin = setup.LeftMM();
  page.TopMargin = setup.TopMM();
  page.RightMargin = setup.RightMM();
  page.BottomMargin = setup.BottomMM();
  page.Columns = setup.Columns();

  bool sub_details = false;
  // Runs on across bands, so the fallback names "Object1", "Object2" do not start again in each
  // band. Elements that give no object use up a number too.
  int object_index = 0;
  for (const report::TQRCustomBand* band : report.Bands()) {
    TfrxBand converted;
    if (!ConvertBandKind(band->BandType(), &converted.Kind)) continue;
    // The number counts the bands already converted, named ones included: an unnamed band after
    // two others becomes "Band3". Skipped bands leave no gap.
    converted.Name = band->Name().isEmpty() ? QStringLiteral("Band%1").arg(page.Bands.size() + 1) : band->Name();
    converted.Top = band->Top();
    converted.Height = band->Height();
    converted.StartNewPage = band->ForceNewPage();
    if (converted.Kind == TfrxBandKind::MasterData) converted.DataSet = QString::fromLatin1(kConvertedDataSet);
    if (converted.Kind == TfrxBandKind::DetailData) {
      // Sub-detail bands share this one link name, whichever data set each of them reads.
      converted.DataSet = QString::fromLatin1(kConvertedSubDataSet);
      sub_details = true;
    }
    // Decided by the class of the band and not by its kind; other bands keep an empty condition.
    if (const auto* group = dynamic_cast<const report::TQRGroup*>(band)) converted.Condition = group->Expression();
    for (const report::TQRPrintable* element : band->Printables()) {
      AddElement(*element, report, ++object_index, options, converted.Objects);
    }
    page.Bands.push_back(std::move(converted));
  }
  // Added once, after the main link, however many sub-detail bands there are.
  if (sub_details) model.DataSets.push_back(QString::fromLatin1(kConvertedSubDataSet));
  model.Pages.push_back(std::move(page));
  return model;
}

QString BarcodeTypeName(barcode::TStBarCodeType type) {
  // The names the run reads back (BarcodeTypeOf), one per type.
  static const char* const kNames[] = {"UPCA",    "UPCE",   "EAN8",   "EAN13",  "Interleaved2of5",
                                       "Codabar", "Code11", "Code39", "Code93", "Code128"};
  for (const char* name : kNames) {
    // Searching through BarcodeTypeOf keeps the two directions in step without a second table; the
    // order of the names matters only if two of them gave the same type.
    if (BarcodeTypeOf(QString::fromLatin1(name)) == type) return QString::fromLatin1(name);
  }
  // A type that none of the listed names gives is written as Code128, so the result is not empty.
  return QStringLiteral("Code128");
}

}  // namespace tabulon::frx
