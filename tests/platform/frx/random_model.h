// Seeded random report models of the second engine: every field of pages,
// bands, objects, variables and datasets filled from a generator, texts
// drawn from an alphabet with quotes, markup characters, line breaks and
// Cyrillic letters. Shared by the format tests, the fuzz seeds and the
// benchmark. Header-only; any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <cmath>
#include <random>

#include "platform/frx/frx_model.h"

namespace tabulon::testing {

// Draws everything from one engine in code order, so within one build a seed gives the same model
// each time. Adding, removing or moving a draw changes all that follows it, and a seed noted from
// an earlier failure then stands for another model. Standard libraries may also turn the same
// engine output into different numbers.
class RandomFrxModel {
 public:
  explicit RandomFrxModel(uint32_t seed) : rng_(seed) {}

  [[nodiscard]] frx::TfrxReportModel Make(int max_pages = 3, int max_bands = 6, int max_objects = 6) {
    frx::TfrxReportModel model;
    model.ScriptLanguage = Text(12);
    model.Title = Text(20);
    model.Compressed = Flag();
    // The count is drawn once, in the loop's start, and then run down to zero. A draw in the
    // loop's condition would be repeated on each pass.
    for (int i = Int(0, 4); i > 0; --i) model.Variables.push_back({Text(8), Text(16)});
    for (int i = Int(0, 3); i > 0; --i) model.DataSets.push_back(Text(8));
    for (int p = Int(0, max_pages); p > 0; --p) {
      frx::TfrxPage page;
      page.Name = Text(8);
      page.PaperSize = Int(0, 300);
      page.PaperWidth = Quarter(0, 2000);
      page.PaperHeight = Quarter(0, 2000);
      page.Landscape = Flag();
      // Margins are not negative but need not be round: Real() gives -1000 to 1000, so the result
      // lies between 0 and 100.
      page.LeftMargin = std::abs(Real()) / 10;
      page.TopMargin = std::abs(Real()) / 10;
      page.RightMargin = std::abs(Real()) / 10;
      page.BottomMargin = std::abs(Real()) / 10;
      // Starts at 1 because the reader refuses a page with 0 columns.
      page.Columns = Int(1, 4);
      for (int b = Int(0, max_bands); b > 0; --b) page.Bands.push_back(Band(max_objects));
      model.Pages.push_back(page);
    }
    return model;
  }

  [[nodiscard]] frx::TfrxBand Band(int max_objects) {
    frx::TfrxBand band;
    // Covers the values 0 to 14 of the enumeration. A band kind added past 14 is not drawn until
    // this bound is raised; the casts for objects below work the same way.
    band.Kind = static_cast<frx::TfrxBandKind>(Int(0, 14));
    band.Name = Text(10);
    band.Top = Quarter(-100, 1000);
    // Top may be negative but Height may not: the reader refuses a negative height.
    band.Height = Quarter(0, 500);
    band.DataSet = Text(6);
    band.Condition = Text(12);
    band.StartNewPage = Flag();
    for (int o = Int(0, max_objects); o > 0; --o) band.Objects.push_back(Object());
    return band;
  }

  [[nodiscard]] frx::TfrxObject Object() {
    frx::TfrxObject object;
    object.Kind = static_cast<frx::TfrxObjectKind>(Int(0, 4));
    object.Name = Text(10);
    object.Bounds = QRectF(Real(), Real(), Quarter(0, 700), Quarter(0, 300));
    object.Text = Text(40);
    object.DataSet = Text(6);
    object.DataField = Text(6);
    object.DisplayFormat = Text(6);
    object.Font.Name = Text(10);
    object.Font.Size = Quarter(1, 72);
    object.Font.Bold = Flag();
    object.Font.Italic = Flag();
    object.Font.Underline = Flag();
    object.Font.StrikeOut = Flag();
    object.Font.Color = Color();
    object.HAlign = static_cast<frx::TfrxHAlign>(Int(0, 3));
    object.VAlign = static_cast<frx::TfrxVAlign>(Int(0, 2));
    object.WordWrap = Flag();
    object.AutoStretch = Flag();
    // Half of the objects get the "no colour" value, which a plain draw from 2^32 colours would
    // almost never hit.
    object.FillColor = Flag() ? frx::kNoColor : Color();
    object.Frame = {Flag(), Flag(), Flag(), Flag(), Color(), Quarter(0, 10)};
    object.Shape = static_cast<frx::TfrxShapeKind>(Int(0, 2));
    object.LineColor = Color();
    object.LineWidth = Quarter(0, 10);
    // About one object in four carries a picture of 1 to 64 random bytes. They need not form an
    // image, since the format has to bring back the bytes as they are.
    if (Int(0, 3) == 0) {
      for (int i = Int(1, 64); i > 0; --i) object.Picture.append(static_cast<char>(Int(0, 255)));
    }
    object.BarcodeType = Text(8);
    return object;
  }

  // Both ends are included, and low must not exceed high.
  [[nodiscard]] int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  [[nodiscard]] bool Flag() { return Int(0, 1) == 1; }
  [[nodiscard]] uint32_t Color() { return std::uniform_int_distribution<uint32_t>()(rng_); }
  // Any finite double of a wide range (not only round ones), so the
  // shortest round-trip text is exercised.
  [[nodiscard]] double Real() { return std::uniform_real_distribution<double>(-1000, 1000)(rng_); }
  // Multiples of 0.25, which a double holds exactly. Quarter(1, 72) draws 4 to 288, and a draw of
  // 7 gives 1.75; the divisor has to be 4.0, as an integer division would drop the fraction.
  [[nodiscard]] double Quarter(int low, int high) { return Int(low * 4, high * 4) / 4.0; }

  [[nodiscard]] QString Text(int max_length) {
    // Each character here fits in one UTF-16 unit, so picking single units never splits a
    // surrogate pair, and each text is one that XML can hold.
    static const QString kAlphabet = QStringLiteral("abcXYZ019 _.,;:'\"<>&[]{}=+-/\\\t\n\r%$#@!") +
                                     QStringLiteral("ЖжЯяЁё€") + QString(QChar(0x00A0));
    QString text;
    for (int i = Int(0, max_length); i > 0; --i) text += kAlphabet.at(Int(0, static_cast<int>(kAlphabet.size()) - 1));
    return text;
  }

 private:
  std::mt19937 rng_;
};

}  // namespace tabulon::testing
