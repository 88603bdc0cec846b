// A cleared variant stays in the print dialog's variant list; a deleted
// one leaves it.
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "reports/designer/qr_edit_panel_form.h"
#include "reports/designer/repo_designer.h"
#include "reports/editor/forms/var_confirm_form.h"
#include "reports/editor/variant_names.h"
#include "tests/reports/designer/variant_test_support.h"
#include "tests/reports/editor/flow_test_fixture.h"

namespace tabulon::reports {
namespace {

using VariantListTest = FlowTest;

// Each round saves the variant A4, clears or deletes it through the tool window, then reads the
// list from the dialog that DoReport shows.
TEST_F(VariantListTest, ClearedVariantStaysListedDeletedOneLeaves) {
  struct Case {
    const char* what;
    bool clear;
    std::vector<QString> listed;
  };
  const QString default_variant = QString::fromUtf8(kDefaultVariantName);
  const Case cases[] = {
      {"cleared", true, {default_variant, QStringLiteral("A4")}},
      {"deleted", false, {default_variant}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Saved anew in each round, since the previous round has cleared the variant's contents. The
    // name is set before SaveReport so that the save goes to A4.
    editor_->FVariantName = QStringLiteral("A4");
    editor_->SaveReport();
    TQREditPanelForm& panel = TRepoDesigner::Of(*editor_).PanelForm();
    {
      // Answers two boxes with 1. The inner scope removes this script before the responder for the
      // print dialog is installed.
      testing::BoxScript boxes({1, 1});
      if (c.clear) {
        panel.SpeedButtonClearClick();
      } else {
        panel.BtnDeleteClick();
      }
    }
    std::vector<QString> listed;
    services::ScopedModalFormResponder answer([&listed](vcl::TForm& form) {
      auto* dialog = dynamic_cast<TVarConfirmForm*>(&form);
      ASSERT_NE(dialog, nullptr);
      for (int i = 0; i < dialog->EditCurrentVariant->topLevelItemCount(); ++i) {
        listed.push_back(dialog->EditCurrentVariant->topLevelItem(i)->text(0));
      }
      // Cancels the dialog once its rows are read, so DoReport returns; its result does not matter
      // here.
      dialog->SetModalResult(vcl::mrCancel);
    });
    (void)editor_->DoReport(false);
    EXPECT_EQ(listed, c.listed);
  }
}

}  // namespace
}  // namespace tabulon::reports
