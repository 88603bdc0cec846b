// Finding the database file store (none, on the application, on a data
// module, through a given component), telling relative names from absolute
// ones, and the in-memory test store's eleven operations.
#include "services/gui/db_files_interface.h"

#include <QBuffer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/form.h"
#include "tests/support/qt/qt_print.h"
#include "tests/support/store/mem_db_files.h"

#include <gtest/gtest.h>

namespace tabulon::services {
namespace {

using testing::TMemDBFiles;

// The tests drive the search for a file store through small component trees, then exercise the
// in-memory store itself. A component that offers no store, a data module that answers for its own
// and stores placed on the application show which candidate wins and how the answer changes as
// objects are destroyed. The store tests put raw bytes in and read them back by other routes, so
// names, streams, disk files and text encodings are compared byte for byte. The search looks at
// live objects, so the order of construction and destruction in a test is part of what it checks.
class PlainComponent : public vcl::TComponent {
 public:
  explicit PlainComponent(vcl::TComponent* owner) : vcl::TComponent(owner) {}
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TPlainComponent"); }
};

// A data module that answers for the store it holds.
class StoreModule : public vcl::TDataModule {
 public:
  StoreModule() : vcl::TDataModule(nullptr, QStringLiteral("TStoreModule")) {}
  // Passing the question on to the held store is what makes the module itself visible to the
  // lookup; without it the module would merely own a store, the case that
  // AGivenComponentIsAskedAlone covers.
  [[nodiscard]] bool GetInterface(const IID& iid, void** out) override { return store->GetInterface(iid, out); }
  // The module is passed as owner, and this initializer runs once the base class is built, so the
  // owner is ready to take it.
  TMemDBFiles* store = new TMemDBFiles(this);
};

// Converts to the interface base first, because its address inside the object may differ from that
// of the object itself, and the tests compare pointers.
IDBFilesInterface* AsStore(TMemDBFiles& store) { return &store; }

TEST(DBFilesInterface, NothingPlacedFindsNoStore) {
  EXPECT_EQ(FindDBFilesInterface().Get(), nullptr);
  PlainComponent on_application(vcl::Application());
  // A plain data module holding a plain component gives the search something to visit on both
  // routes, so the null result does not come from an empty tree.
  vcl::TDataModule module(nullptr);
  PlainComponent on_module(&module);
  EXPECT_EQ(FindDBFilesInterface().Get(), nullptr) << "components that give no store";
  EXPECT_EQ(FindDBFilesInterface(&on_application).Get(), nullptr);
}

TEST(DBFilesInterface, TheApplicationComesFirstThenDataModulesInOrder) {
  auto first_module = std::make_unique<StoreModule>();
  auto second_module = std::make_unique<StoreModule>();
  EXPECT_EQ(FindDBFilesInterface().Get(), AsStore(*first_module->store)) << "the first data module";

  {
    // Stands ahead of the stores on the application, so the search has to pass over a component
    // that gives no store.
    PlainComponent before(vcl::Application());
    // With no owner given, the store goes onto the application, as the owner check below confirms.
    TMemDBFiles on_application;
    TMemDBFiles second_on_application;
    EXPECT_EQ(on_application.Owner(), vcl::Application());
    EXPECT_EQ(FindDBFilesInterface().Get(), AsStore(on_application)) << "the application's first store";
  }
  // Both stores on the application were destroyed with the block, so the search falls back to the
  // data modules.
  EXPECT_EQ(FindDBFilesInterface().Get(), AsStore(*first_module->store)) << "stores that went are not found";
  // Destroying the first module moves the answer to the second, which shows that no earlier result
  // is kept.
  first_module.reset();
  EXPECT_EQ(FindDBFilesInterface().Get(), AsStore(*second_module->store));
  second_module.reset();
  EXPECT_EQ(FindDBFilesInterface().Get(), nullptr);
}

// A store owned by a data module is found only when the module answers
// for it: the lookup asks the modules themselves.
TEST(DBFilesInterface, AGivenComponentIsAskedAlone) {
  TMemDBFiles on_application;
  vcl::TDataModule module(nullptr);
  TMemDBFiles on_module(&module);
  PlainComponent plain(nullptr);
  // A component given by the caller wins even though the application also holds a store, which the
  // unrestricted search at the end does return.
  EXPECT_EQ(FindDBFilesInterface(&on_module).Get(), AsStore(on_module));
  EXPECT_EQ(FindDBFilesInterface(&plain).Get(), nullptr) << "no search beyond the component given";
  EXPECT_EQ(FindDBFilesInterface(&module).Get(), nullptr) << "a module does not give what it owns";
  EXPECT_EQ(FindDBFilesInterface().Get(), AsStore(on_application));
}

TEST(DBFilesInterface, RelativeNamesAreThoseWithoutARootOrDrive) {
  struct Case {
    const char* name;
    bool relative;
  };
  // A leading slash or backslash, or one letter followed by a colon, makes a name absolute. So
  // \"c:a.ini\" is absolute though no slash follows the drive, while \"ab:c\" stays relative
  // because two letters are no drive. The empty name counts as relative.
  const Case cases[] = {
      {"", true},
      {"a.ini", true},
      {"Grids/TMainForm.zkDBGrid1.ini", true},
      {"Grids\\old.grd", true},
      {"./a.ini", true},
      {"ab:c", true},
      {"/home/user/a.ini", false},
      {"\\Grids\\a.ini", false},
      {"C:\\data\\a.ini", false},
      {"c:a.ini", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRelativeFileName(QString::fromUtf8(c.name)), c.relative) << c.name;
}

// Collects what the store writes into a memory buffer. An exception from the load passes straight
// through, which the test of a missing name relies on.
QByteArray ReadStream(IDBFilesInterface& store, const QString& name) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  store.DBLoadStream(name, buffer);
  return buffer.data();
}

TEST(MemDBFiles, NamesIgnoreCaseAndKeepTheirSpelling) {
  TMemDBFiles store;
  store.Put("Grids/A.ini", "a");
  EXPECT_TRUE(store.DBFileExists("grids/a.INI"));
  EXPECT_FALSE(store.DBFileExists("Grids/B.ini"));
  // Differs from the first name in case alone, so it must replace that entry and not add a second
  // one.
  store.Put("GRIDS/a.ini", "b");
  EXPECT_EQ(store.Names(), QStringList{"GRIDS/a.ini"}) << "replaced, under the new spelling";
  EXPECT_EQ(store.Bytes("grids/A.ini"), "b");

  store.Put("Grids/x.grd", "1");
  store.Put("Grids/Y.GRD", "2");
  store.Put("Other/z.grd", "3");
  // Starts with a line of its own to show that listing replaces the content of the list and does
  // not append to it.
  vcl::TStringList list(QStringList{"left over"});
  // The pattern ignores case too: it takes Y.GRD, and the folder part keeps Other/z.grd out.
  store.DBListFiles("Grids/*.grd", list);
  EXPECT_EQ(list.Lines(), (QStringList{"Grids/x.grd", "Grids/Y.GRD"}));
  store.DBListFiles("nothing/*.grd", list);
  EXPECT_EQ(list.Count(), 0);
}

TEST(MemDBFiles, FilesAreDeletedRenamedAndCopied) {
  TMemDBFiles store;
  store.Put("a.ini", "alpha");
  store.DBRenameFile("A.INI", "Grids/b.ini");
  EXPECT_FALSE(store.DBFileExists("a.ini"));
  EXPECT_EQ(store.Bytes("grids/B.ini"), "alpha");
  EXPECT_EQ(store.Names(), QStringList{"Grids/b.ini"});
  // Source and target are the same name once case is ignored, so a rename that first removed the
  // target would lose the file.
  store.DBRenameFile("grids/b.ini", "Grids/B.ini");
  EXPECT_EQ(store.Names(), QStringList{"Grids/B.ini"}) << "a new spelling of the same name";

  store.DBCopyFile("Grids/B.ini", "copy.ini", 0);
  EXPECT_EQ(store.Bytes("copy.ini"), "alpha");
  EXPECT_EQ(store.Bytes("Grids/B.ini"), "alpha");
  store.Put("target.ini", "old");
  store.DBCopyFile("copy.ini", "target.ini", 0);
  EXPECT_EQ(store.Bytes("target.ini"), "alpha") << "copying replaces";

  store.DBDeleteFile("COPY.ini");
  EXPECT_FALSE(store.DBFileExists("copy.ini"));
  EXPECT_NO_THROW(store.DBDeleteFile("copy.ini")) << "deleting a missing file does nothing";

  EXPECT_THROW(store.DBRenameFile("none.ini", "x.ini"), vcl::EFileError);
  EXPECT_THROW(store.DBCopyFile("none.ini", "x.ini", 0), vcl::EFileError);
  EXPECT_FALSE(store.DBFileExists("x.ini")) << "a failed copy leaves no file";
}

TEST(MemDBFiles, StreamsAndDiskFilesCarryTheBytes) {
  TMemDBFiles store;
  // The length is given because the data starts with a zero byte, at which a plain C string would
  // end: three raw bytes, four letters and the line break make 9.
  const QByteArray bytes("\x00\x01\xFFtext\r\n", 9);

  QBuffer source;
  source.setData(QByteArray("skip") + bytes);
  source.open(QIODevice::ReadOnly);
  // Skips the four bytes of \"skip\", so the save must start at the current position and not at
  // the beginning.
  source.seek(4);
  store.DBSaveStream("v/report.qr", source, vcl::TDateTime(), 2);
  EXPECT_EQ(store.Bytes("v/report.qr"), bytes) << "from the stream's position on";
  EXPECT_EQ(ReadStream(store, "V/REPORT.QR"), bytes);
  // The first save read the stream to its end; going back to 0 makes the second one store all 13
  // bytes.
  source.seek(0);
  store.DBSaveStream("v/report.qr", source, vcl::TDateTime(), 2);
  EXPECT_EQ(store.Bytes("v/report.qr"), QByteArray("skip") + bytes) << "saving replaces";
  EXPECT_THROW(ReadStream(store, "missing"), vcl::EFileError);

  QTemporaryDir dir;
  const QString disk = dir.filePath("out.bin");
  store.Put("t.xls", bytes);
  store.DBExtractFile("T.xls", disk);
  QFile out(disk);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(out.readAll(), bytes);
  EXPECT_THROW(store.DBExtractFile("missing", dir.filePath("m.bin")), vcl::EFileError);
  // The stored file exists here, so the failure comes from the disk side: the target folder is
  // missing.
  EXPECT_THROW(store.DBExtractFile("t.xls", dir.filePath("no/such/folder/x.bin")), vcl::EFileError);

  store.DBImportFile("imported.xls", disk, 2);
  EXPECT_EQ(store.Bytes("imported.xls"), bytes);
  EXPECT_THROW(store.DBImportFile("x.xls", dir.filePath("none.bin"), 2), vcl::EFileError);
  // The failed import must not leave an empty entry behind.
  EXPECT_FALSE(store.DBFileExists("x.xls"));
}

// Strings come back in the encoding they were stored in, byte for byte.
TEST(MemDBFiles, StringsKeepTheirEncoding) {
  // Cyrillic letters and a character outside the basic plane, which UTF-16 writes as a surrogate
  // pair, make a wrong byte order or a lossy conversion show.
  const QString text = QStringLiteral("Заголовок=Цена\r\nsmile=\U0001F600\r\n");
  const auto utf16 = [&](QStringConverter::Encoding e) {
    // A new encoder for each call, since the byte order mark is written just once, at the start of
    // an encoder's output.
    QStringEncoder encode(e, QStringConverter::Flag::WriteBom);
    return QByteArray(encode(text));
  };
  struct Case {
    const char* what;
    QByteArray bytes;
    vcl::TTextEncoding encoding;
  };
  const Case cases[] = {
      {"UTF-8", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), vcl::TTextEncoding::teUtf8},
      {"UTF-16LE", utf16(QStringConverter::Utf16LE), vcl::TTextEncoding::teUtf16LE},
      {"UTF-16BE", utf16(QStringConverter::Utf16BE), vcl::TTextEncoding::teUtf16BE},
  };
  TMemDBFiles store;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store.Put("s.ini", c.bytes);
    vcl::TStringList list;
    store.DBLoadStrings("S.INI", list);
    EXPECT_EQ(list.Lines(), (QStringList{"Заголовок=Цена", "smile=\U0001F600"}));
    EXPECT_EQ(list.Encoding(), c.encoding);
    // Saving uses the encoding the list took over on loading, so the mark and the line ends must
    // come back unchanged.
    store.DBSaveStrings("back.ini", list);
    EXPECT_EQ(store.Bytes("back.ini"), c.bytes);
  }

  // In Windows-1251 the bytes C4 and E0 are the two letters of \"Да\". There is no byte order
  // mark, so the text is read as ANSI.
  store.Put("ansi.ini", QByteArray("\xC4\xE0=1\r\n"));
  vcl::TStringList list;
  // Set to a different encoding beforehand, so the check below fails if loading leaves the old
  // value in place.
  list.SetEncoding(vcl::TTextEncoding::teUtf8);
  store.DBLoadStrings("ansi.ini", list);
  EXPECT_EQ(list.Lines(), QStringList{"Да=1"});
  EXPECT_EQ(list.Encoding(), vcl::TTextEncoding::teAnsi) << "the stored file decides";
  store.DBSaveStrings("ansi.ini", list);
  EXPECT_EQ(store.Bytes("ansi.ini"), QByteArray("\xC4\xE0=1\r\n"));

  store.DBSaveStrings("new.ini", vcl::TStringList(QStringList{"Да"}));
  EXPECT_EQ(store.Bytes("new.ini"), QByteArray("\xC4\xE0\r\n")) << "a new list is stored in the ANSI code page";
  EXPECT_THROW(store.DBLoadStrings("missing.ini", list), vcl::EFileError);
  EXPECT_EQ(list.Lines(), QStringList{"Да=1"}) << "a failed load leaves the list";
}

}  // namespace
}  // namespace tabulon::services
