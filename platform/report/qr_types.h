// The report engine's enumerations and small value types: band types,
// system data, shapes, units, paper sizes and bins in the engine's order,
// pens, brushes and frames in the framework's ordinals. Plain values.
#pragma once

#include <QSizeF>
#include <QString>

#include <cstdint>

#include "platform/vcl/colors.h"

namespace tabulon::report {

using vcl::TColor;

// Band types; the ordinals are stored in variant files.
enum class TQRBandType : uint8_t {
  rbTitle = 0,
  rbPageHeader = 1,
  rbDetail = 2,
  rbPageFooter = 3,
  rbSummary = 4,
  rbGroupHeader = 5,
  rbGroupFooter = 6,
  rbSubDetail = 7,
  rbColumnHeader = 8,
  rbOverlay = 9,
  rbWild = 10,
  rbChild = 11,
};
inline constexpr int kBandTypeCount = 12;

enum class TQRSysDataType : uint8_t {
  qrsTime = 0,
  qrsDate = 1,
  qrsDateTime = 2,
  qrsPageNumber = 3,
  qrsReportTitle = 4,
  qrsDetailCount = 5,
  qrsDetailNo = 6,
};

enum class TQRShapeType : uint8_t {
  qrsRectangle = 0,
  qrsCircle = 1,
  qrsVertLine = 2,
  qrsHorLine = 3,
  qrsTopAndBottom = 4,
  qrsRightAndLeft = 5,
  qrsRoundRect = 6,
  qrsLeftDiagonal = 7,
  qrsRightDiagonal = 8,
};

enum class TQRUnit : uint8_t { MM = 0, Inches = 1, Pixels = 2, Characters = 3, Native = 4 };

enum class TPrinterOrientation : uint8_t { poPortrait = 0, poLandscape = 1 };

enum class TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// Paper sizes in the engine's order (the report properties form lists them
// so). Custom takes the page's own length and width.
enum class TQRPaperSize : uint8_t {
  Default = 0,
  Letter,
  LetterSmall,
  Tabloid,
  Ledger,
  Legal,
  Statement,
  Executive,
  A3,
  A4,
  A4Small,
  A5,
  B4,
  B5,
  Folio,
  Quarto,
  qr10X14,
  qr11X17,
  Note,
  Env9,
  Env10,
  Env11,
  Env12,
  Env14,
  CSheet,
  DSheet,
  ESheet,
  Custom,
};
inline constexpr int kPaperSizeCount = 28;

// Portrait width and length of a paper size in millimetres; Default is A4,
// Custom has none (0 x 0).
[[nodiscard]] QSizeF PaperSizeMM(TQRPaperSize size);
// The paper's name as the engine lists it ("A4", "Letter", ...).
[[nodiscard]] QString PaperSizeName(TQRPaperSize size);

// Paper bins in the engine's order.
enum class TQRBin : uint8_t {
  First = 0,
  Upper,
  Lower,
  Middle,
  Manual,
  Envelope,
  EnvManual,
  Auto,
  Tractor,
  SmallFormat,
  LargeFormat,
  LargeCapacity,
  Cassette,
  Last,
};

enum class TPenStyle : uint8_t { psSolid = 0, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TBrushStyle : uint8_t {
  bsSolid = 0,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross,
};
// Pen modes in the framework's order (Black ... NotXor).
enum class TPenMode : uint8_t {
  pmBlack = 0,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor,
};

struct TQRPen {
  TColor Color = vcl::clBlack;
  TPenStyle Style = TPenStyle::psSolid;
  TPenMode Mode = TPenMode::pmCopy;
  int Width = 1;
  bool operator==(const TQRPen&) const = default;
};

struct TQRBrush {
  TColor Color = vcl::clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
  bool operator==(const TQRBrush&) const = default;
};

// The frame drawn around a band, the report or a printable.
struct TQRFrame {
  TColor Color = vcl::clBlack;
  bool DrawTop = false;
  bool DrawBottom = false;
  bool DrawLeft = false;
  bool DrawRight = false;
  int Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
  [[nodiscard]] bool AnyFrame() const { return DrawTop || DrawBottom || DrawLeft || DrawRight; }
  bool operator==(const TQRFrame&) const = default;
};

// Design resolution: element bounds are pixels at 96 per inch at zoom 100.
inline constexpr double kDesignDpi = 96.0;
inline constexpr double kMMPerInch = 25.4;
[[nodiscard]] inline double MMToPixels(double mm) { return mm * kDesignDpi / kMMPerInch; }
[[nodiscard]] inline double PixelsToMM(double px) { return px * kMMPerInch / kDesignDpi; }

// Zoom bounds in percent.
inline constexpr int kMinZoom = 10;
inline constexpr int kMaxZoom = 500;

}  // namespace tabulon::report
