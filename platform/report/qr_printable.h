// The printable elements of a banded report: the base TQRPrintable (frame,
// alignment, transparency, the run hooks the layout calls) and the text,
// data, expression, system-data, memo, rich-text, image and shape
// elements. An element is owned by a form or the report (its owner frees
// it) and parented to a band; bounds are design pixels at zoom 100 within
// the band. Design painting emits the element's page items and replays
// them, so the designer shows what prints. GUI thread only.
#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QPointF>
#include <QStringList>

#include <memory>

#include "platform/report/qr_expr.h"
#include "platform/report/qr_page.h"
#include "platform/report/qr_types.h"
#include "platform/vcl/control.h"
#include "platform/vcl/font.h"

class QIODevice;
class QTextDocument;

namespace tabulon::db {
class TDataSet;
}

namespace tabulon::report {

class TQuickRep;
class TQRCustomBand;
class TQRPrintContext;

class TQRPrintable : public vcl::TCustomControl {
  Q_OBJECT

 public:
  TQRPrintable(vcl::TComponent* owner, const QString& class_name);
  ~TQRPrintable() override;

  // The report this element prints with: the one set, else the report
  // above its parent band. Null while it has none.
  [[nodiscard]] TQuickRep* ParentReport() const;
  void SetParentReport(TQuickRep* report);
  // The parent as a band; null when the parent is no band.
  [[nodiscard]] TQRCustomBand* ParentBand() const;

  [[nodiscard]] const TQRFrame& Frame() const { return frame_; }
  void SetFrame(const TQRFrame& frame);
  [[nodiscard]] TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  [[nodiscard]] bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  // The background's brush style, kept and stored with variants (a shape
  // fills with its own Brush).
  [[nodiscard]] TBrushStyle BrushStyle() const { return brush_style_; }
  void SetBrushStyle(TBrushStyle style) { brush_style_ = style; }
  // Maps the bounds to the widget again at the report's current Zoom.
  void ApplyZoom() { ApplyBounds(); }

  // ---- Run hooks (the layout calls them; see README for the order).
  // Before a run: compile expressions against the report's datasets.
  virtual void Prepare() {}
  // After a run.
  virtual void Unprepare() {}
  // One detail record printed (only for elements that asked for it
  // through TQuickRep::AddNotifyClient).
  virtual void DoAggregate() {}
  // Height the element needs at its width for the current record, in
  // design pixels; a stretching element may need more than its Height.
  [[nodiscard]] virtual double NeededHeight(TQRPrintContext& context);
  // Emits the element with its band's top left corner at `band_origin`
  // (page coordinates) and `height` its final height.
  virtual void Print(TQRPrintContext& context, QPointF band_origin, double height);
  // After the element printed in a band (expressions reset after print).
  virtual void AfterPrint() {}

  // The element's page items at `rect` (page coordinates): the shared
  // drawing of design painting and printing. `text` is what a text element
  // shows.
  virtual void AddItems(TQRPage& page, const QRectF& rect, const QString& text) const;
  // What the element shows in the designer (a label its caption, a data
  // text its field name, an expression its expression).
  [[nodiscard]] virtual QString DesignText() const { return QString(); }

 protected:
  void Paint(QPainter& painter) override;
  // The widget's geometry is the bounds times the report's Zoom / 100.
  void ApplyBounds() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

  // The element's rectangle on the page: its bounds within the band moved
  // to `band_origin`, with `height` as its final height.
  [[nodiscard]] QRectF PageRect(QPointF band_origin, double height) const;
  // An evaluator of `expression` over the report's datasets and named
  // constants (none without a report), prepared and reset. The caller asks
  // for per-record notice when it aggregates.
  [[nodiscard]] std::unique_ptr<TQREvaluator> PrepareEvaluator(const QString& expression) const;

 private:
  TQuickRep* report_ = nullptr;
  TQRFrame frame_;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  bool transparent_ = false;
  TBrushStyle brush_style_ = TBrushStyle::bsSolid;
};

// Text elements: caption, font, word wrap, automatic size and stretching.
class TQRCustomLabel : public TQRPrintable {
  Q_OBJECT

 public:
  TQRCustomLabel(vcl::TComponent* owner, const QString& class_name);

  [[nodiscard]] const QString& Caption() const { return caption_; }
  virtual void SetCaption(const QString& caption);
  [[nodiscard]] const vcl::TFont& Font() const { return font_; }
  void SetFont(const vcl::TFont& font);
  [[nodiscard]] bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool on);
  [[nodiscard]] bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool on);
  // Stretch: the element (and its band) grows with the text.
  [[nodiscard]] bool AutoStretch() const { return auto_stretch_; }
  void SetAutoStretch(bool on);

  // The text printed for the current record.
  [[nodiscard]] virtual QString PrintText(TQRPrintContext& context);

  double NeededHeight(TQRPrintContext& context) override;
  void Print(TQRPrintContext& context, QPointF band_origin, double height) override;
  void AddItems(TQRPage& page, const QRectF& rect, const QString& text) const override;
  QString DesignText() const override { return caption_; }

 private:
  // With AutoSize, a caption that does not wrap sets the width.
  void AdjustSize();

  QString caption_;
  vcl::TFont font_;
  bool word_wrap_ = false;
  bool auto_size_ = true;
  bool auto_stretch_ = false;
};

class TQRLabel : public TQRCustomLabel {
  Q_OBJECT

 public:
  explicit TQRLabel(vcl::TComponent* owner);
};

// A field's value; Mask formats it (number masks for numbers, date masks
// for dates and times).
class TQRDBText : public TQRCustomLabel {
  Q_OBJECT

 public:
  explicit TQRDBText(vcl::TComponent* owner);
  ~TQRDBText() override;

  [[nodiscard]] db::TDataSet* DataSet() const { return data_set_; }
  void SetDataSet(db::TDataSet* data_set);
  [[nodiscard]] const QString& DataField() const { return data_field_; }
  void SetDataField(const QString& field);
  [[nodiscard]] const QString& Mask() const { return mask_; }
  void SetMask(const QString& mask) { mask_ = mask; }

  QString PrintText(TQRPrintContext& context) override;
  QString DesignText() const override;

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  db::TDataSet* data_set_ = nullptr;
  QString data_field_;
  QString mask_;
};

// An expression's value. With ResetAfterPrint its aggregates start again
// after each print.
class TQRExpr : public TQRCustomLabel {
  Q_OBJECT

 public:
  explicit TQRExpr(vcl::TComponent* owner);
  ~TQRExpr() override;

  [[nodiscard]] const QString& Expression() const { return expression_; }
  void SetExpression(const QString& expression);
  [[nodiscard]] const QString& Mask() const { return mask_; }
  void SetMask(const QString& mask) { mask_ = mask; }
  [[nodiscard]] bool ResetAfterPrint() const { return reset_after_print_; }
  void SetResetAfterPrint(bool on) { reset_after_print_ = on; }

  void Prepare() override;
  void Unprepare() override;
  void DoAggregate() override;
  void AfterPrint() override;
  QString PrintText(TQRPrintContext& context) override;
  QString DesignText() const override { return expression_; }

 private:
  QString expression_;
  QString mask_;
  bool reset_after_print_ = false;
  std::unique_ptr<TQREvaluator> evaluator_;
};

// System data: time, date, date and time, page number, report title,
// detail count, detail number; Text is printed before it.
class TQRSysData : public TQRCustomLabel {
  Q_OBJECT

 public:
  explicit TQRSysData(vcl::TComponent* owner);

  [[nodiscard]] TQRSysDataType Data() const { return data_; }
  void SetData(TQRSysDataType data);
  [[nodiscard]] const QString& Text() const { return text_; }
  void SetText(const QString& text);

  QString PrintText(TQRPrintContext& context) override;
  QString DesignText() const override;

 private:
  TQRSysDataType data_ = TQRSysDataType::qrsTime;
  QString text_;
};

// Lines of text.
class TQRMemo : public TQRCustomLabel {
  Q_OBJECT

 public:
  explicit TQRMemo(vcl::TComponent* owner);

  [[nodiscard]] const QStringList& Lines() const { return lines_; }
  void SetLines(const QStringList& lines);
  QString PrintText(TQRPrintContext& context) override;
  QString DesignText() const override;

 private:
  QStringList lines_;
};

// Rich text: a document read from RTF or plain text, printed with each
// character's font, size, styles and colour and each paragraph's alignment
// (plain lines in the element's font and alignment).
// The document belongs to the element; references to it stay valid while
// the element lives.
class TQRRichText : public TQRPrintable {
  Q_OBJECT

 public:
  explicit TQRRichText(vcl::TComponent* owner);
  ~TQRRichText() override;

  // The text's lines: those set, or the plain text of the loaded document.
  [[nodiscard]] const QStringList& Lines() const { return lines_; }
  // Replaces the content with plain `lines` in the element's font.
  void SetLines(const QStringList& lines);
  // Replaces the content with `bytes`: RTF when they start with "{\rtf",
  // else plain lines.
  void SetRichText(QByteArrayView bytes);
  // Reads the file `path` (RTF or plain text); raises vcl::EFileError naming
  // the file when it cannot be read or is larger than 64 MiB, leaving the
  // content as it was.
  void LoadFromFile(const QString& path);
  // Reads the rest of `stream` as by SetRichText; raises vcl::EFileError when
  // the stream cannot be read.
  void LoadFromStream(QIODevice& stream);
  [[nodiscard]] const QTextDocument& Document() const { return *document_; }

  // The font of text the document leaves unformatted (plain lines).
  [[nodiscard]] const vcl::TFont& Font() const { return font_; }
  void SetFont(const vcl::TFont& font);
  [[nodiscard]] bool AutoStretch() const { return auto_stretch_; }
  void SetAutoStretch(bool on);

  double NeededHeight(TQRPrintContext& context) override;
  void Print(TQRPrintContext& context, QPointF band_origin, double height) override;
  // The document's runs when it has text, else `text` (the designer shows
  // the element's name) in the element's font.
  void AddItems(TQRPage& page, const QRectF& rect, const QString& text) const override;
  QString DesignText() const override;

 private:
  [[nodiscard]] bool HasText() const;

  QStringList lines_;
  std::unique_ptr<QTextDocument> document_;
  vcl::TFont font_;
  bool auto_stretch_ = false;
};

// Picture options shared by the image elements.
struct TQRPictureOptions {
  bool Stretch = false;
  bool Center = false;
  bool AutoSize = false;
  bool operator==(const TQRPictureOptions&) const = default;
};

// Adds `picture` placed in `rect` by `options`: stretched into it, centred
// or at its top left corner at one design pixel per picture pixel, the
// part outside the rectangle cut off. The image elements print so.
void AddPictureItems(TQRPage& page, const QRectF& rect, const QImage& picture, const TQRPictureOptions& options);

class TQRImage : public TQRPrintable {
  Q_OBJECT

 public:
  explicit TQRImage(vcl::TComponent* owner);

  [[nodiscard]] const QImage& Picture() const { return picture_; }
  void SetPicture(const QImage& picture);
  // Loads the picture from a file; false (picture unchanged) when it
  // cannot be read.
  [[nodiscard]] bool LoadPicture(const QString& file_name);
  [[nodiscard]] const TQRPictureOptions& Options() const { return options_; }
  void SetOptions(const TQRPictureOptions& options);

  void AddItems(TQRPage& page, const QRectF& rect, const QString& text) const override;

 private:
  QImage picture_;
  TQRPictureOptions options_;
};

// A picture from a blob field.
class TQRDBImage : public TQRPrintable {
  Q_OBJECT

 public:
  explicit TQRDBImage(vcl::TComponent* owner);
  ~TQRDBImage() override;

  [[nodiscard]] db::TDataSet* DataSet() const { return data_set_; }
  void SetDataSet(db::TDataSet* data_set);
  [[nodiscard]] const QString& DataField() const { return data_field_; }
  void SetDataField(const QString& field) { data_field_ = field; }
  [[nodiscard]] const TQRPictureOptions& Options() const { return options_; }
  void SetOptions(const TQRPictureOptions& options);

  void Print(TQRPrintContext& context, QPointF band_origin, double height) override;
  void AddItems(TQRPage& page, const QRectF& rect, const QString& text) const override;
  QString DesignText() const override { return data_field_; }

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  db::TDataSet* data_set_ = nullptr;
  QString data_field_;
  TQRPictureOptions options_;
};

class TQRShape : public TQRPrintable {
  Q_OBJECT

 public:
  explicit TQRShape(vcl::TComponent* owner);

  [[nodiscard]] TQRShapeType Shape() const { return shape_; }
  void SetShape(TQRShapeType shape);
  [[nodiscard]] const TQRPen& Pen() const { return pen_; }
  void SetPen(const TQRPen& pen);
  [[nodiscard]] const TQRBrush& Brush() const { return brush_; }
  void SetBrush(const TQRBrush& brush);
  // Corner rounding of a rounded rectangle: share of the shorter side.
  [[nodiscard]] double RoundFactor() const { return round_factor_; }
  void SetRoundFactor(double factor);

  void AddItems(TQRPage& page, const QRectF& rect, const QString& text) const override;

 protected:
  TQRShape(vcl::TComponent* owner, const QString& class_name);

 private:
  TQRShapeType shape_ = TQRShapeType::qrsRectangle;
  TQRPen pen_;
  TQRBrush brush_;
  double round_factor_ = 0.25;
};

// A shape that spans its band's final height (a vertical line from top to
// bottom of a stretched band): the layout prints it with the height from
// its top to the band's bottom.
class TQRShapeAH : public TQRShape {
  Q_OBJECT

 public:
  explicit TQRShapeAH(vcl::TComponent* owner);
};

}  // namespace tabulon::report
