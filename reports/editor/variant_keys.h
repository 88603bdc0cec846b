// The variant file's format shared by its writer and reader: key names in
// the order they are written, and the value kinds (integers, Booleans,
// decimals with the program's decimal separator, text with line breaks
// folded into one line, colours). Plain functions; the separator setting is
// process-wide, GUI thread only.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

#include "platform/rtl/number_format.h"

namespace tabulon::reports::variant_keys {

// ---- Section start (the report's section and every band and element).
inline constexpr const char* kTop = "TOP";
inline constexpr const char* kLeft = "LEFT";
inline constexpr const char* kWidth = "WIDTH";
inline constexpr const char* kHeight = "HEIGHT";
inline constexpr const char* kEnabled = "ENABLED";
inline constexpr const char* kType = "TYPE";
inline constexpr const char* kParent = "PARENT";
inline constexpr const char* kBrushColor = "BRUSH.COLOR";
inline constexpr const char* kBrushStyle = "BRUSH.STYLE";
// Read only: 1 brings a printable element to the front, 2 sends it back.
inline constexpr const char* kNotFrontBack = "NotFrontBack";

// ---- Report keys, in the order written.
inline constexpr const char* kZoom = "ZOOM";
inline constexpr const char* kPageBottomMargin = "PAGE.BOTTOMMARGIN";
inline constexpr const char* kPageLeftMargin = "PAGE.LEFTMARGIN";
inline constexpr const char* kPageTopMargin = "PAGE.TOPMARGIN";
inline constexpr const char* kPageRightMargin = "PAGE.RIGHTMARGIN";
inline constexpr const char* kPageColumnSpace = "PAGE.COLUMNSPACE";
inline constexpr const char* kPageLength = "PAGE.LENGTH";
inline constexpr const char* kPageWidth = "PAGE.WIDTH";
inline constexpr const char* kPageOrientation = "PAGE.ORIENTATION";
inline constexpr const char* kPagePaperSize = "PAGE.PAPERSIZE";
inline constexpr const char* kPageRuler = "PAGE.RULER";
inline constexpr const char* kPageColumns = "PAGE.COLUMNS";
inline constexpr const char* kOutputBin = "PRINTERSETTINGS.OUTPUTBIN";
inline constexpr const char* kDuplex = "PRINTERSETTINGS.DUPLEX";
inline constexpr const char* kPrintIfEmpty = "PRINTIFEMPTY";
inline constexpr const char* kFirstPageHeader = "FIRSTPAGEHEADER";
inline constexpr const char* kLastPageFooter = "LASTPAGEFOOTER";
inline constexpr const char* kSnapToGrid = "SNAPTOGRID";
inline constexpr const char* kUnits = "UNITS";

// ---- Frame keys, in the order written.
inline constexpr const char* kFrameColor = "Frame.Color";
inline constexpr const char* kFrameDrawBottom = "Frame.DrawBottom";
inline constexpr const char* kFrameDrawLeft = "Frame.DrawLeft";
inline constexpr const char* kFrameDrawTop = "Frame.DrawTop";
inline constexpr const char* kFrameDrawRight = "Frame.DrawRight";
inline constexpr const char* kFrameWidth = "Frame.Width";
inline constexpr const char* kFrameStyle = "Frame.Style";

// ---- Font keys, in the order written; text elements put WordWrap
// between the size and the style keys.
inline constexpr const char* kFontCharset = "Font.Charset";
inline constexpr const char* kFontColor = "Font.Color";
inline constexpr const char* kFontHeight = "Font.Height";
inline constexpr const char* kFontName = "Font.Name";
inline constexpr const char* kFontPitch = "Font.Pitch";
inline constexpr const char* kFontSize = "Font.Size";
inline constexpr const char* kWordWrap = "WordWrap";
inline constexpr const char* kFontBold = "Font.Style.IsBold";
inline constexpr const char* kFontItalic = "Font.Style.IsItalic";
inline constexpr const char* kFontUnderline = "Font.Style.IsUnderline";
inline constexpr const char* kFontStrikeOut = "Font.Style.IsStrikeOut";

// ---- Element keys.
inline constexpr const char* kColor = "Color";
inline constexpr const char* kAlignment = "Alignment";
inline constexpr const char* kAutoSize = "AutoSize";
inline constexpr const char* kStretch = "Stretch";
inline constexpr const char* kTransparent = "Transparent";
inline constexpr const char* kCaption = "CAPTION";
inline constexpr const char* kMask = "MASK";
inline constexpr const char* kDBTextField = "Field";
inline constexpr const char* kLines = "LINES";
inline constexpr const char* kExpression = "EXPRESSION";
inline constexpr const char* kResetAfterPrint = "RESETAFTERPRINT";
inline constexpr const char* kText = "TEXT";
inline constexpr const char* kData = "DATA";
inline constexpr const char* kCenter = "CENTER";
inline constexpr const char* kPicture = "PICTURE";
inline constexpr const char* kDBImageField = "FIELD";
inline constexpr const char* kShape = "SHAPE";
inline constexpr const char* kPenColor = "PEN.COLOR";
inline constexpr const char* kPenMode = "PEN.MODE";
inline constexpr const char* kPenStyle = "PEN.STYLE";
inline constexpr const char* kPenWidth = "PEN.WIDTH";
inline constexpr const char* kRoundFactor = "ROUNDFACTOR";
inline constexpr const char* kBarColor = "BARColor";
inline constexpr const char* kBarCodeType = "BARCODETYPE";
inline constexpr const char* kAddCheckChar = "ADDCHECKCHAR";
inline constexpr const char* kBearerBars = "BEARERBARS";
inline constexpr const char* kShowCode = "SHOWCODE";
inline constexpr const char* kShowGuardChars = "SHOWGUARDCHARS";
inline constexpr const char* kTallGuardBars = "TALLGUARDBARS";
inline constexpr const char* kBarToSpaceRatio = "BARTOSPACERATIO";
inline constexpr const char* kBarWidth = "BARWIDTH";
inline constexpr const char* kCode128Subset = "CODE128SUBSET";
inline constexpr const char* kValue = "VALUE";
inline constexpr const char* kSupplementalValue = "SUPPLEMENTALVALUE";
inline constexpr const char* kCheckFormat = "CHECKFORMAT";
inline constexpr const char* kNullsBefore = "NULLSBEFORE";
inline constexpr const char* kAlignToBottom = "Aligntobottom";
inline constexpr const char* kForceNewColumn = "FORCENEWCOLUMN";
inline constexpr const char* kForceNewPage = "FORCENEWPAGE";
inline constexpr const char* kBandType = "BANDTYPE";

// The line-break marker of text values.
inline constexpr const char* kEnterSeparator = "<ENTERSEPARATOR>";

// Class names (upper case) the reader creates components of.
inline constexpr const char* kTypeGroup = "TQRGROUP";
inline constexpr const char* kTypeBand = "TQRBAND";

// ---- Value kinds.
[[nodiscard]] QString IntValue(int64_t value);
// Trimmed decimal text; empty or not a number gives 0.
[[nodiscard]] int ReadIntValue(const QString& text);
[[nodiscard]] QString BoolValue(bool value);
// False for "", "0", "FALSE", "F", ".F." (trimmed, any case); else True.
[[nodiscard]] bool ReadBoolValue(const QString& text);
// Up to 15 significant digits with the variant decimal separator.
[[nodiscard]] QString DecimalValue(double value);
// Read with the same separator; empty, not a number or not finite gives 0.
[[nodiscard]] double ReadDecimalValue(const QString& text);
// CR LF, and a lone LF or CR, become the marker.
[[nodiscard]] QString TextValue(const QString& text);
// The marker, in any letter case, becomes CR LF.
[[nodiscard]] QString ReadTextValue(const QString& text);

// Font.Height of a point size: -round(size * 96 / 72); and back, a
// height of either sign taken as pixels.
[[nodiscard]] int FontHeightOfSize(int size);
[[nodiscard]] int FontSizeOfHeight(int height);

// The number settings decimals are written and read with: the program's
// (DefaultNumberSettings) unless replaced. Returns the previous settings.
[[nodiscard]] const vcl::TNumberSettings& VariantNumberSettings();
vcl::TNumberSettings SetVariantNumberSettings(const vcl::TNumberSettings& settings);

}  // namespace tabulon::reports::variant_keys
