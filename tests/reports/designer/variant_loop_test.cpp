// The variant commands inside the running designer: answering "Отменить"
// to the close question keeps its loop going, OK saves and ends it;
// deleting ends it and the next close of the host form asks nothing.
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/reports/designer/variant_test_support.h"

namespace tabulon::reports {
namespace {

using testing::BoxScript;
using testing::BoxShown;
using testing::Click;
using testing::DesignerHost;
using testing::FormScript;

// Runs the designer with `steps` queued into its loop; a loop still
// running after a few seconds is ended by hiding the host form, so a
// fault fails the test instead of hanging it.
void RunDesigner(DesignerHost& d, const std::function<void()>& steps) {
  QTimer::singleShot(0, steps);
  bool stopped = false;
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [&d, &stopped] {
    stopped = true;
    d.host.form->hide();
  });
  safety.start(5000);
  d.designer.Edit();
  EXPECT_FALSE(stopped) << "the designer's loop did not end";
}

TEST(DesignerLoop, CancelKeepsTheDesignerOpenOkSavesAndEndsIt) {
  DesignerHost d;
  d.host.label->SetCaption(QStringLiteral("Изменено"));
  BoxScript boxes({5, 1});
  FormScript forms({Click("BitBtnOk")});
  bool open_after_cancel = false;
  RunDesigner(d, [&d, &open_after_cancel] {
    d.panel.BtnCancelClick();  // answered "Отменить"
    open_after_cancel = d.host.form->isVisible() && d.host.editor->IsEditing;
    d.panel.BtnCancelClick();  // answered OK, then "Сохранить здесь"
  });
  EXPECT_TRUE(open_after_cancel);
  const BoxShown question{QStringLiteral("Подтверждение"), QStringLiteral("Сохранить изменения ?"),
                          QStringLiteral("Отменить")};
  EXPECT_EQ(boxes.shown, (std::vector<BoxShown>{question, question}));
  EXPECT_EQ(forms.shown, std::vector<QString>{QStringLiteral("TSaveVarConfirmForm")});
  EXPECT_FALSE(d.host.form->isVisible());

  testing::VariantHost reopened;
  reopened.editor->RestoreReport();
  EXPECT_EQ(reopened.label->Caption(), QStringLiteral("Изменено"));
}

TEST(DesignerLoop, DeleteEndsTheDesignerAndTheCloseAsksNothing) {
  DesignerHost d;
  d.host.editor->SaveReport();
  {
    BoxScript boxes({1, 1});
    RunDesigner(d, [&d] { d.panel.BtnDeleteClick(); });
    EXPECT_EQ(boxes.shown.size(), 2u);
  }
  EXPECT_FALSE(d.host.editor->IsEditing);
  EXPECT_FALSE(QFileInfo::exists(d.host.editor->FileName()));
  BoxScript boxes({});
  FormScript forms({});
  d.host.form->close();
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(forms.shown.empty());
  EXPECT_FALSE(d.host.form->isVisible());
}

}  // namespace
}  // namespace tabulon::reports
