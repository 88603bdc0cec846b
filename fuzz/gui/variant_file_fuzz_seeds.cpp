// Writes seed inputs of the variant reader's fuzzer into the folder given:
// packed variants the program's own writer made of a report with every
// band and element class (plain, with Cyrillic text and line breaks, with
// the editor disabled), and one as unpacked INI text.
#include <QApplication>
#include <QBuffer>
#include <QFile>

#include <cstdio>

#include "platform/rtl/ansi_text.h"
#include "platform/rtl/mem_ini_file.h"
#include "platform/rtl/string_list.h"
#include "reports/editor/variant_file.h"
#include "services/core/zlib_packing.h"
#include "tests/reports/editor/variant_fixture.h"

namespace {

using namespace tabulon;

void WriteSeed(const QString& folder, const QString& name, const QByteArray& bytes) {
  QFile file(folder + u'/' + name);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QByteArray Packed(const vcl::TMemIniFile& ini) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  services::CompressIniToStream(ini, buffer, services::PackLevel::kDefault);
  return buffer.data();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);

  testing::VariantHost host;
  vcl::TMemIniFile plain;
  reports::WriteVariantIni(*host.editor, plain);
  WriteSeed(folder, QStringLiteral("plain.qrsa"), Packed(plain));

  host.label->SetCaption(QStringLiteral("Итого:\r\nвсего"));
  host.barcode->SetValue(QStringLiteral("'4600000000003'"));
  host.shape->SetShape(report::TQRShapeType::qrsRoundRect);
  host.shape->SetRoundFactor(0.5);
  host.detail->SetBandType(report::TQRBandType::rbGroupFooter);
  host.report->SetZoom(250);
  host.report->Page().SetPaperSize(report::TQRPaperSize::Custom);
  host.report->Page().SetLength(123.45);
  vcl::TMemIniFile changed;
  reports::WriteVariantIni(*host.editor, changed);
  WriteSeed(folder, QStringLiteral("changed.qrsa"), Packed(changed));
  vcl::TStringList lines;
  changed.GetStrings(lines);
  WriteSeed(folder, QStringLiteral("changed.ini"), vcl::ToAnsi(lines.Text()));

  host.editor->SetEnabled(false);
  vcl::TMemIniFile disabled;
  reports::WriteVariantIni(*host.editor, disabled);
  WriteSeed(folder, QStringLiteral("disabled.qrsa"), Packed(disabled));
  return 0;
}
