// Fuzzes the rich-text reader and its layout: any bytes (RTF or plain text)
// are read into a document and laid out onto a page. Hostile sizes, deep
// nesting, huge \uN and \ucN and bad hex must never crash; the document
// never holds more characters than the input has bytes, and runs stay in
// the rectangle they were laid out in (a line may reach half a unit below).
#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/report/qr_page.h"
#include "platform/report/qr_rich_layout.h"
#include "platform/report/qr_rtf_reader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tabulon::report;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QTextDocument document;
  ReadRichText(bytes, document);
  // One character at most per input byte, and the closing paragraph mark.
  if (static_cast<size_t>(document.characterCount()) > size + 2) std::abort();
  TRichTextDefaults base;
  base.Font.font.setPointSize(10);
  TQRPage page(QSizeF(600, 800));
  AddRichTextRuns(page, QRectF(10, 10, 300, 700), document, base);
  for (const TQRPageItem& item : page.Items()) {
    const auto* run = std::get_if<TQRTextRun>(&item);
    if (run == nullptr || run->Rect.top() < 10 - 1e-6 || run->Rect.bottom() > 710.5 + 1e-6) std::abort();
    if (run->Font.pointSizeF() > kRtfMaxPointSize) std::abort();
  }
  (void)RichTextHeight(document, 300, base);
  return 0;
}
