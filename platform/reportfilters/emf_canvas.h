// A page of an enhanced metafile drawn through libEMF, with a plain
// interface so libEMF's Windows-like names and macros stay inside
// emf_canvas.cpp (they clash with the platform's own). Coordinates are the
// metafile's device units; colours are 0x00BBGGRR. One thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tabulon::reportfilters::internal {

struct EmfFont {
  std::u16string face;
  int height = 0;  // character height in device units
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
};

enum class EmfPenStyle : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };

struct EmfPen {
  EmfPenStyle style = EmfPenStyle::Solid;
  int width = 1;
  uint32_t colour = 0;
};

struct EmfBrush {
  bool clear = false;
  uint32_t colour = 0xFFFFFF;
};

struct EmfPoint {
  int x = 0;
  int y = 0;
};

class EmfCanvas {
 public:
  // Starts a metafile into `file` (kept open; the caller closes it after
  // Close) with a frame of `width_mm` by `height_mm`.
  EmfCanvas(FILE* file, double width_mm, double height_mm, const std::u16string& description);
  ~EmfCanvas();
  EmfCanvas(const EmfCanvas&) = delete;
  EmfCanvas& operator=(const EmfCanvas&) = delete;

  [[nodiscard]] bool Ok() const;
  // Device units a millimetre.
  [[nodiscard]] double UnitsPerMM() const { return units_per_mm_; }

  void Text(int x, int y, const std::u16string& text, const EmfFont& font, uint32_t colour);
  void Line(EmfPoint from, EmfPoint to, const EmfPen& pen);
  void Rectangle(int left, int top, int right, int bottom, const EmfPen& pen, const EmfBrush& brush);
  void Ellipse(int left, int top, int right, int bottom, const EmfPen& pen, const EmfBrush& brush);
  void Polygon(const std::vector<EmfPoint>& points, const EmfPen& pen, const EmfBrush& brush);
  // Writes the end of the metafile.
  void Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
  double units_per_mm_ = 1;
};

}  // namespace tabulon::reportfilters::internal
