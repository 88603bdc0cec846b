// Applying a variant onto the editor's report: sections matched to the
// report or to components of the elements owner (bands and elements a
// section names are created from its TYPE and PARENT when missing), and
// each present key applied by the component's class. Values out of range
// are clamped or ignored, so no file can break the report.
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/ansi_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/mem_ini_file.h"
#include "platform/rtl/string_list.h"
#include "reports/barcode/re_barcode.h"
#include "reports/editor/group_footer.h"
#include "reports/editor/repo_edit.h"
#include "reports/editor/variant_file.h"
#include "reports/editor/variant_keys.h"
#include "services/gui/show_hint.h"

namespace tabulon::reports {

namespace {

namespace k = variant_keys;
using report::TQRCustomBand;
using report::TQRPrintable;

// Bounds kept within these limits: no file makes a control of absurd size.
constexpr int kMaxPosition = 100000;
// Also the limit for width and height, whose lower bound in ReadBounds is 0.
constexpr int kMaxExtent = 100000;
constexpr int kMaxFontSize = 1000;
// Shared by frame and pen widths.
constexpr int kMaxLineWidth = 100;
constexpr int kMaxColumns = 100;
constexpr double kMaxBarWidth = 10000;
constexpr double kMaxBarRatio = 100;
// The engine cuts paper lengths to 10 metres; margins stay within that.
constexpr double kMaxPageMM = 10000;
// A LINES file above this size is refused like one that cannot be read.
constexpr qint64 kMaxLinesFileSize = qint64{64} * 1024 * 1024;

// The keys of one section, upper-cased; the first of equal keys counts.
class SectionKeys {
 public:
  // Takes the whole section in one pass, so the typed getters below are plain hash lookups and the
  // order of keys in the file does not matter to the Read functions.
  SectionKeys(const vcl::TMemIniFile& ini, const QString& section) {
    vcl::TStringList lines;
    ini.ReadSectionValues(section, lines);
    values_.reserve(lines.Count());
    for (const QString& line : lines.Lines()) {
      // Only the first "=" separates, so EXPRESSION=A=B keeps "A=B" as its value.
      const qsizetype eq = line.indexOf(u'=');
      if (eq < 0) continue;
      QString key = line.left(eq).toUpper();
      if (!values_.contains(key)) values_.insert(key, line.mid(eq + 1));
    }
  }

  // The key constants come in mixed case ("Frame.Color", "TOP"), so they are upper-cased like the
  // stored keys; "Field" and "FIELD" therefore name the same entry. The pointer leads into the
  // hash, which does not change after construction, and lives as long as this object.
  [[nodiscard]] const QString* Find(const char* key) const {
    const auto it = values_.constFind(QString::fromLatin1(key).toUpper());
    return it == values_.cend() ? nullptr : &*it;
  }
  [[nodiscard]] bool Has(const char* key) const { return Find(key) != nullptr; }
  // Nothing means the key is absent. A key that is present but unreadable gives 0, not nothing, so
  // callers see it as a real value; Bool and Decimal follow the same pattern.
  [[nodiscard]] std::optional<int> Int(const char* key) const {
    const QString* v = Find(key);
    return v != nullptr ? std::optional<int>(k::ReadIntValue(*v)) : std::nullopt;
  }
  [[nodiscard]] std::optional<bool> Bool(const char* key) const {
    const QString* v = Find(key);
    return v != nullptr ? std::optional<bool>(k::ReadBoolValue(*v)) : std::nullopt;
  }
  [[nodiscard]] std::optional<double> Decimal(const char* key) const {
    const QString* v = Find(key);
    return v != nullptr ? std::optional<double>(k::ReadDecimalValue(*v)) : std::nullopt;
  }
  [[nodiscard]] std::optional<QString> Text(const char* key) const {
    const QString* v = Find(key);
    return v != nullptr ? std::optional<QString>(k::ReadTextValue(*v)) : std::nullopt;
  }
  // An enumeration's ordinal; nothing when absent or outside 0..count-1.
  template <class E>
  [[nodiscard]] std::optional<E> Enum(const char* key, int count) const {
    // Unreadable text arrives here as 0 and so selects the first enumerator; only numbers outside
    // the range are dropped.
    const std::optional<int> v = Int(key);
    if (!v || *v < 0 || *v >= count) return std::nullopt;
    return static_cast<E>(*v);
  }

 private:
  QHash<QString, QString> values_;
};

// ---- Shared key groups.

enum class StyleRule : uint8_t {
  // Used for barcodes, rich texts, bands and the report: a file without style keys turns bold,
  // italic, underline and strike-out off.
  kRebuild,    // absent style keys count as False
  // Used for the label family, which keeps the styles of its design.
  kKeepAbsent  // absent style keys leave their style as it is
};

// Starts from the component's current font and overrides what the section holds, so a missing key
// other than a style key leaves that property alone.
vcl::TFont ReadFont(const SectionKeys& s, vcl::TFont font, StyleRule rule) {
  if (auto v = s.Int(k::kFontCharset); v && *v >= 0 && *v <= 255) font.charset = static_cast<vcl::TFontCharset>(*v);
  if (auto v = s.Int(k::kFontColor)) font.color = *v;
  // The height is turned into a point size and applied before Font.Size, so a positive size
  // overrides it. With a height of -13 and no size the font gets 10 points; with a size of 12 as
  // well it gets 12.
  if (auto v = s.Int(k::kFontHeight); v && *v != 0) {
    font.font.setPointSize(std::clamp(k::FontSizeOfHeight(*v), 1, kMaxFontSize));
  }
  if (auto v = s.Text(k::kFontName); v && !v->isEmpty()) font.font.setFamily(*v);
  if (auto v = s.Int(k::kFontPitch); v && *v >= vcl::fpDefault && *v <= vcl::fpFixed) {
    font.pitch = static_cast<vcl::TFontPitch>(*v);
  }
  if (auto v = s.Int(k::kFontSize); v && *v > 0) font.font.setPointSize(std::min(*v, kMaxFontSize));
  // A key that is present decides under either rule; the rule matters only for an absent one.
  const auto style = [&](const char* key, bool current) {
    const std::optional<bool> v = s.Bool(key);
    return v ? *v : (rule == StyleRule::kRebuild ? false : current);
  };
  font.font.setBold(style(k::kFontBold, font.font.bold()));
  font.font.setItalic(style(k::kFontItalic, font.font.italic()));
  font.font.setUnderline(style(k::kFontUnderline, font.font.underline()));
  font.font.setStrikeOut(style(k::kFontStrikeOut, font.font.strikeOut()));
  return font;
}

// Works on a copy that the caller sets back whole, so one setter call carries all the frame
// changes.
report::TQRFrame ReadFrame(const SectionKeys& s, report::TQRFrame frame) {
  if (auto v = s.Int(k::kFrameColor)) frame.Color = *v;
  if (auto v = s.Bool(k::kFrameDrawBottom)) frame.DrawBottom = *v;
  if (auto v = s.Bool(k::kFrameDrawLeft)) frame.DrawLeft = *v;
  if (auto v = s.Bool(k::kFrameDrawTop)) frame.DrawTop = *v;
  if (auto v = s.Bool(k::kFrameDrawRight)) frame.DrawRight = *v;
  if (auto v = s.Int(k::kFrameWidth)) frame.Width = std::clamp(*v, 0, kMaxLineWidth);
  // Seven pen styles, ordinals 0 to 6; any other number keeps the current style.
  if (auto v = s.Enum<report::TPenStyle>(k::kFrameStyle, 7)) frame.Style = *v;
  return frame;
}

// Missing keys fall back to the control's present bounds, and all four values go out in one
// SetBounds call. WIDTH=-5 becomes 0 and LEFT=250000 becomes 100000, while a section with only TOP
// moves the control and leaves its size, if that is within the limits.
void ReadBounds(const SectionKeys& s, vcl::TCustomControl& control) {
  const int left = std::clamp(s.Int(k::kLeft).value_or(control.Left()), -kMaxPosition, kMaxPosition);
  const int top = std::clamp(s.Int(k::kTop).value_or(control.Top()), -kMaxPosition, kMaxPosition);
  const int width = std::clamp(s.Int(k::kWidth).value_or(control.Width()), 0, kMaxExtent);
  const int height = std::clamp(s.Int(k::kHeight).value_or(control.Height()), 0, kMaxExtent);
  control.SetBounds(left, top, width, height);
  if (auto v = s.Bool(k::kEnabled)) control.SetEnabled(*v);
}

// ---- Files named by elements.

// The lines of an ANSI text file.
QStringList LoadAnsiLines(const QString& file_name) {
  QFile file(file_name);
  if (!file.open(QIODevice::ReadOnly)) {
    throw vcl::EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(file_name, file.errorString()));
  }
  // Tested before readAll, so that an oversized file is not pulled into memory first.
  if (file.size() > kMaxLinesFileSize) {
    throw vcl::EFileError(QStringLiteral("Cannot open file \"%1\". The file is too large").arg(file_name));
  }
  const QByteArray bytes = file.readAll();
  // readAll has no failure result of its own; a read that broke off shows only in the file's error
  // state, and without this test a partial text would pass for the whole.
  if (file.error() != QFileDevice::NoError) {
    throw vcl::EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(file_name, file.errorString()));
  }
  vcl::TStringList lines;
  lines.SetText(vcl::FromAnsi(bytes));
  return lines.Lines();
}

// How an element takes the text of its LINES file.
struct LinesFileLoad {
  // Runs before the file is checked or opened, so it must not depend on the file.
  std::function<void()> clear;
  std::function<void(const QString& file_name)> load;
};

// When the element's LINES file exists its text is cleared and loaded from
// it; an error is shown as an alert and reading goes on.
void LoadLinesFile(const TRepoEdit& editor, const QString& file_name, const LinesFileLoad& element) {
  // No file name, or a file that is not there, leaves the element's present text in place and
  // raises no alert.
  if (file_name.isEmpty() || !QFileInfo::exists(file_name)) return;
  try {
    // Cleared first, so after a failed load the element is empty instead of showing its former
    // text as if it came from the file.
    element.clear();
    // Devices and pipes are refused: they might never end.
    if (!QFileInfo(file_name).isFile()) {
      throw vcl::EFileError(QStringLiteral("Cannot open file \"%1\". It is not a file").arg(file_name));
    }
    element.load(file_name);
  } catch (const std::exception& e) {
    // The platform's exceptions carry a QString message; for others what() is decoded as UTF-8.
    const auto* vcl_error = dynamic_cast<const vcl::Exception*>(&e);
    const QString message = vcl_error != nullptr ? vcl_error->Message() : QString::fromUtf8(e.what());
    services::ShowErrorHint(QStringLiteral("Не могу открыть файл\rСообщение") + message,
                            QStringLiteral("Ошибка в ") + editor.ClassName(), -1);
  }
}

// ---- Classes.

void ReadTextElement(const SectionKeys& s, TRepoEdit& editor, report::TQRCustomLabel& label) {
  // This part holds for the whole label family; the class-specific keys follow in the chain of
  // casts below.
  if (auto v = s.Int(k::kColor)) label.SetColor(*v);
  if (auto v = s.Enum<report::TAlignment>(k::kAlignment, 3)) label.SetAlignment(*v);
  if (auto v = s.Bool(k::kAutoSize)) label.SetAutoSize(*v);
  if (auto v = s.Bool(k::kStretch)) label.SetAutoStretch(*v);
  label.SetFont(ReadFont(s, label.Font(), StyleRule::kKeepAbsent));
  if (auto v = s.Bool(k::kWordWrap)) label.SetWordWrap(*v);
  if (auto v = s.Bool(k::kTransparent)) label.SetTransparent(*v);
  // A label of a class outside this chain gets only the shared keys above.
  if (dynamic_cast<report::TQRLabel*>(&label) != nullptr) {
    if (auto v = s.Text(k::kCaption)) label.SetCaption(*v);
  } else if (auto* db_text = dynamic_cast<report::TQRDBText*>(&label)) {
    if (auto v = s.Text(k::kMask)) db_text->SetMask(*v);
    if (auto v = s.Text(k::kDBTextField)) db_text->SetDataField(*v);
  } else if (auto* memo = dynamic_cast<report::TQRMemo*>(&label)) {
    if (auto v = s.Text(k::kLines)) {
      // The name goes to the editor before the load is tried, so it is passed on even when the
      // file is missing or unreadable.
      editor.SetDopParam(memo, QLatin1StringView(kDopParamLines), *v);
      LoadLinesFile(editor, *v,
                    {.clear = [memo] { memo->SetLines({}); },
                     .load = [memo](const QString& file_name) { memo->SetLines(LoadAnsiLines(file_name)); }});
    }
  } else if (auto* expr = dynamic_cast<report::TQRExpr*>(&label)) {
    if (auto v = s.Text(k::kMask)) expr->SetMask(*v);
    if (auto v = s.Text(k::kExpression)) expr->SetExpression(*v);
    if (auto v = s.Bool(k::kResetAfterPrint)) expr->SetResetAfterPrint(*v);
  } else if (auto* sys_data = dynamic_cast<report::TQRSysData*>(&label)) {
    if (auto v = s.Text(k::kText)) sys_data->SetText(*v);
    // Ordinals 0 to 6; a DATA value outside them leaves the element's present kind of data.
    if (auto v = s.Enum<report::TQRSysDataType>(k::kData, 7)) sys_data->SetData(*v);
  }
}

// Each key is applied on its own, so a section may hold just a few of them; the font is the
// exception, as its absent style keys switch styles off.
void ReadBarcode(const SectionKeys& s, TREBarcode& bar) {
  if (auto v = s.Bool(k::kTransparent)) bar.SetTransparent(*v);
  bar.SetFont(ReadFont(s, bar.Font(), StyleRule::kRebuild));
  if (auto v = s.Int(k::kColor)) bar.SetColor(*v);
  if (auto v = s.Int(k::kBarColor)) bar.SetBarColor(*v);
  // The limit comes from the barcode unit's own count, so a type added there is accepted here with
  // no change.
  if (auto v = s.Enum<barcode::TStBarCodeType>(k::kBarCodeType, barcode::kBarCodeTypeCount)) bar.SetBarCodeType(*v);
  if (auto v = s.Bool(k::kAddCheckChar)) bar.SetAddCheckChar(*v);
  if (auto v = s.Bool(k::kBearerBars)) bar.SetBearerBars(*v);
  if (auto v = s.Bool(k::kShowCode)) bar.SetShowCode(*v);
  if (auto v = s.Bool(k::kShowGuardChars)) bar.SetShowGuardChars(*v);
  if (auto v = s.Bool(k::kTallGuardBars)) bar.SetTallGuardbars(*v);
  // Negative numbers become 0 and large ones stop at the limit; the value is finite by now, since
  // ReadDecimalValue gives 0 for anything else.
  if (auto v = s.Decimal(k::kBarToSpaceRatio)) bar.SetBarToSpaceRatio(std::clamp(*v, 0.0, kMaxBarRatio));
  if (auto v = s.Decimal(k::kBarWidth)) bar.SetBarWidth(std::clamp(*v, 0.0, kMaxBarWidth));
  if (auto v = s.Enum<barcode::TStCode128CodeSubset>(k::kCode128Subset, 3)) bar.SetCode128Subset(*v);
  if (auto v = s.Text(k::kValue)) bar.SetValue(*v);
  if (auto v = s.Text(k::kSupplementalValue)) bar.SetSupplementalValue(*v);
  if (auto v = s.Bool(k::kCheckFormat)) bar.SetCheckFormat(*v);
  if (auto v = s.Bool(k::kNullsBefore)) bar.SetNullsBefore(*v);
}

// Brush and pen are copied, changed and set back as a whole, so properties the section leaves out
// keep their present values.
void ReadShape(const SectionKeys& s, report::TQRShape& shape) {
  report::TQRBrush brush = shape.Brush();
  if (auto v = s.Int(k::kBrushColor)) brush.Color = *v;
  if (auto v = s.Enum<report::TBrushStyle>(k::kBrushStyle, 8)) brush.Style = *v;
  shape.SetBrush(brush);
  shape.SetFrame(ReadFrame(s, shape.Frame()));
  if (auto v = s.Enum<report::TQRShapeType>(k::kShape, 9)) shape.SetShape(*v);
  report::TQRPen pen = shape.Pen();
  if (auto v = s.Int(k::kPenColor)) pen.Color = *v;
  // Sixteen pen modes, ordinals 0 to 15.
  if (auto v = s.Enum<report::TPenMode>(k::kPenMode, 16)) pen.Mode = *v;
  if (auto v = s.Enum<report::TPenStyle>(k::kPenStyle, 7)) pen.Style = *v;
  // A negative width becomes 0, and 500 becomes 100.
  if (auto v = s.Int(k::kPenWidth)) pen.Width = std::clamp(*v, 0, kMaxLineWidth);
  shape.SetPen(pen);
  if (auto v = s.Decimal(k::kRoundFactor)) shape.SetRoundFactor(*v);
}

// Applies the keys common to printable elements first, then those of the element's class. The
// class comes from the existing component, not from the section's TYPE, which matters only when a
// component has to be created.
void ReadPrintable(const SectionKeys& s, TRepoEdit& editor, TQRPrintable& element) {
  ReadBounds(s, element);
  // Values other than 1 and 2 leave the stacking order alone. Sections are applied in file order,
  // so of two elements both brought to the front the later section is moved last.
  if (auto v = s.Int(k::kNotFrontBack)) {
    if (*v == 1) element.BringToFront();
    if (*v == 2) element.SendToBack();
  }
  // A shape takes BRUSH.COLOR and BRUSH.STYLE into its own brush and reads its frame in ReadShape,
  // so it must leave before the general handling of these keys below.
  if (auto* shape = dynamic_cast<report::TQRShape*>(&element)) {
    ReadShape(s, *shape);
    return;
  }
  if (auto v = s.Int(k::kBrushColor)) element.SetColor(*v);
  if (auto v = s.Enum<report::TBrushStyle>(k::kBrushStyle, 8)) element.SetBrushStyle(*v);
  element.SetFrame(ReadFrame(s, element.Frame()));
  if (auto* label = dynamic_cast<report::TQRCustomLabel*>(&element)) {
    ReadTextElement(s, editor, *label);
  } else if (auto* rich = dynamic_cast<report::TQRRichText*>(&element)) {
    // Unlike the labels, a rich text without style keys loses bold, italic, underline and
    // strike-out.
    rich->SetFont(ReadFont(s, rich->Font(), StyleRule::kRebuild));
    if (auto v = s.Int(k::kColor)) rich->SetColor(*v);
    if (auto v = s.Enum<report::TAlignment>(k::kAlignment, 3)) rich->SetAlignment(*v);
    if (auto v = s.Bool(k::kStretch)) rich->SetAutoStretch(*v);
    if (auto v = s.Text(k::kLines)) {
      // As with memos, the file name is handed over before loading and does not depend on the
      // outcome.
      editor.SetDopParam(rich, QLatin1StringView(kDopParamLines), *v);
      // The rich text reads its file itself: RTF, or plain text.
      LoadLinesFile(editor, *v,
                    {.clear = [rich] { rich->SetLines({}); },
                     .load = [rich](const QString& file_name) { rich->LoadFromFile(file_name); }});
    }
  } else if (auto* image = dynamic_cast<report::TQRImage*>(&element)) {
    if (auto v = s.Bool(k::kTransparent)) image->SetTransparent(*v);
    // Fetched, changed and set back together, so options the section does not mention survive.
    report::TQRPictureOptions options = image->Options();
    if (auto v = s.Bool(k::kStretch)) options.Stretch = *v;
    if (auto v = s.Bool(k::kAutoSize)) options.AutoSize = *v;
    if (auto v = s.Bool(k::kCenter)) options.Center = *v;
    image->SetOptions(options);
    if (auto v = s.Text(k::kPicture)) {
      // The picture's name is passed on even if no such file exists; the load below is tried only
      // for a regular file.
      editor.SetDopParam(image, QLatin1StringView(kDopParamPicture), *v);
      // A picture that cannot be read leaves the element as it is.
      if (!v->isEmpty() && QFileInfo(*v).isFile()) (void)image->LoadPicture(*v);
    }
  } else if (auto* db_image = dynamic_cast<report::TQRDBImage*>(&element)) {
    report::TQRPictureOptions options = db_image->Options();
    if (auto v = s.Bool(k::kStretch)) options.Stretch = *v;
    if (auto v = s.Bool(k::kCenter)) options.Center = *v;
    if (auto v = s.Bool(k::kAutoSize)) options.AutoSize = *v;
    db_image->SetOptions(options);
    if (auto v = s.Text(k::kDBImageField)) db_image->SetDataField(*v);
  } else if (auto* bar = dynamic_cast<TREBarcode*>(&element)) {
    ReadBarcode(s, *bar);
  }
}

// Applies a section to any kind of band. Keys for bounds, colours, frame, font and paging hold for
// all of them; BANDTYPE and EXPRESSION depend on the class.
void ReadBand(const SectionKeys& s, report::TQuickRep& rep, TQRCustomBand& band) {
  ReadBounds(s, band);
  // BRUSH.COLOR and the Color key further down both end in SetColor, so Color wins when a section
  // has both.
  if (auto v = s.Int(k::kBrushColor)) band.SetColor(*v);
  if (auto v = s.Enum<report::TBrushStyle>(k::kBrushStyle, 8)) band.SetBrushStyle(*v);
  band.SetFrame(ReadFrame(s, band.Frame()));
  band.SetFont(ReadFont(s, band.Font(), StyleRule::kRebuild));
  if (auto v = s.Bool(k::kAlignToBottom)) band.SetAlignToBottom(*v);
  if (auto v = s.Int(k::kColor)) band.SetColor(*v);
  if (auto v = s.Bool(k::kForceNewColumn)) band.SetForceNewColumn(*v);
  if (auto v = s.Bool(k::kForceNewPage)) band.SetForceNewPage(*v);
  // The type of a group, sub-detail or child band comes with its class.
  if (auto* plain = dynamic_cast<report::TQRBand*>(&band)) {
    // An ordinal outside the known band types skips the linking as well, leaving type and footer
    // link as they were.
    if (auto v = s.Enum<report::TQRBandType>(k::kBandType, report::kBandTypeCount)) {
      plain->SetBandType(*v);
      // Follows SetBandType, so that the linking step meets the band with its new type.
      LinkGroupFooter(rep, nullptr, plain);
    }
  }
  // The expression belongs to groups alone; in another band's section the key is ignored.
  if (auto* group = dynamic_cast<report::TQRGroup*>(&band)) {
    if (auto v = s.Text(k::kExpression)) group->SetExpression(*v);
  }
}

// Applies the report's own section. Most absent keys leave the report as designed, but the page
// header and footer options and the font styles are switched off when their keys are missing.
void ReadReport(const SectionKeys& s, report::TQuickRep& rep) {
  report::TQRPageSetup& page = rep.Page();
  if (auto v = s.Int(k::kZoom)) rep.SetZoom(*v);
  // Margins and column space within the longest paper there is.
  const auto margin = [&](const char* key) {
    const std::optional<double> v = s.Decimal(key);
    // The limit is in millimetres, so it is divided by the size of the page's unit: 10000 for a
    // unit of 1 mm, about 393.7 for one of 25.4 mm. Negative margins become 0.
    return v ? std::optional<double>(std::clamp(*v, 0.0, kMaxPageMM / report::MMPerUnit(page.Units()))) : std::nullopt;
  };
  if (auto v = margin(k::kPageBottomMargin)) page.SetBottomMargin(*v);
  if (auto v = margin(k::kPageLeftMargin)) page.SetLeftMargin(*v);
  if (auto v = margin(k::kPageTopMargin)) page.SetTopMargin(*v);
  if (auto v = margin(k::kPageRightMargin)) page.SetRightMargin(*v);
  if (auto v = margin(k::kPageColumnSpace)) page.SetColumnSpace(*v);
  // Set before length and width, so that explicit dimensions in the file are applied on top of the
  // paper size and not the other way round.
  if (auto v = s.Enum<report::TQRPaperSize>(k::kPagePaperSize, report::kPaperSizeCount)) page.SetPaperSize(*v);
  if (auto v = s.Decimal(k::kPageLength)) page.SetLength(*v);
  if (auto v = s.Decimal(k::kPageWidth)) page.SetWidth(*v);
  if (auto v = s.Enum<report::TPrinterOrientation>(k::kPageOrientation, 2)) page.SetOrientation(*v);
  if (auto v = s.Bool(k::kPageRuler)) page.SetRuler(*v);
  // A report needs at least one column; 0, a negative number or unreadable text gives 1.
  if (auto v = s.Int(k::kPageColumns)) page.SetColumns(std::clamp(*v, 1, kMaxColumns));
  // Last is itself a valid bin, hence the + 1 to turn its ordinal into a count.
  if (auto v = s.Enum<report::TQRBin>(k::kOutputBin, static_cast<int>(report::TQRBin::Last) + 1)) {
    rep.PrinterSettings().OutputBin = *v;
  }
  if (auto v = s.Bool(k::kDuplex)) rep.PrinterSettings().Duplex = *v;
  if (auto v = s.Bool(k::kSnapToGrid)) rep.SetSnapToGrid(*v);
  if (auto v = s.Bool(k::kPrintIfEmpty)) rep.SetPrintIfEmpty(*v);
  // The two options are on only while the file says so.
  rep.Options().FirstPageHeader = s.Bool(k::kFirstPageHeader).value_or(false);
  rep.Options().LastPageFooter = s.Bool(k::kLastPageFooter).value_or(false);
  // Comes after the margins and lengths, so those are limited and set under the units in force
  // before this key is applied. Moving this line up would change what their numbers mean.
  if (auto v = s.Enum<report::TQRUnit>(k::kUnits, 5)) rep.SetUnits(*v);
  if (auto v = s.Int(k::kBrushColor)) rep.SetColor(*v);
  if (auto v = s.Enum<report::TBrushStyle>(k::kBrushStyle, 8)) rep.SetBrushStyle(*v);
  rep.SetFrame(ReadFrame(s, rep.Frame()));
  rep.SetFont(ReadFont(s, rep.Font(), StyleRule::kRebuild));
}

// ---- Sections.

bool IsReportSection(const QString& section, int index, const report::TQuickRep& rep) {
  // Besides the report's present name, REPORT and any name beginning with QUICKREP count, so a
  // file written under the name QuickRep1 still fits a report renamed since. A nameless section
  // counts only as the first. A component whose name matches one of these is not reached through
  // its section.
  return section.compare(rep.Name(), Qt::CaseInsensitive) == 0 ||
         section.compare(u"REPORT", Qt::CaseInsensitive) == 0 || section.startsWith(u"QUICKREP", Qt::CaseInsensitive) ||
         (section.isEmpty() && index == 0);
}

// A new element of an upper-cased class name; null for a name not created.
TQRPrintable* NewElement(const QString& type, vcl::TComponent* owner) {
  // The new object belongs to the owner given to its constructor, as VCL components do, so nobody
  // here deletes it. Name, report and parent are still unset and are filled in by
  // CreateFromSection.
  if (type == u"TQRLABEL") return new report::TQRLabel(owner);
  if (type == u"TQRDBTEXT") return new report::TQRDBText(owner);
  if (type == u"TQREXPR") return new report::TQRExpr(owner);
  if (type == u"TQRSYSDATA") return new report::TQRSysData(owner);
  if (type == u"TQRMEMO") return new report::TQRMemo(owner);
  if (type == u"TQRIMAGE") return new report::TQRImage(owner);
  if (type == u"TQRDBIMAGE") return new report::TQRDBImage(owner);
  if (type == u"TQRSHAPE") return new report::TQRShape(owner);
  if (type == u"TQRSHAPEAH") return new report::TQRShapeAH(owner);
  if (type == u"TQRRICHTEXT") return new report::TQRRichText(owner);
  if (type == u"TREBARCODE") return new TREBarcode(owner);
  return nullptr;
}

// Must list the same names as NewElement: CreateFromSection tests here first and then uses
// NewElement's result without a null check, while a name missing here is not created at all.
bool IsElementType(const QString& type) {
  static const QStringList types = {
      QStringLiteral("TQRLABEL"),    QStringLiteral("TQRDBTEXT"), QStringLiteral("TQREXPR"),
      QStringLiteral("TQRSYSDATA"),  QStringLiteral("TQRMEMO"),   QStringLiteral("TQRIMAGE"),
      QStringLiteral("TQRDBIMAGE"),  QStringLiteral("TQRSHAPE"),  QStringLiteral("TQRSHAPEAH"),
      QStringLiteral("TQRRICHTEXT"), QStringLiteral("TREBARCODE")};
  return types.contains(type);
}

// The elements owner's components by upper-cased name.
class ComponentIndex {
 public:
  // A snapshot of the components present now; whatever is created later must be added by hand, as
  // ApplyVariantIni does.
  explicit ComponentIndex(const vcl::TComponent& owner) {
    for (int i = 0; i < owner.ComponentCount(); ++i) Add(owner.Components(i));
  }
  void Add(vcl::TComponent* component) {
    // Nameless components cannot be meant by a section and would all share one empty key.
    if (component->Name().isEmpty()) return;
    QString key = component->Name().toUpper();
    // Of names that differ only in case the first component keeps the entry, just as SectionKeys
    // keeps the first of equal keys.
    if (!by_name_.contains(key)) by_name_.insert(key, component);
  }
  [[nodiscard]] vcl::TComponent* Find(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    // Gives null for an unknown name, which ApplyVariantIni takes as the signal to try creating
    // the component.
    return by_name_.value(name.toUpper(), nullptr);
  }

 private:
  QHash<QString, vcl::TComponent*> by_name_;
};

// Creates the band or element a section names; null when its TYPE and
// PARENT do not allow one.
vcl::TComponent* CreateFromSection(const SectionKeys& s, const QString& name, report::TQuickRep& rep,
                                   vcl::TComponent* owner, const ComponentIndex& index) {
  // Without a name the component could not be found again, neither by a later section nor as a
  // PARENT.
  if (name.isEmpty()) return nullptr;
  // Trimmed and upper-cased to match the type constants, so " TQRLabel " is taken as TQRLABEL; a
  // missing TYPE becomes empty text, which matches no type.
  const QString type = s.Text(k::kType).value_or(QString()).trimmed().toUpper();
  if (type == QLatin1StringView(k::kTypeGroup) || type == QLatin1StringView(k::kTypeBand)) {
    // The cast gives both branches of the conditional a common pointer type; group and band do not
    // convert to each other by themselves.
    TQRCustomBand* band = type == QLatin1StringView(k::kTypeGroup)
                              ? static_cast<TQRCustomBand*>(new report::TQRGroup(owner))
                              : new report::TQRBand(owner);
    band->SetName(name);
    // Bands sit directly on the report, so a PARENT key in their section is not consulted.
    band->SetParent(&rep);
    return band;
  }
  // Tested before the parent is looked up and before anything is allocated, so an unknown type
  // leaves no half-made component with the owner.
  if (!IsElementType(type)) return nullptr;
  // Elements are placed on a band of this report only.
  auto* parent = dynamic_cast<TQRCustomBand*>(index.Find(s.Text(k::kParent).value_or(QString()).trimmed()));
  // The index covers everything the owner holds, which may include bands of another report, so
  // finding the name is not enough. The band must also exist already: an element whose section
  // stands before that of a band still to be created is skipped.
  if (parent == nullptr || parent->ParentReport() != &rep) return nullptr;
  TQRPrintable* element = NewElement(type, owner);
  element->SetName(name);
  element->SetParentReport(&rep);
  element->SetParent(parent);
  // A new database text starts on the report's data set; its Field key is applied afterwards by
  // ReadPrintable.
  if (auto* db_text = dynamic_cast<report::TQRDBText*>(element)) db_text->SetDataSet(rep.DataSet());
  return element;
}

}  // namespace

// Lets other code read a LINES file with the same decoding and size limit. Errors reach the caller
// as exceptions here, whereas LoadLinesFile turns them into an alert.
QStringList ReadLinesFile(const QString& file_name) { return LoadAnsiLines(file_name); }

// Walks the sections in file order: each is recognised as the report's own, matched to a component
// by name, or used to create one, and then its keys are applied. Components without a section stay
// untouched. The editor must have a report attached, since it is dereferenced at once;
// RestoreReport checks that first.
void ApplyVariantIni(TRepoEdit& editor, const vcl::TMemIniFile& ini, const VariantProgress& progress) {
  if (!editor.Enabled()) return;
  report::TQuickRep& rep = *editor.Report();
  // Both the lookup and the creation of components use this owner, so what one run creates is
  // found by name in the next.
  vcl::TComponent* owner = editor.GetElementsOwner();
  ComponentIndex index(*owner);
  vcl::TStringList sections;
  ini.ReadSections(sections);
  // An empty INI gives 0: the loop does not run, progress is not reported and the report keeps its
  // design.
  const int count = sections.Count();
  int shown = -1;
  for (int i = 0; i < count; ++i) {
    // The share of sections already done, so three sections report 0, 33 and 66, and 100 is not
    // reached. The division is sound because the loop body runs only with a count above 0.
    const int percent = i * 100 / count;
    // Reports only when the number changes: 1000 sections make 100 calls instead of 1000. The
    // callback may be empty.
    if (progress && percent != shown) {
      shown = percent;
      progress(percent);
    }
    const QString& name = sections.Strings(i);
    const SectionKeys keys(ini, name);
    // Asked before the name lookup, so the report's section is handled even when its name matches
    // no component.
    if (IsReportSection(name, i, rep)) {
      ReadReport(keys, rep);
      continue;
    }
    vcl::TComponent* component = index.Find(name);
    if (component == nullptr) {
      component = CreateFromSection(keys, name, rep, owner, index);
      // A section that fits nothing and cannot create anything is passed over, and the sections
      // after it are still applied.
      if (component == nullptr) continue;
      // Needed so that later sections can name a new band as PARENT, and so that a repeated
      // section updates the component instead of creating a second one.
      index.Add(component);
    }
    if (component == &rep) continue;
    // From the most specific handling to the least: printable elements, then bands, then other
    // controls.
    if (auto* element = dynamic_cast<TQRPrintable*>(component)) {
      ReadPrintable(keys, editor, *element);
    } else if (auto* band = dynamic_cast<TQRCustomBand*>(component)) {
      ReadBand(keys, rep, *band);
    } else if (auto* control = dynamic_cast<vcl::TCustomControl*>(component)) {
      // Any other control takes only position, size and the enabled flag; components that are no
      // controls are left alone.
      ReadBounds(keys, *control);
    }
  }
}

}  // namespace tabulon::reports
