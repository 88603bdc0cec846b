// Variant files written and read whole: the inflated text of a variant
// with every band and element class, the disabled editor's file byte for
// byte, a failed save keeping the old file, the store, deleting, and the
// editor's position-only read when disabled.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPointer>

#include <csignal>
#include <sys/resource.h>

#include "platform/rtl/ansi_text.h"
#include "platform/rtl/mem_ini_file.h"
#include "reports/editor/variant_file.h"
#include "reports/editor/variant_keys.h"
#include "reports/editor/variant_names.h"
#include "services/core/zlib_packing.h"
#include "tests/reports/editor/variant_fixture.h"
#include "tests/support/store/mem_db_files.h"

namespace tabulon::reports {
namespace {

using testing::TempVariantFolder;
using testing::VariantHost;

// A file that cannot be opened gives an empty array, the same as an empty file, so callers check
// the size or content before relying on it.
QByteArray ReadFileBytes(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Section name -> its key names in file order.
std::vector<std::pair<QString, QStringList>> SectionKeys(const QString& text) {
  // Splitting at CR LF only means that a lone line feed stays inside its line and shows up as a
  // wrong key. Keys before the first section are dropped, and a line without an equals sign is
  // kept whole as a key.
  std::vector<std::pair<QString, QStringList>> sections;
  for (const QString& line : text.split(QStringLiteral("\r\n"))) {
    if (line.startsWith(u'[')) {
      sections.emplace_back(line.mid(1, line.size() - 2), QStringList());
    } else if (!line.isEmpty() && !sections.empty()) {
      sections.back().second << line.left(line.indexOf(u'='));
    }
  }
  return sections;
}

// This pins the saved format: the order of sections, the order of keys within each class, and the
// exact text of one label. The report comes first, then the bands, then the elements. Adding or
// moving a key in the writer has to be matched here.
TEST(VariantFile, InflatedTextOfEveryClassInTheFileOrder) {
  // Variant files go to a temporary folder for the length of the test, so the folder is set up
  // before the host saves.
  TempVariantFolder folder;
  VariantHost host;
  host.label->SetBounds(8, 16, 120, 17);
  // Automatic sizing is turned off so that the width 120 and height 17 are written as set and not
  // as measured from the text.
  host.label->SetAutoSize(false);
  host.label->SetColor(vcl::clBtnFace);
  host.label->SetAlignment(report::TAlignment::taRightJustify);
  host.label->SetWordWrap(true);
  vcl::TFont font{QFont(QStringLiteral("Arial"), 10), vcl::clWindowText, vcl::RUSSIAN_CHARSET};
  font.font.setBold(true);
  host.label->SetFont(font);
  host.label->SetCaption(QStringLiteral("Итого\r\nвсего"));
  // Half is chosen because its text has a decimal sign: the file must hold 0,5 with a comma.
  host.shape->SetRoundFactor(0.5);
  host.editor->SaveReport();

  const QByteArray packed = ReadFileBytes(host.editor->FileName());
  // An unreadable file would give an empty array, so the test stops here before unpacking it.
  ASSERT_GE(packed.size(), 2);
  const QByteArray bytes = services::UnpackBytes(packed);
  const QString text = vcl::FromAnsi(bytes);
  // windows-1251 bytes of the caption, CR LF line ends, the section's lines.
  EXPECT_TRUE(bytes.contains("CAPTION=\xC8\xF2\xEE\xE3\xEE<ENTERSEPARATOR>\xE2\xF1\xE5\xE3\xEE\r\n"));
  // The values follow from the setup. System colors are -16777216 plus their index, so clBtnFace,
  // 15, is -16777201 and clWindowText, 8, is -16777208. Ten points at 96 dots per inch are 13.3
  // pixels, written as height -13. The parent's name is in capitals, while the section keeps the
  // component's own spelling.
  const QString label_section = QStringLiteral(
      "[Label1]\r\nTOP=16\r\nLEFT=8\r\nWIDTH=120\r\nHEIGHT=17\r\nENABLED=1\r\nTYPE=TQRLABEL\r\nPARENT=DETAIL1\r\n"
      "BRUSH.COLOR=-16777201\r\nBRUSH.STYLE=0\r\nFrame.Color=0\r\nFrame.DrawBottom=0\r\nFrame.DrawLeft=0\r\n"
      "Frame.DrawTop=0\r\nFrame.DrawRight=0\r\nFrame.Width=1\r\nFrame.Style=0\r\nColor=-16777201\r\nAlignment=1\r\n"
      "AutoSize=0\r\nStretch=0\r\nFont.Charset=204\r\nFont.Color=-16777208\r\nFont.Height=-13\r\nFont.Name=Arial\r\n"
      "Font.Pitch=0\r\nFont.Size=10\r\nWordWrap=1\r\nFont.Style.IsBold=1\r\nFont.Style.IsItalic=0\r\n"
      "Font.Style.IsUnderline=0\r\nFont.Style.IsStrikeOut=0\r\nTransparent=0\r\nCAPTION=Итого<ENTERSEPARATOR>"
      "всего\r\n\r\n");
  EXPECT_TRUE(text.contains(label_section)) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nROUNDFACTOR=0,5\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nPAGE.LENGTH=297\r\nPAGE.WIDTH=210\r\n")));
  EXPECT_TRUE(text.startsWith(QStringLiteral("[Invoice]\r\nENABLED=1\r\nZOOM=100\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nTYPE=TQUICKREP\r\nPARENT=HOSTFORM\r\n")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\n")));

  // These runs of keys are shared by several classes. Each ends with a space so they can be joined
  // directly, and the empty pieces this may leave are skipped when splitting.
  const QString start = QStringLiteral("TOP LEFT WIDTH HEIGHT ENABLED TYPE PARENT BRUSH.COLOR BRUSH.STYLE ");
  const QString frame = QStringLiteral(
      "Frame.Color Frame.DrawBottom Frame.DrawLeft Frame.DrawTop Frame.DrawRight Frame.Width Frame.Style ");
  const QString font6 = QStringLiteral("Font.Charset Font.Color Font.Height Font.Name Font.Pitch Font.Size ");
  const QString style =
      QStringLiteral("Font.Style.IsBold Font.Style.IsItalic Font.Style.IsUnderline Font.Style.IsStrikeOut ");
  const QString text_keys = QStringLiteral("Color Alignment AutoSize Stretch ") + font6 + QStringLiteral("WordWrap ") +
                            style + QStringLiteral("Transparent ");
  const QString band =
      start + frame + font6 + style + QStringLiteral("Aligntobottom Color FORCENEWCOLUMN FORCENEWPAGE BANDTYPE ");
  const QString shape = start + frame + QStringLiteral("SHAPE PEN.COLOR PEN.MODE PEN.STYLE PEN.WIDTH ROUNDFACTOR");
  const std::vector<std::pair<QString, QString>> expected = {
      {QStringLiteral("Invoice"),
       QStringLiteral("ENABLED ZOOM PAGE.BOTTOMMARGIN PAGE.LEFTMARGIN PAGE.TOPMARGIN PAGE.RIGHTMARGIN PAGE.COLUMNSPACE "
                      "PAGE.LENGTH PAGE.WIDTH PAGE.ORIENTATION PAGE.PAPERSIZE PAGE.RULER PAGE.COLUMNS "
                      "PRINTERSETTINGS.OUTPUTBIN PRINTERSETTINGS.DUPLEX PRINTIFEMPTY FIRSTPAGEHEADER LASTPAGEFOOTER "
                      "SNAPTOGRID UNITS TYPE PARENT BRUSH.COLOR BRUSH.STYLE ") +
           frame + font6 + style},
      {QStringLiteral("Group1"), band + QStringLiteral("EXPRESSION")},
      {QStringLiteral("GroupFooter1"), band},
      {QStringLiteral("Detail1"), band},
      {QStringLiteral("Label1"), start + frame + text_keys + QStringLiteral("CAPTION")},
      {QStringLiteral("DBText1"), start + frame + text_keys + QStringLiteral("MASK Field")},
      {QStringLiteral("Expr1"), start + frame + text_keys + QStringLiteral("MASK EXPRESSION RESETAFTERPRINT")},
      {QStringLiteral("SysData1"), start + frame + text_keys + QStringLiteral("TEXT DATA")},
      {QStringLiteral("Memo1"), start + frame + text_keys + QStringLiteral("LINES")},
      {QStringLiteral("Rich1"), start + frame + font6 + style + QStringLiteral("Color Alignment Stretch LINES")},
      {QStringLiteral("Image1"), start + frame + QStringLiteral("Transparent Stretch AutoSize CENTER PICTURE")},
      {QStringLiteral("DBImage1"), start + frame + QStringLiteral("Stretch CENTER FIELD")},
      {QStringLiteral("Shape1"), shape},
      {QStringLiteral("ShapeAH1"), shape},
      {QStringLiteral("Barcode1"),
       start + frame + QStringLiteral("Transparent ") + font6 + style +
           QStringLiteral("Color BARColor BARCODETYPE ADDCHECKCHAR BEARERBARS SHOWCODE SHOWGUARDCHARS TALLGUARDBARS "
                          "BARTOSPACERATIO BARWIDTH CODE128SUBSET VALUE SUPPLEMENTALVALUE CHECKFORMAT NULLSBEFORE")},
  };
  const auto sections = SectionKeys(text);
  // Checked before the loop, which reads both lists by the same index.
  ASSERT_EQ(sections.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(sections[i].first, expected[i].first);
    EXPECT_EQ(sections[i].second, expected[i].second.split(u' ', Qt::SkipEmptyParts))
        << expected[i].first.toStdString();
  }
  // The label's and the report's types are missing here because the texts compared above already
  // contain them.
  const QString types[] = {QStringLiteral("TQRGROUP"),    QStringLiteral("TQRBAND"),    QStringLiteral("TQRDBTEXT"),
                           QStringLiteral("TQREXPR"),     QStringLiteral("TQRSYSDATA"), QStringLiteral("TQRMEMO"),
                           QStringLiteral("TQRRICHTEXT"), QStringLiteral("TQRIMAGE"),   QStringLiteral("TQRDBIMAGE"),
                           QStringLiteral("TQRSHAPE"),    QStringLiteral("TQRSHAPEAH"), QStringLiteral("TREBARCODE")};
  for (const QString& type : types)
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nTYPE=") + type + QStringLiteral("\r\n"))) << type.toStdString();
}

// A disabled editor saves no design at all, only the fact that it is off, and the file must match
// to the byte.
TEST(VariantFile, DisabledEditorWritesOnlyTheSwitch) {
  TempVariantFolder folder;
  VariantHost host;
  host.editor->SetEnabled(false);
  host.editor->SaveReport();
  const QByteArray packed = ReadFileBytes(host.editor->FileName());
  ASSERT_GE(packed.size(), 2);
  // 0x78 0x9C is the zlib header for default compression, so another packing level would already
  // show here.
  EXPECT_EQ(static_cast<uint8_t>(packed[0]), 0x78);
  EXPECT_EQ(static_cast<uint8_t>(packed[1]), 0x9C);
  EXPECT_EQ(packed, services::PackBytes("[Invoice]\r\nENABLED=0\r\n\r\n", services::PackLevel::kDefault));
}

// A disabled editor ignores the stored variant but still moves the report to 0, 0 and enables it.
// Turning the editor on and restoring again then proves that the file held other values all along.
TEST(VariantFile, DisabledEditorReadsNothingButMovesTheReport) {
  TempVariantFolder folder;
  VariantHost host;
  host.report->SetZoom(200);
  host.editor->SaveReport();
  // The zoom is changed after saving, so 100 means the file was not read and 200 that it was.
  host.report->SetZoom(100);
  host.report->SetBounds(30, 40, host.report->Width(), host.report->Height());
  // Set to false so that the later check shows restoring turned it on again.
  host.report->SetEnabled(false);
  host.report->Options().FirstPageHeader = false;
  host.editor->SetEnabled(false);
  host.editor->RestoreReport();
  EXPECT_EQ(host.report->Zoom(), 100);
  EXPECT_FALSE(host.report->Options().FirstPageHeader);
  EXPECT_EQ(host.report->Left(), 0);
  EXPECT_EQ(host.report->Top(), 0);
  EXPECT_TRUE(host.report->Enabled());
  host.editor->SetEnabled(true);
  host.editor->RestoreReport();
  EXPECT_EQ(host.report->Zoom(), 200);
  EXPECT_TRUE(host.report->Options().FirstPageHeader);
}

// No file means no changes at all. The option matters most here: applying even an empty report
// section would turn it off, so a missing file must not be treated like an empty variant.
TEST(VariantFile, MissingFileLeavesTheDesign) {
  TempVariantFolder folder;
  VariantHost host;
  host.report->SetZoom(150);
  host.report->Options().FirstPageHeader = true;
  host.editor->FVariantName = QStringLiteral("never saved");
  host.editor->RestoreReport();
  EXPECT_EQ(host.report->Zoom(), 150);
  EXPECT_TRUE(host.report->Options().FirstPageHeader);
}

// The caption holds a lone line feed and a lone carriage return around text that looks like a key.
// Written raw, ZOOM=400 would become a line of its own and be read as a setting, so each kind of
// break has to become the separator.
TEST(VariantFile, CaptionWithALoneLineFeedKeepsTheFileWhole) {
  TempVariantFolder folder;
  VariantHost host;
  host.label->SetCaption(QStringLiteral("first\nZOOM=400\rthird"));
  host.editor->SaveReport();
  const QString text = vcl::FromAnsi(services::UnpackBytes(ReadFileBytes(host.editor->FileName())));
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nCAPTION=first<ENTERSEPARATOR>ZOOM=400<ENTERSEPARATOR>third\r\n")));

  // A second host has the same report name and so finds the same file, but its label has never had
  // this caption.
  VariantHost fresh;
  fresh.editor->RestoreReport();
  // Each separator is read back as CR LF, so the lone breaks do not return in their first form.
  EXPECT_EQ(fresh.label->Caption(), QStringLiteral("first\r\nZOOM=400\r\nthird"));
  EXPECT_EQ(fresh.report->Zoom(), 100) << "no line of the caption became a key";
}

// A save has to replace the old file as a whole or leave it alone. The first save is a tiny one
// from a disabled editor, the second a full variant that is made to fail while writing.
TEST(VariantFile, FailedSaveKeepsTheOldFile) {
  TempVariantFolder folder;
  VariantHost host;
  host.editor->SetEnabled(false);
  host.editor->SaveReport();
  const QString name = host.editor->FileName();
  const QByteArray old_bytes = ReadFileBytes(name);
  ASSERT_FALSE(old_bytes.isEmpty());

  // A file size limit below the full variant's packed size fails the write.
  host.editor->SetEnabled(true);
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the size limit raises SIGXFSZ, which ends the process by default. When it is
  // ignored, the write fails with an error that the save can report.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again afterwards. 200 bytes lie
  // between the small file and the full variant.
  small.rlim_cur = 200;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // An expectation that does not end the test is used, so the limit and the signal handler are put
  // back even if nothing is thrown.
  EXPECT_THROW(host.editor->SaveReport(), vcl::Exception);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_EQ(ReadFileBytes(name), old_bytes);
  // Hidden files are listed too, so a temporary file with a leading dot would also be noticed.
  EXPECT_EQ(QDir(folder.VariantFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(name).fileName()})
      << "no written file is left behind";

  // A directory in the way of the variant: the save fails, nothing is lost.
  host.editor->FVariantName = QStringLiteral("dir");
  // A folder now has the very name the variant needs, so the write cannot be completed by putting
  // a file there.
  ASSERT_TRUE(QDir().mkpath(host.editor->FileName()));
  EXPECT_THROW(host.editor->SaveReport(), vcl::Exception);
  EXPECT_TRUE(QFileInfo(host.editor->FileName()).isDir());
}

// With FISDBFile set, the same save, restore and delete calls work on the store and the disk
// folder stays empty.
TEST(VariantFile, StoreVariantSavedRestoredAndDeleted) {
  TempVariantFolder folder;
  testing::TMemDBFiles store;
  VariantHost host;
  host.editor->FISDBFile = true;
  host.label->SetCaption(QStringLiteral("в хранилище"));
  host.editor->SaveReport();
  // The store uses a name with a backslash and the paper size in brackets, not a path in the
  // variant folder.
  const QString name = QStringLiteral("RepoEdit\\Invoice[A4].qrsa");
  EXPECT_EQ(host.editor->FileName(), name);
  EXPECT_TRUE(store.DBFileExists(name));
  EXPECT_TRUE(QDir(folder.VariantFolder()).isEmpty()) << "nothing written to disk";

  // This host has no elements, so Label1 can exist afterwards only if restoring created it from
  // the stored section.
  VariantHost bare({.with_elements = false});
  bare.editor->FISDBFile = true;
  bare.editor->RestoreReport();
  auto* label = dynamic_cast<report::TQRLabel*>(bare.form->FindComponent(QStringLiteral("Label1")));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Caption(), QStringLiteral("в хранилище"));

  EXPECT_TRUE(host.editor->DeleteSavedReport(true));
  EXPECT_FALSE(store.DBFileExists(name));
}

// The second delete finds no file and still reports success, so callers need not check beforehand.
TEST(VariantFile, DeleteSavedReportOnDisk) {
  TempVariantFolder folder;
  VariantHost host;
  host.editor->SaveReport();
  ASSERT_TRUE(QFileInfo::exists(host.editor->FileName()));
  EXPECT_TRUE(host.editor->DeleteSavedReport(true));
  EXPECT_FALSE(QFileInfo::exists(host.editor->FileName()));
  EXPECT_TRUE(host.editor->DeleteSavedReport(false)) << "a missing file is no error";
}

// New elements are in three states here: one waiting to be placed, one without a parent and one on
// a band. Saving frees the first, leaves the second out of the file and writes the third.
TEST(VariantFile, SaveFreesTheWaitingElementAndSkipsUnplacedNewOnes) {
  TempVariantFolder folder;
  VariantHost host;
  QPointer<report::TQRLabel> waiting = new report::TQRLabel(host.form.get());
  waiting->SetName(QStringLiteral("New_Waiting"));
  // The editor's pointer marks this label as the one waiting. Saving must both free it and clear
  // the pointer, or the pointer would be left dangling.
  host.editor->FAppendObj = waiting;
  auto* unplaced = new report::TQRLabel(host.form.get());
  unplaced->SetName(QStringLiteral("New_Unplaced"));
  auto* placed = host.Add<report::TQRLabel>(QStringLiteral("New_Placed"), host.detail);
  (void)placed;
  host.editor->SaveReport();
  EXPECT_TRUE(waiting.isNull());
  EXPECT_EQ(host.editor->FAppendObj, nullptr);
  const QString text = vcl::FromAnsi(services::UnpackBytes(ReadFileBytes(host.editor->FileName())));
  EXPECT_FALSE(text.contains(QStringLiteral("[New_Unplaced]")));
  EXPECT_FALSE(text.contains(QStringLiteral("[New_Waiting]")));
  EXPECT_TRUE(text.contains(QStringLiteral("[New_Placed]")));
}

// An editor without an owner has no report or form to work on, so both calls must raise the
// editor's own error instead of using a null pointer.
TEST(VariantFile, UnattachedEditorRaises) {
  TempVariantFolder folder;
  TRepoEdit editor(nullptr);
  EXPECT_THROW(editor.SaveReport(), ERepoEditError);
  EXPECT_THROW(editor.RestoreReport(), ERepoEditError);
}

}  // namespace
}  // namespace tabulon::reports
