// EmfCanvas over libEMF (see emf_canvas.h). Only the standard library and
// libEMF are included here.
#include "platform/reportfilters/emf_canvas.h"

#define NOMINMAX
#include <libEMF/emf.h>

#include <cmath>

namespace tabulon::reportfilters::internal {
namespace {

// Draws one metafile page through libEMF's GDI-style calls on a device context held in State. The
// constructor opens the context on the caller's file and works out the device units per
// millimetre. Each drawing call then makes the pen, brush or font it needs, selects it, draws, and
// puts the old object back before deleting its own. Close ends the metafile and zeroes the
// context; the destructor calls it if that has not happened. A failed start leaves the context
// zero, so check Ok before drawing.
int PenStyle(EmfPenStyle style) {
  switch (style) {
    case EmfPenStyle::Dash: return PS_DASH;
    case EmfPenStyle::Dot: return PS_DOT;
    case EmfPenStyle::DashDot: return PS_DASHDOT;
    case EmfPenStyle::DashDotDot: return PS_DASHDOTDOT;
    case EmfPenStyle::Clear: return PS_NULL;
    case EmfPenStyle::InsideFrame: return PS_INSIDEFRAME;
    case EmfPenStyle::Solid: break;
  }
  return PS_SOLID;
}

}  // namespace

struct EmfCanvas::State {
  HDC dc = 0;

  // Selects a pen and a brush for one drawing call and frees them after.
  template <typename Draw>
  void WithPenAndBrush(const EmfPen& pen, const EmfBrush& brush, Draw draw) {
    const bool has_pen = pen.style != EmfPenStyle::Clear;
    HGDIOBJ made_pen = has_pen ? CreatePen(PenStyle(pen.style), pen.width, pen.colour) : 0;
    HGDIOBJ made_brush = brush.clear ? 0 : CreateSolidBrush(brush.colour);
    // Stock objects stand in for a clear pen or brush; they belong to the library, so made_pen and
    // made_brush stay 0 and nothing is deleted for them.
    HGDIOBJ old_pen = SelectObject(dc, has_pen ? made_pen : GetStockObject(NULL_PEN));
    HGDIOBJ old_brush = SelectObject(dc, brush.clear ? GetStockObject(NULL_BRUSH) : made_brush);
    draw();
    // The old objects go back first because a GDI object must not be deleted while it is selected.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    if (made_pen != 0) DeleteObject(made_pen);
    if (made_brush != 0) DeleteObject(made_brush);
  }
};

EmfCanvas::EmfCanvas(FILE* file, double width_mm, double height_mm, const std::u16string& description)
    : state_(std::make_unique<State>()) {
  // The frame is in hundredths of a millimetre: 210 mm becomes 21000.
  const RECT frame{0, 0, static_cast<LONG>(std::lround(width_mm * 100)),
                   static_cast<LONG>(std::lround(height_mm * 100))};
  std::u16string text = description;
  // GDI expects the description to end with two null characters.
  text.push_back(0);
  text.push_back(0);
  state_->dc = CreateEnhMetaFileWithFILEW(0, file, &frame, reinterpret_cast<LPCWSTR>(text.c_str()));
  if (state_->dc == 0) return;
  const int res = GetDeviceCaps(state_->dc, HORZRES);
  const int size = GetDeviceCaps(state_->dc, HORZSIZE);
  // Pixels across divided by millimetres across: 1024 over 320 gives 3.2. If either is not
  // positive, the scale falls back to 1.
  units_per_mm_ = res > 0 && size > 0 ? static_cast<double>(res) / size : 1.0;
  SetBkMode(state_->dc, TRANSPARENT);
  SetTextAlign(state_->dc, TA_LEFT | TA_TOP);
}

EmfCanvas::~EmfCanvas() {
  if (state_->dc != 0) Close();
}

bool EmfCanvas::Ok() const { return state_->dc != 0; }

void EmfCanvas::Text(int x, int y, const std::u16string& text, const EmfFont& font, uint32_t colour) {
  LOGFONTW logical{};
  // A negative height asks GDI for the character height; a positive one would mean the cell
  // height, which includes internal leading.
  logical.lfHeight = -font.height;
  logical.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  logical.lfItalic = font.italic ? 1 : 0;
  logical.lfUnderline = font.underline ? 1 : 0;
  logical.lfStrikeOut = font.strike_out ? 1 : 0;
  logical.lfCharSet = DEFAULT_CHARSET;
  logical.lfQuality = ANTIALIASED_QUALITY;
  // A longer face name is cut to LF_FACESIZE - 1 units; the zeroed structure supplies the
  // terminator.
  for (size_t i = 0; i < font.face.size() && i + 1 < LF_FACESIZE; ++i) logical.lfFaceName[i] = font.face[i];
  HGDIOBJ made = CreateFontIndirectW(&logical);
  HGDIOBJ old = SelectObject(state_->dc, made);
  SetTextColor(state_->dc, colour);
  ExtTextOutW(state_->dc, x, y, 0, nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<UINT>(text.size()),
              nullptr);
  SelectObject(state_->dc, old);
  DeleteObject(made);
}

void EmfCanvas::Line(EmfPoint from, EmfPoint to, const EmfPen& pen) {
  state_->WithPenAndBrush(pen, EmfBrush{true, 0}, [&] {
    MoveToEx(state_->dc, from.x, from.y, nullptr);
    LineTo(state_->dc, to.x, to.y);
  });
}

void EmfCanvas::Rectangle(int left, int top, int right, int bottom, const EmfPen& pen, const EmfBrush& brush) {
  // The leading :: picks the GDI function; without it the name would find this method.
  state_->WithPenAndBrush(pen, brush, [&] { ::Rectangle(state_->dc, left, top, right, bottom); });
}

void EmfCanvas::Ellipse(int left, int top, int right, int bottom, const EmfPen& pen, const EmfBrush& brush) {
  state_->WithPenAndBrush(pen, brush, [&] { ::Ellipse(state_->dc, left, top, right, bottom); });
}

void EmfCanvas::Polygon(const std::vector<EmfPoint>& points, const EmfPen& pen, const EmfBrush& brush) {
  std::vector<POINT> converted;
  converted.reserve(points.size());
  for (const EmfPoint& p : points) converted.push_back(POINT{p.x, p.y});
  state_->WithPenAndBrush(pen, brush,
                          [&] { ::Polygon(state_->dc, converted.data(), static_cast<INT>(converted.size())); });
}

void EmfCanvas::Close() {
  if (state_->dc == 0) return;
  // Deleting the returned handle frees the library's object only; the file stays open for the
  // caller to close.
  DeleteEnhMetaFile(CloseEnhMetaFileWithFILE(state_->dc));
  state_->dc = 0;
}

}  // namespace tabulon::reportfilters::internal
