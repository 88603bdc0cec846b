// Writes seed inputs of the form-text fuzzer into the folder given: report
// templates with every band and element class, datasets, the editor, a
// picture, collections, sets, lists and strings of codes and quotes.
#include <QFile>
#include <QString>

#include <cstdio>

namespace {

// Writes one seed under the folder. A file that cannot be opened is skipped without a message, and
// the QFile closes itself when it goes out of scope.
void WriteSeed(const QString& folder, const QString& name, const QByteArray& bytes) {
  QFile file(folder + u'/' + name);
  // WriteOnly replaces an earlier file of that name, and without the Text flag each newline is
  // written as it stands.
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// The literals join into one text, and each ends in its own newline because the form is read by
// lines. Several references name objects that come later: the report's DataSet is Data, declared
// near the end, and Group's FooterBand is Foot, so names can be resolved only after the objects
// are read. ReportTitle mixes quoted UTF-8 text with character codes, where #13#10 puts a line
// break inside the value, and in 'it''s' the doubled quote stands for one. Renaming an object here
// means changing every property that names it.
constexpr char kReport[] =
    "object QuickRep1: TQuickRep\n"
    "  DataSet = Data\n"
    "  Font.Charset = RUSSIAN_CHARSET\n"
    "  Font.Height = -13\n"
    "  Font.Name = 'Arial'\n"
    "  Font.Style = [fsBold]\n"
    "  Options = [FirstPageHeader, LastPageFooter]\n"
    "  Page.Orientation = poLandscape\n"
    "  Page.PaperSize = A4\n"
    "  Page.TopMargin = 10.5\n"
    "  Page.Columns = 2\n"
    "  PrinterSettings.Copies = 1\n"
    "  PrinterSettings.OutputBin = Auto\n"
    "  ReportTitle = 'Отчёт '#8470' 1'#13#10'line'\n"
    "  Units = MM\n"
    "  Zoom = 80\n"
    "  object Title: TQRBand\n"
    "    Height = 40\n"
    "    Frame.DrawBottom = True\n"
    "    Frame.Style = psDash\n"
    "    BandType = rbTitle\n"
    "    HasChild = True\n"
    "    object L1: TQRLabel\n"
    "      Left = 8\n"
    "      Top = 4\n"
    "      Width = 200\n"
    "      Height = 17\n"
    "      Caption = 'it''s'\n"
    "      Alignment = taCenter\n"
    "      Color = clWhite\n"
    "    end\n"
    "    object Img: TQRImage\n"
    "      Size.Left = 100.0\n"
    "      Size.Width = 5.0E1\n"
    "      Picture.Data = {\n"
    "        07544269746D61700000000000}\n"
    "      Stretch = True\n"
    "    end\n"
    "  end\n"
    "  object Child: TQRChildBand\n"
    "    ParentBand = Title\n"
    "    Size.Height = 10\n"
    "    object Memo: TQRMemo\n"
    "      Lines.Strings = (\n"
    "        'one'\n"
    "        'two')\n"
    "    end\n"
    "    object Rich: TQRRichText\n"
    "      Lines.Strings = ('{\\rtf1 x}')\n"
    "    end\n"
    "  end\n"
    "  object Group: TQRGroup\n"
    "    Expression = 'Data.GRP'\n"
    "    FooterBand = Foot\n"
    "    Master = QuickRep1\n"
    "    object E: TQRExpr\n"
    "      Expression = 'SUM(Data.QTY)'\n"
    "      Mask = '#,##0.00'\n"
    "      ResetAfterPrint = True\n"
    "    end\n"
    "  end\n"
    "  object Detail: TQRBand\n"
    "    BandType = rbDetail\n"
    "    object T: TQRDBText\n"
    "      DataSet = Data\n"
    "      DataField = 'NAME'\n"
    "    end\n"
    "    object S: TQRShape\n"
    "      Shape = qrsRoundRect\n"
    "      Pen.Mode = pmXor\n"
    "      Brush.Color = $00FF00\n"
    "    end\n"
    "    object D: TQRSysData\n"
    "      Data = qrsPageNumber\n"
    "      Text = 'P'\n"
    "    end\n"
    "    object DI: TQRDBImage\n"
    "      DataSet = Data\n"
    "      DataField = 'PIC'\n"
    "    end\n"
    "  end\n"
    "  object Sub: TQRSubDetail\n"
    "    DataSet = Table1\n"
    "    Master = QuickRep1\n"
    "    HeaderBand = Foot\n"
    "    PrintIfEmpty = True\n"
    "  end\n"
    "  object Foot: TQRBand\n"
    "    BandType = rbGroupFooter\n"
    "  end\n"
    "  object Data: TClientDataSet\n"
    "    Active = True\n"
    "    Params = <>\n"
    "  end\n"
    "  object Table1: TTable\n"
    "    TableName = 'x.db'\n"
    "    TableType = ttParadox\n"
    "  end\n"
    "  object Query1: TQuery\n"
    "    SQL.Strings = (\n"
    "      'select 1')\n"
    "  end\n"
    "  object Editor: TRepoEdit\n"
    "    RepetitionCount = 2\n"
    "  end\n"
    "end\n";

// Covers syntax the report seed does not use: a leading UTF-8 byte order mark, collection items
// with and without an index, a negative exponent, a string continued with +, a caption made only
// of character codes, and an inherited object with a position. The root is a plain form with the
// report nested inside it, so the fuzzer's search for the report starts from a root that is not
// itself one.
constexpr char kForm[] =
    "\xEF\xBB\xBF"
    "object Form1: TForm\n"
    "  Left = -12\n"
    "  Caption = 'Form'\n"
    "  Columns = <\n"
    "    item\n"
    "      Width = 10\n"
    "    end\n"
    "    item [1]\n"
    "    end>\n"
    "  Ratio = -2.5E-3\n"
    "  Mask = $7FFF\n"
    "  Long = 'part one ' +\n"
    "    'part two'\n"
    "  object QuickRep1: TQuickRep\n"
    "    object Band: TQRBand\n"
    "      object L: TQRLabel\n"
    "        Caption = #1055#1088#1080#1074#1077#1090\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "  inherited Editor: TRepoEdit [0]\n"
    "  end\n"
    "end\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  // The argument arrives in the system's local encoding, so it is converted from that to keep
  // folder names with non-ASCII letters intact.
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // QByteArray takes the text up to its terminating zero, so the constants can be neither cut
  // short nor padded as long as they hold no zero byte themselves.
  WriteSeed(folder, QStringLiteral("report.dfm"), QByteArray(kReport));
  WriteSeed(folder, QStringLiteral("form.dfm"), QByteArray(kForm));
  return 0;
}
