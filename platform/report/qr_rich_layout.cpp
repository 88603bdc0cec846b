// Rich text layout: each paragraph's fragments cut into words, blanks, tabs
// and line breaks, filled into lines greedily (a word wider than the line
// gets a line of its own), then placed by alignment (justified lines spread
// their blanks). Pieces of one format next to each other print as one run.
#include "platform/report/qr_rich_layout.h"

#include <QFontMetricsF>
#include <QMultiHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tabulon::report {
namespace {

constexpr double kTabStop = 48.0;  // half an inch
// Drawing clips a run wider than its rectangle; widths get this slack.
constexpr double kWidthSlack = 1.0;

enum class TPieceKind : uint8_t { Word, Blank, Tab, Break };

struct TPieceFormat {
  QFont font;
  QColor color;
  QColor background;  // invalid: none
  double ascent = 0;
  double height = 0;
  bool operator==(const TPieceFormat& o) const {
    return font == o.font && color == o.color && background == o.background;
  }
};

struct TPiece {
  TPieceKind kind = TPieceKind::Word;
  QString text;
  int format = 0;
  double x = 0;
  double width = 0;
};

struct TLine {
  std::vector<TPiece> pieces;
  double width = 0;  // up to the end of the last word
  double ascent = 0;
  double height = 0;
  bool last_of_paragraph = false;
};

// Ascent and line height in page units as page drawing measures them (a
// pixel size ten times the page size, no hinting).
void Measure(TPieceFormat& f) {
  double px = f.font.pointSizeF() > 0 ? f.font.pointSizeF() * kDesignDpi / 72.0
                                      : (f.font.pixelSize() > 0 ? f.font.pixelSize() : 8.0 * kDesignDpi / 72.0);
  px = std::min(px, 2000.0);
  QFont device = f.font;
  device.setPixelSize(std::max(1, static_cast<int>(std::lround(px * 10))));
  device.setHintingPreference(QFont::PreferNoHinting);
  device.setKerning(false);
  const QFontMetricsF metrics(device);
  // A font engine may answer nonsense at extreme sizes (a negative line
  // spacing): no piece reaches above its baseline's line or makes a line
  // of negative height, so the lines below never climb back up.
  const double ascent = metrics.ascent() / 10;
  const double height = metrics.lineSpacing() / 10;
  f.ascent = std::isfinite(ascent) ? std::max(0.0, ascent) : 0.0;
  f.height = std::isfinite(height) ? std::max(f.ascent, height) : f.ascent;
}

Qt::Alignment QtAlignment(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify: return Qt::AlignRight;
    case TAlignment::taCenter: return Qt::AlignHCenter;
    case TAlignment::taLeftJustify: break;
  }
  return Qt::AlignLeft;
}

class TRichLayout {
 public:
  TRichLayout(const QTextDocument& document, double width, const TRichTextDefaults& defaults)
      : width_(std::max(0.0, width)), base_(defaults.Font), alignment_(QtAlignment(defaults.Alignment)) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) LayBlock(block);
  }

  [[nodiscard]] double Height() const {
    double h = 0;
    for (const TLine& line : lines_) h += line.height;
    return h;
  }

  void Emit(TQRPage& page, const QRectF& rect) const {
    double top = rect.top();
    for (const TLine& line : lines_) {
      if (top + line.height > rect.bottom() + 0.5) break;
      EmitLine(page, line, rect.left(), top);
      top += line.height;
    }
  }

 private:
  int FormatOf(const QTextCharFormat& cf) {
    TPieceFormat f;
    f.font = cf.font().resolve(base_.font);
    f.color = cf.hasProperty(QTextFormat::ForegroundBrush) ? cf.foreground().color() : vcl::ColorToQColor(base_.color);
    if (cf.hasProperty(QTextFormat::BackgroundBrush)) f.background = cf.background().color();
    // Formats are found by hash: a document may change format at every
    // character.
    const size_t key = qHash(f.font) ^ (static_cast<size_t>(f.color.rgba()) * 31U) ^
                       (static_cast<size_t>(f.background.isValid() ? f.background.rgba() : 1U) * 131U);
    for (auto it = by_hash_.constFind(key); it != by_hash_.cend() && it.key() == key; ++it) {
      if (formats_[static_cast<size_t>(it.value())] == f) return it.value();
    }
    Measure(f);
    formats_.push_back(f);
    const int index = static_cast<int>(formats_.size() - 1);
    by_hash_.insert(key, index);
    return index;
  }

  void LayBlock(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    alignments_.push_back(format.hasProperty(QTextFormat::BlockAlignment) ? format.alignment() : alignment_);
    std::vector<TPiece> pieces;
    int last_format = FormatOf(block.charFormat());
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      last_format = FormatOf(fragment.charFormat());
      Cut(fragment.text(), last_format, pieces);
    }
    Fill(pieces, last_format, static_cast<int>(alignments_.size() - 1));
  }

  static void Cut(const QString& text, int format, std::vector<TPiece>& pieces) {
    qsizetype i = 0;
    while (i < text.size()) {
      const QChar c = text[i];
      if (c == u'\t') {
        pieces.push_back(TPiece{TPieceKind::Tab, QString(), format, 0, 0});
        ++i;
      } else if (c == QChar::LineSeparator || c == u'\n' || c == u'\r') {
        pieces.push_back(TPiece{TPieceKind::Break, QString(), format, 0, 0});
        ++i;
      } else {
        const bool blank = c == u' ';
        qsizetype j = i + 1;
        while (j < text.size()) {
          const QChar d = text[j];
          if (d == u'\t' || d == QChar::LineSeparator || d == u'\n' || d == u'\r' || (d == u' ') != blank) break;
          ++j;
        }
        pieces.push_back(TPiece{blank ? TPieceKind::Blank : TPieceKind::Word, text.mid(i, j - i), format, 0, 0});
        i = j;
      }
    }
  }

  void Fill(std::vector<TPiece>& pieces, int empty_format, int paragraph) {
    TLine line;
    double x = 0;
    bool has_word = false;
    double descent = 0;
    const auto finish = [&](bool last) {
      line.last_of_paragraph = last;
      if (line.pieces.empty()) {
        line.ascent = formats_[static_cast<size_t>(empty_format)].ascent;
        line.height = formats_[static_cast<size_t>(empty_format)].height;
      }
      lines_.push_back(std::move(line));
      line_paragraph_.push_back(paragraph);
      line = TLine{};
      x = 0;
      has_word = false;
      descent = 0;
    };
    for (TPiece& p : pieces) {
      const TPieceFormat& f = formats_[static_cast<size_t>(p.format)];
      if (p.kind == TPieceKind::Break) {
        finish(false);
        continue;
      }
      if (p.kind == TPieceKind::Tab) {
        x = (std::floor(x / kTabStop) + 1) * kTabStop;
        continue;
      }
      p.width = TextRunWidth(f.font, p.text);
      if (p.kind == TPieceKind::Word && has_word && x + p.width > width_ + 0.01) finish(false);
      p.x = x;
      x += p.width;
      if (p.kind == TPieceKind::Word) {
        has_word = true;
        line.width = x;
      }
      // The pieces share a baseline: the line is as high as the tallest
      // ascent over it plus the deepest part below it.
      descent = std::max(descent, f.height - f.ascent);
      line.ascent = std::max(line.ascent, f.ascent);
      line.height = line.ascent + descent;
      line.pieces.push_back(p);
    }
    finish(true);
  }

  void EmitLine(TQRPage& page, const TLine& line, double left, double top) const {
    const Qt::Alignment a =
        alignments_[static_cast<size_t>(line_paragraph_[static_cast<size_t>(&line - lines_.data())])];
    double dx = 0;
    double per_blank = 0;
    const double room = width_ - line.width;
    if (a & Qt::AlignRight) {
      dx = room;
    } else if (a & Qt::AlignHCenter) {
      dx = room / 2;
    } else if ((a & Qt::AlignJustify) && !line.last_of_paragraph && room > 0) {
      int blanks = 0;
      for (const TPiece& p : line.pieces) {
        if (p.kind == TPieceKind::Blank && p.x + p.width <= line.width) ++blanks;
      }
      if (blanks > 0) per_blank = room / blanks;
    }
    const bool stretch = per_blank > 0;
    size_t i = 0;
    double shift = 0;
    while (i < line.pieces.size()) {
      const TPiece& first = line.pieces[i];
      QString text = first.text;
      double end = first.x + first.width;
      size_t j = i + 1;
      // Pieces of one format that follow each other without a gap print
      // as one run; a stretched line prints word by word.
      while (!stretch && j < line.pieces.size() && line.pieces[j].format == first.format &&
             std::abs(line.pieces[j].x - end) < 1e-9) {
        text += line.pieces[j].text;
        end = line.pieces[j].x + line.pieces[j].width;
        ++j;
      }
      const double x = left + dx + shift + first.x;
      if (stretch && first.kind == TPieceKind::Blank) shift += per_blank;
      if (first.kind == TPieceKind::Word || !stretch)
        AddRun(page, formats_[static_cast<size_t>(first.format)], text, x, top + line.ascent, end - first.x);
      i = j;
    }
  }

  static void AddRun(TQRPage& page, const TPieceFormat& f, const QString& text, double x, double baseline,
                     double width) {
    if (text.trimmed().isEmpty() && !f.background.isValid()) return;
    TQRTextRun run;
    run.Rect = QRectF(x, baseline - f.ascent, width + kWidthSlack, f.height);
    run.Text = text;
    run.Font = f.font;
    run.FontColor = vcl::QColorToColor(f.color);
    run.Flags = TQRTextFlags{TAlignment::taLeftJustify, false};
    run.Transparent = !f.background.isValid();
    if (f.background.isValid()) run.Background = vcl::QColorToColor(f.background);
    page.Add(std::move(run));
  }

  double width_;
  vcl::TFont base_;
  Qt::Alignment alignment_;
  std::vector<TPieceFormat> formats_;
  QMultiHash<size_t, int> by_hash_;
  std::vector<Qt::Alignment> alignments_;
  std::vector<TLine> lines_;
  std::vector<int> line_paragraph_;
};

}  // namespace

void AddRichTextRuns(TQRPage& page, const QRectF& rect, const QTextDocument& document,
                     const TRichTextDefaults& defaults) {
  TRichLayout(document, rect.width(), defaults).Emit(page, rect);
}

double RichTextHeight(const QTextDocument& document, double width, const TRichTextDefaults& defaults) {
  return TRichLayout(document, width, defaults).Height();
}

}  // namespace tabulon::report
