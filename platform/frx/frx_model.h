// The second report engine's report model: pages of bands holding objects,
// variables as expressions and links to datasets by their user names. A
// plain value the ".FR3" reader and writer, the designer, the run and the
// conversion of banded variants all work on; it belongs to whoever holds it
// and is not tied to a thread.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <vector>

namespace tabulon::frx {

// Band kinds of the second engine; the run maps each onto a band type of
// the banded engine (see the library's README).
enum class TfrxBandKind : uint8_t {
  ReportTitle,
  ReportSummary,
  PageHeader,
  PageFooter,
  ColumnHeader,
  ColumnFooter,
  Header,
  Footer,
  MasterData,
  DetailData,
  SubdetailData,
  GroupHeader,
  GroupFooter,
  Child,
  Overlay,
};

// The class name files use for a band kind ("TfrxMasterData"), and back
// (letter case ignored); false for a name that is no band.
[[nodiscard]] QString BandClassName(TfrxBandKind kind);
[[nodiscard]] bool BandKindFromClassName(const QString& class_name, TfrxBandKind* kind);

enum class TfrxObjectKind : uint8_t { Memo, Picture, Line, Shape, Barcode };
// The class name files use for an object kind ("TfrxMemoView"), and back.
[[nodiscard]] QString ObjectClassName(TfrxObjectKind kind);
[[nodiscard]] bool ObjectKindFromClassName(const QString& class_name, TfrxObjectKind* kind);

enum class TfrxShapeKind : uint8_t { Rectangle, RoundRectangle, Ellipse };
enum class TfrxHAlign : uint8_t { Left, Right, Center, Justify };
enum class TfrxVAlign : uint8_t { Top, Center, Bottom };

// Colours are the framework's 32-bit colours (0x00BBGGRR); kNoColor is
// "none" (transparent fill, no frame line).
inline constexpr uint32_t kNoColor = 0x1FFFFFFF;

struct TfrxFont {
  QString Name = QStringLiteral("Arial");
  double Size = 10;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  uint32_t Color = 0;
  bool operator==(const TfrxFont&) const = default;
};

struct TfrxFrame {
  bool Left = false;
  bool Top = false;
  bool Right = false;
  bool Bottom = false;
  uint32_t Color = 0;
  double Width = 1;  // design pixels
  bool operator==(const TfrxFrame&) const = default;
};

// One printable object of a band. Bounds are design pixels (96 per inch)
// relative to the band's top left corner.
struct TfrxObject {
  TfrxObjectKind Kind = TfrxObjectKind::Memo;
  QString Name;
  QRectF Bounds;
  // Memo: text whose "[expression]" parts are evaluated when printed.
  // Barcode: the text to encode, "[expression]" parts evaluated likewise.
  QString Text;
  // A memo or picture bound to a field: the dataset's user name and the
  // field (a memo then prints the field's value; Text is ignored).
  QString DataSet;
  QString DataField;
  // Display format of a memo's values (the banded engine's masks); empty
  // prints values as they are.
  QString DisplayFormat;
  TfrxFont Font;
  TfrxHAlign HAlign = TfrxHAlign::Left;
  TfrxVAlign VAlign = TfrxVAlign::Top;
  bool WordWrap = true;
  bool AutoStretch = false;
  uint32_t FillColor = kNoColor;
  TfrxFrame Frame;
  // Shape kind (Shape), line colour and width (Line, Shape outline).
  TfrxShapeKind Shape = TfrxShapeKind::Rectangle;
  uint32_t LineColor = 0;
  double LineWidth = 1;
  // Picture: PNG bytes (empty: no picture); stretched to the bounds.
  QByteArray Picture;
  // Barcode: the symbology's name as the barcode component knows it.
  QString BarcodeType = QStringLiteral("Code128");
  bool operator==(const TfrxObject&) const = default;
};

struct TfrxBand {
  TfrxBandKind Kind = TfrxBandKind::MasterData;
  QString Name;
  double Top = 0;  // design pixels from the page area's top (designer only)
  double Height = 20;
  // Data bands: the user name of the dataset whose records print the band.
  QString DataSet;
  // Group headers: the expression whose change starts a group.
  QString Condition;
  bool StartNewPage = false;
  std::vector<TfrxObject> Objects;
  bool operator==(const TfrxBand&) const = default;
};

struct TfrxPage {
  QString Name = QStringLiteral("Page1");
  int PaperSize = 9;        // the platform's paper numbers: 9 is A4
  double PaperWidth = 210;  // millimetres, portrait
  double PaperHeight = 297;
  bool Landscape = false;
  double LeftMargin = 10;  // millimetres
  double TopMargin = 10;
  double RightMargin = 10;
  double BottomMargin = 10;
  int Columns = 1;
  std::vector<TfrxBand> Bands;
  bool operator==(const TfrxPage&) const = default;
};

// A report variable: its value is an expression (a text value is a quoted
// string constant).
struct TfrxVariable {
  QString Name;
  QString Expression;
  bool operator==(const TfrxVariable&) const = default;
};

struct TfrxReportModel {
  QString ScriptLanguage = QStringLiteral("PascalScript");
  QString Title;
  bool Compressed = false;
  std::vector<TfrxVariable> Variables;
  // User names of the datasets the report uses, in order.
  std::vector<QString> DataSets;
  std::vector<TfrxPage> Pages;
  bool operator==(const TfrxReportModel&) const = default;

  // Sets `name` (letter case ignored) to `expression`, adding it at the end
  // when new.
  void SetVariable(const QString& name, const QString& expression);
  // The variable of `name` (letter case ignored); null when none. Valid
  // until the variables change.
  [[nodiscard]] const TfrxVariable* FindVariable(const QString& name) const;
};

}  // namespace tabulon::frx
