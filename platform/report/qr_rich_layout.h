// Laying rich text out onto a page: the paragraphs of a QTextDocument broken
// into lines at a width, each line's pieces emitted as text runs with their
// own font, colour and background, placed by the paragraph's alignment and
// set on a common baseline. Measuring is the page's own (qr_page.h), so the
// runs print where the layout put them. GUI thread (fonts).
#pragma once

#include <QRectF>

#include "platform/report/qr_page.h"
#include "platform/report/qr_types.h"
#include "platform/vcl/font.h"

class QTextDocument;

namespace tabulon::report {

// What the document leaves unset: the font and colour of unformatted text,
// the alignment of paragraphs without their own (plain text has none).
struct TRichTextDefaults {
  vcl::TFont Font;
  TAlignment Alignment = TAlignment::taLeftJustify;
};

// Appends the text runs of `document` laid out in `rect` (page units) to
// `page`; lines below the rectangle's bottom are left out.
void AddRichTextRuns(TQRPage& page, const QRectF& rect, const QTextDocument& document,
                     const TRichTextDefaults& defaults);

// The height in page units the document's lines take at `width`.
[[nodiscard]] double RichTextHeight(const QTextDocument& document, double width, const TRichTextDefaults& defaults);

}  // namespace tabulon::report
