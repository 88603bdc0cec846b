// Shared set-up of the workbook data module's tests: a scratch folder, the
// alert, shell and file dialog seams recorded, workbook templates written
// and filled workbooks read back by python3 with openpyxl (an independent
// reader), and a small goods table as the master dataset.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/client_data_set.h"
#include "platform/db/engine_entry.h"
#include "platform/vcl/file_dialog.h"
#include "services/gui/shell_open.h"
#include "services/gui/show_hint.h"
#include "tests/support/qt/run_program.h"

namespace tabulon::testing {

// A template of one sheet: values in row 1, a header in row 3, the detail
// row 4 (three fields and a formula) and a total row 5 merged over A:B.
inline const char* const kTemplateScript =
    "import sys, openpyxl\n"
    "wb = openpyxl.Workbook()\n"
    "ws = wb.active\n"
    "ws.title = 'Ведомость'\n"
    "ws['A1'] = '<#Title>'\n"
    "ws['B1'] = '<#Count>'\n"
    "ws['C1'] = '<#NoValue>'\n"
    "ws['D1'] = '<#Current_Date>'\n"
    "for col, text in zip('ABCD', ['Наименование', 'Кол-во', 'Цена', 'Сумма']):\n"
    "    ws[col + '3'] = text\n"
    "ws['A4'] = '<#Dataset.NAME>'\n"
    "ws['B4'] = '<#Dataset.QTY>'\n"
    "ws['C4'] = '<#Dataset.PRICE>'\n"
    "ws['D4'] = '=B4*C4'\n"
    "ws['A5'] = 'Итого'\n"
    "ws.merge_cells('A5:B5')\n"
    "ws['D5'] = '=SUM(D4:D4)'\n"
    "wb.save(sys.argv[1])\n";

// Reads the first sheet: {"sheets": [titles], "merged": [ranges], "cells":
// {coordinate: [python type name, value as text]}} for non-empty cells;
// dates and times as ISO text.
inline const char* const kReadScript =
    "import sys, json, datetime, openpyxl\n"
    "wb = openpyxl.load_workbook(open(sys.argv[1], 'rb'))  # a file object: any extension\n"
    "ws = wb.worksheets[0]\n"
    "cells = {}\n"
    "for row in ws.iter_rows():\n"
    "    for c in row:\n"
    "        if c.value is None or c.value == '':\n"
    "            continue\n"
    "        v = c.value\n"
    "        text = v.isoformat() if isinstance(v, (datetime.date, datetime.datetime, datetime.time)) else str(v)\n"
    "        cells[c.coordinate] = [type(v).__name__, text]\n"
    "out = {'sheets': wb.sheetnames, 'merged': sorted(str(r) for r in ws.merged_cells.ranges), 'cells': cells}\n"
    "sys.stdout.write(json.dumps(out, ensure_ascii=False))\n";

inline void WriteTemplate(const QString& path) {
  const TProgramResult result =
      RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kTemplateScript), path});
  ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
}

inline QJsonObject ReadWorkbook(const QString& path) {
  const TProgramResult result =
      RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kReadScript), path});
  EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
  return QJsonDocument::fromJson(result.out).object();
}

inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// The start of a binary (OLE2) workbook.
inline QByteArray BinaryWorkbookBytes() {
  QByteArray bytes = QByteArray::fromHex("D0CF11E0A1B11AE1");
  bytes.append(504, '\0');
  return bytes;
}

class XlsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    db::RegisterEngineEntry(&DllGetClassObject);
    ASSERT_TRUE(dir_.isValid());
    previous_sink_ = services::SetHintSink([this](const services::HintRequest& request) {
      hints_.push_back(request);
      return true;
    });
    previous_opener_ = services::SetShellOpener([this](const services::ShellOpenRequest& request) {
      opened_.push_back(request);
      return services::kShellOpenOk;
    });
    previous_responder_ = vcl::SetFileDialogResponder(
        [this](const vcl::FileDialogRequest& request) -> std::optional<vcl::FileDialogAnswer> {
          dialogs_.push_back(request);
          if (!dialog_answer_) return std::nullopt;
          return vcl::FileDialogAnswer(*dialog_answer_, dialog_index_);
        });
  }
  void TearDown() override {
    services::SetHintSink(std::move(previous_sink_));
    services::SetShellOpener(std::move(previous_opener_));
    vcl::SetFileDialogResponder(std::move(previous_responder_));
  }

  [[nodiscard]] QString Path(const QString& name) const { return dir_.filePath(name); }

  // NAME, QTY, PRICE: three goods, the last without a quantity.
  std::unique_ptr<db::TClientDataSet> Goods() {
    auto data = std::make_unique<db::TClientDataSet>(nullptr);
    data->FieldDefs().Add(QStringLiteral("NAME"), db::TFieldType::ftString, 20);
    data->FieldDefs().Add(QStringLiteral("QTY"), db::TFieldType::ftInteger);
    data->FieldDefs().Add(QStringLiteral("PRICE"), db::TFieldType::ftFloat);
    data->CreateDataSet();
    data->SetLogChanges(false);
    struct Row {
      const char* name;
      std::optional<int> qty;
      double price;
    };
    for (const Row& row : {Row{"Болт", 3, 1.5}, Row{"Гайка", 10, 0.25}, Row{"Шайба", std::nullopt, 2.0}}) {
      data->Append();
      data->FieldByName(QStringLiteral("NAME")).SetAsString(QString::fromUtf8(row.name));
      if (row.qty) data->FieldByName(QStringLiteral("QTY")).SetAsInteger(*row.qty);
      data->FieldByName(QStringLiteral("PRICE")).SetAsFloat(row.price);
      data->Post();
    }
    data->First();
    return data;
  }

  QTemporaryDir dir_;
  std::vector<services::HintRequest> hints_;
  std::vector<services::ShellOpenRequest> opened_;
  std::vector<vcl::FileDialogRequest> dialogs_;
  std::optional<QString> dialog_answer_;  // none: the dialog is cancelled
  int dialog_index_ = 0;

 private:
  services::HintSink previous_sink_;
  services::ShellOpener previous_opener_;
  vcl::FileDialogResponder previous_responder_;
};

}  // namespace tabulon::testing
