// Property values of a report template as the report classes take them:
// booleans, bounded numbers, texts, enumerations by their identifiers,
// colours by name or number, string lists, and the font, frame, pen and
// brush sub-properties. A value of the wrong kind raises vcl::Exception
// (the loader adds the line). Pure functions; any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>

#include "platform/formtext/form_text_value.h"
#include "platform/report/qr_types.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/font.h"

namespace tabulon::reports::template_values {

using formtext::TFormProperty;

[[noreturn]] void FailValue(const TFormProperty& property);

[[nodiscard]] bool AsBool(const TFormProperty& property);
// An integer held within [low, high].
[[nodiscard]] int AsInt(const TFormProperty& property, int low, int high);
// An integer or a float.
[[nodiscard]] double AsNumber(const TFormProperty& property);
[[nodiscard]] QString AsText(const TFormProperty& property);
// A list of strings: "Lines.Strings = ( 'a' 'b' )".
[[nodiscard]] QStringList AsStrings(const TFormProperty& property);
// A colour: its constant's name (clBlack, clBtnFace, clNone) or a number.
[[nodiscard]] report::TColor AsColor(const TFormProperty& property);
// The ordinal of an identifier among `names` (letter case ignored), or of
// an integer within them.
[[nodiscard]] int AsOrdinal(const TFormProperty& property, std::span<const char* const> names);
template <class E, size_t N>
[[nodiscard]] E AsEnum(const TFormProperty& property, const std::array<const char*, N>& names) {
  return static_cast<E>(AsOrdinal(property, names));
}
// Whether a set value holds `member` (letter case ignored).
[[nodiscard]] bool SetHas(const TFormProperty& property, const char* member);

// The part of a dotted name after `prefix` and its dot ("Font.Name" with
// "Font" gives "Name"); nothing when the name has another prefix.
[[nodiscard]] std::optional<QString> SubName(const QString& name, const char* prefix);
// Equal names, letter case ignored.
[[nodiscard]] bool Is(const QString& name, const char* expected);

// Sub-properties: each returns false for a name it does not know.
[[nodiscard]] bool ApplyFont(vcl::TFont& font, const QString& sub, const TFormProperty& property);
[[nodiscard]] bool ApplyFrame(report::TQRFrame& frame, const QString& sub, const TFormProperty& property);
[[nodiscard]] bool ApplyPen(report::TQRPen& pen, const QString& sub, const TFormProperty& property);
[[nodiscard]] bool ApplyBrush(report::TQRBrush& brush, const QString& sub, const TFormProperty& property);

// Identifiers of the engine's enumerations, in their order.
inline constexpr std::array<const char*, 12> kBandTypeNames = {
    "rbTitle",       "rbPageHeader", "rbDetail",       "rbPageFooter", "rbSummary", "rbGroupHeader",
    "rbGroupFooter", "rbSubDetail",  "rbColumnHeader", "rbOverlay",    "rbWild",    "rbChild"};
inline constexpr std::array<const char*, 7> kSysDataNames = {
    "qrsTime", "qrsDate", "qrsDateTime", "qrsPageNumber", "qrsReportTitle", "qrsDetailCount", "qrsDetailNo"};
inline constexpr std::array<const char*, 9> kShapeNames = {"qrsRectangle", "qrsCircle",       "qrsVertLine",
                                                           "qrsHorLine",   "qrsTopAndBottom", "qrsRightAndLeft",
                                                           "qrsRoundRect", "qrsLeftDiagonal", "qrsRightDiagonal"};
inline constexpr std::array<const char*, 5> kUnitNames = {"MM", "Inches", "Pixels", "Characters", "Native"};
inline constexpr std::array<const char*, 2> kOrientationNames = {"poPortrait", "poLandscape"};
inline constexpr std::array<const char*, 3> kAlignmentNames = {"taLeftJustify", "taRightJustify", "taCenter"};
inline constexpr std::array<const char*, 28> kPaperSizeNames = {
    "Default", "Letter", "LetterSmall", "Tabloid", "Ledger", "Legal",  "Statement", "Executive", "A3",   "A4",
    "A4Small", "A5",     "B4",          "B5",      "Folio",  "Quarto", "qr10X14",   "qr11X17",   "Note", "Env9",
    "Env10",   "Env11",  "Env12",       "Env14",   "CSheet", "DSheet", "ESheet",    "Custom"};
inline constexpr std::array<const char*, 14> kBinNames = {
    "First", "Upper",   "Lower",       "Middle",      "Manual",        "Envelope", "EnvManual",
    "Auto",  "Tractor", "SmallFormat", "LargeFormat", "LargeCapacity", "Cassette", "Last"};

}  // namespace tabulon::reports::template_values
