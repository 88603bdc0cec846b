// Windows text-format flags mapped onto QPainter's text drawing.
#include "platform/vcl/canvas_text.h"

#include <QFontMetrics>
#include <QPainter>

namespace tabulon::vcl {
namespace {

QString PrepareText(const QString& text, TextFormat format) {
  // Measuring and drawing both prepare their text here, so the extent found belongs to the string
  // that is drawn.
  if ((format & DT_SINGLELINE) == 0) return text;
  // One line: line breaks do not break, as with the platform; CR LF counts
  // as one break character.
  QString out = text;
  // The pair goes first: "a\r\nb" becomes "a b", where replacing the single characters first would
  // leave two spaces.
  out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  out.replace(u'\r', u' ');
  out.replace(u'\n', u' ');
  return out;
}

QRect Measure(const QFontMetrics& fm, const QRect& rect, const QString& text, TextFormat format) {
  const int flags = TextFormatToQtFlags(format) & ~(Qt::AlignVertical_Mask);
  // Without word breaking the width is 1,048,576 pixels, in effect no limit, so the text takes its
  // natural width.
  const int width = (format & DT_WORDBREAK) != 0 ? std::max(rect.width(), 1) : 1 << 20;
  QRect bound =
      fm.boundingRect(QRect(0, 0, width, 1 << 20), flags | Qt::AlignTop | Qt::AlignLeft, PrepareText(text, format));
  // Empty text has no height, whatever the font's line height; DrawCanvasText returns 0 for it as
  // well.
  if (text.isEmpty()) bound.setHeight(0);
  QRect out = rect;
  if ((format & DT_WORDBREAK) != 0) {
    // A rectangle 50 wide stays 50 unless a word needs more: one of 80 widens it to 80.
    out.setWidth(std::max(rect.width(), bound.width()));
  } else {
    out.setWidth(bound.width());
  }
  out.setHeight(bound.height());
  return out;
}

}  // namespace

int TextFormatToQtFlags(TextFormat format) {
  int flags = 0;
  // DT_CENTER wins when DT_RIGHT is given too.
  if (format & DT_CENTER) flags |= Qt::AlignHCenter;
  else if (format & DT_RIGHT) flags |= Qt::AlignRight;
  else flags |= Qt::AlignLeft;
  if (format & DT_SINGLELINE) {
    flags |= Qt::TextSingleLine;
    if (format & DT_VCENTER) flags |= Qt::AlignVCenter;
    else if (format & DT_BOTTOM) flags |= Qt::AlignBottom;
    else flags |= Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
  }
  if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  // The sense is reversed: the flag's absence turns the "&" marks on.
  if ((format & DT_NOPREFIX) == 0) flags |= Qt::TextShowMnemonic;
  if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
  if (format & DT_RTLREADING) flags |= Qt::TextForceRightToLeft;
  return flags;
}

int DrawCanvasText(QPainter& painter, QRect& rect, const QString& text, TextFormat format) {
  // Built for the painter's device, so measuring uses the resolution that drawing uses.
  const QFontMetrics fm(painter.font(), painter.device());
  if (format & DT_CALCRECT) {
    rect = Measure(fm, rect, text, format);
    return rect.height();
  }
  QRect drawn;
  painter.drawText(rect, TextFormatToQtFlags(format), PrepareText(text, format), &drawn);
  return text.isEmpty() ? 0 : drawn.height();
}

int CalcCanvasText(const QFont& font, QRect& rect, const QString& text, TextFormat format) {
  rect = Measure(QFontMetrics(font), rect, text, format);
  return rect.height();
}

}  // namespace tabulon::vcl
