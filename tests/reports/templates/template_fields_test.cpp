// Persistent fields in report templates: each field class makes a field of
// its type in the dataset it is written under, with the text's properties,
// and the dataset then creates or opens its data through them; a table's
// DatabaseName is a folder holding the table or an alias that cannot open.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/bde/table.h"
#include "platform/db/bcd_fields.h"
#include "platform/db/client_data_set.h"
#include "platform/db/engine_entry.h"
#include "platform/db/field.h"
#include "platform/formtext/form_text_parser.h"
#include "platform/report/qr_registry.h"
#include "platform/report/quick_rep.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/templates/report_template.h"
#include "reports/templates/template_fields.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::reports {
namespace {

using T = db::TFieldType;

class TemplateFieldsTest : public ::testing::Test {
 protected:
  // Runs before each test, so the registrations are repeated within one process and have to
  // tolerate that. They come before any template is read, because the reader has to know the class
  // names that the texts use.
  void SetUp() override {
    db::RegisterEngineEntry(&DllGetClassObject);
    report::RegisterReportClasses();
    RegisterRepoEditClasses();
  }
};

// Gives null both when no component has the name and when it has one of another type, so callers
// assert on the result before using it. The pointer is borrowed from the tree under `root` and is
// valid only as long as that tree.
template <class C>
C* Find(vcl::TComponent& root, const char* name) {
  return dynamic_cast<C*>(root.FindComponent(QString::fromUtf8(name)));
}

struct ClassCase {
  const char* class_name;
  T type;
};

TEST_F(TemplateFieldsTest, EachFieldClassMakesAFieldOfItsType) {
  const ClassCase cases[] = {
      {"TStringField", T::ftString},     {"TWideStringField", T::ftWideString},
      {"TIntegerField", T::ftInteger},   {"TSmallintField", T::ftSmallint},
      {"TWordField", T::ftWord},         {"TAutoIncField", T::ftAutoInc},
      {"TLargeintField", T::ftLargeint}, {"TFloatField", T::ftFloat},
      {"TCurrencyField", T::ftCurrency}, {"TBCDField", T::ftBCD},
      {"TFMTBCDField", T::ftFMTBcd},     {"TBooleanField", T::ftBoolean},
      {"TDateField", T::ftDate},         {"TTimeField", T::ftTime},
      {"TDateTimeField", T::ftDateTime}, {"TSQLTimeStampField", T::ftTimeStamp},
      {"TMemoField", T::ftMemo},         {"TWideMemoField", T::ftWideMemo},
      {"TBlobField", T::ftBlob},         {"TGraphicField", T::ftGraphic},
      {"TBytesField", T::ftBytes},       {"TVarBytesField", T::ftVarBytes},
      {"TShortintField", T::ftShortint}, {"TByteField", T::ftByte},
      {"TLongWordField", T::ftLongWord}, {"TExtendedField", T::ftExtended},
      {"TSingleField", T::ftSingle},     {"TSQLTimeStampOffsetField", T::ftTimeStampOffset},
  };
  for (const ClassCase& c : cases) {
    // The failed assertions below leave the whole test, not just this pass of the loop, so the
    // trace is what tells which class stopped it.
    SCOPED_TRACE(c.class_name);
    // FieldName is the only property given, so the field's type can come from nothing but the
    // class name in the text.
    const QByteArray text = QByteArray("object Data: TClientDataSet\n  object DataF: ") + c.class_name +
                            "\n    FieldName = 'F'\n  end\nend\n";
    const std::unique_ptr<vcl::TComponent> root = ReadReportTemplate(text);
    // The dataset is itself the root of this text, hence a cast of the root instead of a lookup by
    // name.
    auto* data = dynamic_cast<db::TClientDataSet*>(root.get());
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->Fields().Count(), 1);
    EXPECT_EQ(data->Fields()[0]->FieldName(), QStringLiteral("F"));
    EXPECT_EQ(data->Fields()[0]->DataType(), c.type);
    // The holder stays a component of the root, named as in the text.
    auto* holder = Find<TTemplateField>(*data, "DataF");
    ASSERT_NE(holder, nullptr);
    // One C++ type, TTemplateField, stands for all these classes; the class name from the text is
    // what keeps them apart.
    EXPECT_EQ(holder->ClassName(), QString::fromUtf8(c.class_name));
  }
}

// Five field objects but four distinct names: the last one repeats NAME in lower case. SUM has no
// DisplayLabel and only CODE sets Visible, so defaults can be checked beside values that were set.
QByteArray GoodsTemplate() {
  return "object RepForm: TForm\n"
         "  object frds: TClientDataSet\n"
         "    Active = True\n"
         "    object frdsNAME: TStringField\n"
         "      DisplayLabel = 'Товар'\n"
         "      DisplayWidth = 25\n"
         "      FieldName = 'NAME'\n"
         "      Required = True\n"
         "      Size = 30\n"
         "    end\n"
         "    object frdsSUM: TFloatField\n"
         "      FieldName = 'SUM'\n"
         "      DisplayFormat = '0.00'\n"
         "      EditFormat = '0.##'\n"
         "    end\n"
         "    object frdsPRICE: TBCDField\n"
         "      FieldName = 'PRICE'\n"
         "      Precision = 12\n"
         "      Size = 2\n"
         "    end\n"
         "    object frdsCODE: TIntegerField\n"
         "      FieldName = 'CODE'\n"
         "      Visible = False\n"
         "    end\n"
         "    object frdsAGAIN: TIntegerField\n"
         "      FieldName = 'name'\n"
         "    end\n"
         "  end\n"
         "end\n";
}

TEST_F(TemplateFieldsTest, PersistentFieldsCarryTheirPropertiesAndMakeTheData) {
  const std::unique_ptr<vcl::TComponent> form = ReadReportTemplate(GoodsTemplate());
  auto* data = Find<db::TClientDataSet>(*form, "frds");
  ASSERT_NE(data, nullptr);
  // The text says Active = True, yet reading leaves the dataset closed. That gives the test room
  // to look at the fields first and to make the data itself with CreateDataSet.
  EXPECT_FALSE(data->Active());

  // In text order; the second field named NAME (letter case ignored) is
  // not added again.
  ASSERT_EQ(data->Fields().Count(), 4);
  // This reference and `price` below are used again after CreateDataSet, so the test also relies
  // on the dataset keeping these field objects and not making new ones.
  const db::TField& name = *data->Fields()[0];
  EXPECT_EQ(name.FieldName(), QStringLiteral("NAME"));
  EXPECT_EQ(name.DataType(), T::ftString);
  EXPECT_EQ(name.Size(), 30);
  EXPECT_EQ(name.DisplayLabel(), QStringLiteral("Товар"));
  EXPECT_EQ(name.DisplayWidth(), 25);
  EXPECT_TRUE(name.Required());
  EXPECT_TRUE(name.Visible());
  EXPECT_EQ(data->Fields()[1]->FieldName(), QStringLiteral("SUM"));
  // With no DisplayLabel in the text, the label falls back to the field name.
  EXPECT_EQ(data->Fields()[1]->DisplayLabel(), QStringLiteral("SUM"));
  auto* price = dynamic_cast<db::TBCDField*>(data->Fields()[2]);
  ASSERT_NE(price, nullptr);
  // For a BCD field Size is the number of digits after the point and Precision the number of
  // digits in all, so the 12.25 written below fits exactly.
  EXPECT_EQ(price->Size(), 2);
  EXPECT_EQ(price->Precision(), 12);
  EXPECT_FALSE(data->Fields()[3]->Visible());
  EXPECT_FALSE(data->Fields()[3]->Required());

  // The data is made of the persistent fields, which are then bound.
  data->CreateDataSet();
  ASSERT_TRUE(data->Active());
  // Still four: creating the data adds no fields of its own beside the persistent ones.
  ASSERT_EQ(data->Fields().Count(), 4);
  data->Append();
  // The value has 19 characters, which fits the Size of 30, although as UTF-8 it would take 37
  // bytes. A size counted in UTF-8 bytes would cut it short.
  data->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("Гвозди строительные"));
  data->FieldByName(QStringLiteral("SUM")).SetAsFloat(1234.5);
  data->FieldByName(QStringLiteral("PRICE")).SetAsFloat(12.25);
  data->FieldByName(QStringLiteral("CODE")).SetAsInteger(7);
  data->Post();
  data->First();
  // Read through the reference taken before the data existed, which shows that the field was bound
  // to the record and not replaced.
  EXPECT_EQ(name.AsString(), QStringLiteral("Гвозди строительные"));
  EXPECT_DOUBLE_EQ(data->Fields()[1]->AsFloat(), 1234.5);
  EXPECT_DOUBLE_EQ(price->AsFloat(), 12.25);
  EXPECT_EQ(data->Fields()[3]->AsInteger(), 7);
  // The template lists no field definitions; the four found here were made from the fields, one
  // for each.
  EXPECT_EQ(data->FieldDefs().Count(), 4);
}

// The message is compared whole, so its exact wording, including the dataset's name in front when
// there is a dataset, is part of what is checked.
struct RefusedFieldCase {
  QByteArray text;
  QString message;
};

TEST_F(TemplateFieldsTest, AFieldOutsideADatasetOrWithoutANameIsRefused) {
  const RefusedFieldCase cases[] = {
      {"object Rep: TQuickRep\n  object RepF: TStringField\n    FieldName = 'F'\n  end\nend\n",
       QStringLiteral("Field 'RepF' is not part of a dataset")},
      {"object Data: TClientDataSet\n  object DataF: TStringField\n    Size = 4\n  end\nend\n",
       QStringLiteral("Data: Field 'DataF' has no field name")},
  };
  for (const RefusedFieldCase& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    try {
      (void)ReadReportTemplate(c.text);
      // Reached only when the read did not throw. An exception of another type is not caught here
      // and fails the test by itself.
      ADD_FAILURE() << "read";
    } catch (const db::EDatabaseError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // A value the property cannot take names its line.
  try {
    (void)ReadReportTemplate(
        "object Data: TClientDataSet\n  object DataF: TStringField\n    Size = 'big'\n  end\nend\n");
    ADD_FAILURE() << "read";
  } catch (const formtext::EFormTextError& e) {
    EXPECT_EQ(e.Line(), 3);
    EXPECT_EQ(e.Message(), QStringLiteral("Недопустимое значение свойства Size (строка 3)"));
  }
}

// `database` replaces %1 between the quotes as it stands, so one text serves for both a folder
// path and an alias.
QByteArray TableTemplate(const QString& database) {
  return QStringLiteral(
             "object RepForm: TForm\n"
             "  object Goods: TTable\n"
             "    Active = True\n"
             "    DatabaseName = '%1'\n"
             "    TableName = 'goods.dbf'\n"
             "    object GoodsNAME: TStringField\n"
             "      FieldName = 'NAME'\n"
             "      Size = 12\n"
             "    end\n"
             "    object GoodsQTY: TLargeintField\n"
             "      FieldName = 'QTY'\n"
             "    end\n"
             "  end\n"
             "end\n")
      .arg(database)
      .toUtf8();
}

TEST_F(TemplateFieldsTest, TableDatabaseNameIsAFolderOrAnAliasThatCannotOpen) {
  // Declared before the forms so that it is destroyed after them: the tables are gone before the
  // folder is removed.
  QTemporaryDir dir;
  {
    db::TTable table;
    // Here the whole path is in TableName and DatabaseName is left unset, while the template gives
    // the folder and the file name apart. Both must lead to the same file.
    table.TableName = dir.filePath(QStringLiteral("goods.dbf"));
    table.FieldDefs().Add(QStringLiteral("NAME"), T::ftString, 12);
    table.FieldDefs().Add(QStringLiteral("QTY"), T::ftInteger, 0);
    table.CreateTable();
    table.Open();
    // The order matters: the rows are read back below in the order they are appended here.
    const std::pair<const char*, int> rows[] = {{"Гвозди", 120}, {"Болты", 7}};
    for (const auto& [name, qty] : rows) {
      table.Append();
      table.FieldByName(QStringLiteral("NAME")).SetAsString(QString::fromUtf8(name));
      table.FieldByName(QStringLiteral("QTY")).SetAsInteger(qty);
      table.Post();
    }
    // The file is closed, and the table destroyed with the block, before another table opens the
    // same file.
    table.Close();
  }

  // A folder: the table opens there, read through its persistent fields
  // (dBase keeps whole numbers as numeric text, read as 64-bit integers).
  {
    const std::unique_ptr<vcl::TComponent> form = ReadReportTemplate(TableTemplate(dir.path()));
    auto* goods = Find<db::TTable>(*form, "Goods");
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->DatabaseName, dir.path());
    EXPECT_FALSE(goods->Active());
    // Opened by hand, since Active = True in the text does not open the table during reading.
    goods->Open();
    ASSERT_EQ(goods->Fields().Count(), 2);
    // No call to First is needed, as opening leaves the table on its first row.
    EXPECT_EQ(goods->Fields()[0]->AsString(), QStringLiteral("Гвозди"));
    EXPECT_EQ(goods->Fields()[1]->AsInteger(), 120);
    goods->Next();
    EXPECT_EQ(goods->Fields()[0]->AsString(), QStringLiteral("Болты"));
    EXPECT_EQ(goods->Fields()[1]->AsInteger(), 7);
  }

  // An alias: opening says the alias is not available.
  const std::unique_ptr<vcl::TComponent> form = ReadReportTemplate(TableTemplate(QStringLiteral("DBDEMOS")));
  auto* goods = Find<db::TTable>(*form, "Goods");
  ASSERT_NE(goods, nullptr);
  try {
    goods->Open();
    ADD_FAILURE() << "opened";
  } catch (const db::EDatabaseError& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("Goods: Cannot open the table: the database alias DBDEMOS is not available (no "
                             "database drivers)"));
  }
  // The failed opening must leave the table closed and not half open.
  EXPECT_FALSE(goods->Active());
}

}  // namespace
}  // namespace tabulon::reports
