// The print manager dialog tests' fixture: a reports folder in a temporary
// folder, two printers, editing switched on, alerts caught, and a manager
// of group "Invoice" whose dialog the tests make.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

#include "platform/report/qr_printers.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/manager/forms/zk_repo_manager_form.h"
#include "reports/manager/repo_manager.h"
#include "tests/support/qt/alert_log.h"

namespace tabulon::reports::testing {

class ManagerDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("TABULON_PRINTERS", "Alpha;Beta");
    report::QRPrinters().Refresh();
    SetReportsBaseFolder(dir_.filePath(QStringLiteral("base")));
    ASSERT_TRUE(QDir().mkpath(GetReportsFolder()));
    SetEditSwitch(true);
    manager_ = std::make_unique<TRepoManager>(nullptr);
    manager_->GroupName = QStringLiteral("Invoice");
  }

  void TearDown() override {
    manager_.reset();
    qunsetenv("TABULON_PRINTERS");
    report::QRPrinters().Refresh();
    SetReportsBaseFolder(QString());
    SetEditSwitch(true);
  }

  // A new dialog of the manager (freed with it or by the test).
  [[nodiscard]] TzkRepoManagerForm* NewDialog() { return new TzkRepoManagerForm(manager_.get()); }

  // Creates a file in the reports folder.
  static void Touch(const QString& name, const QByteArray& bytes = QByteArrayLiteral("x")) {
    QFile file(GetReportsFolder() + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(name);
    file.write(bytes);
  }
  [[nodiscard]] static bool OnDisk(const QString& name) { return QFile::exists(GetReportsFolder() + name); }
  [[nodiscard]] static QByteArray DiskBytes(const QString& name) {
    QFile file(GetReportsFolder() + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The texts of the tree's nodes in their order.
  [[nodiscard]] static QStringList Texts(const TzkRepoManagerForm& dialog) {
    QStringList texts;
    for (int i = 0; i < dialog.NodeCount(); ++i) texts.append(TzkRepoManagerForm::NodeText(*dialog.Node(i)));
    return texts;
  }
  [[nodiscard]] static QTreeWidgetItem* Find(const TzkRepoManagerForm& dialog, const QString& text) {
    for (int i = 0; i < dialog.NodeCount(); ++i) {
      if (TzkRepoManagerForm::NodeText(*dialog.Node(i)) == text) return dialog.Node(i);
    }
    return nullptr;
  }

  QTemporaryDir dir_;
  tabulon::testing::AlertLog alerts_;
  std::unique_ptr<TRepoManager> manager_;
};

}  // namespace tabulon::reports::testing
