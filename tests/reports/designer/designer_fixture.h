// A host form for designer tests: a form owning a report with a detail
// band and two labels, an editor attached the way start-up attaches it
// (its scroll box included), and helpers that run the designer with a body
// executed inside its loop and send mouse events in report coordinates.
// GUI thread only.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>
#include <memory>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/qr_registry.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/form.h"
#include "reports/designer/designer_frames.h"
#include "reports/designer/designer_handles.h"
#include "reports/designer/repo_designer.h"
#include "reports/editor/repo_edit.h"
#include "tests/reports/editor/variant_fixture.h"

namespace tabulon::testing {

class DesignerHost {
 public:
  DesignerHost() {
    report::RegisterReportClasses();
    form = std::make_unique<vcl::TForm>(nullptr);
    form->SetName(QStringLiteral("HostForm"));
    form->resize(640, 480);
    report = new report::TQuickRep(form.get());
    report->SetName(QStringLiteral("Invoice"));
    report->SetParent(form.get());
    detail = Add<report::TQRBand>(QStringLiteral("Detail1"), report);
    detail->SetBandType(report::TQRBandType::rbDetail);
    detail->SetBounds(0, 40, 600, 200);
    // Label1 covers report point (100, 50): band-local (90, 5), odd size.
    label1 = Add<report::TQRLabel>(QStringLiteral("Label1"), detail);
    label1->SetAutoSize(false);
    label1->SetBounds(90, 5, 41, 17);
    label2 = Add<report::TQRLabel>(QStringLiteral("Label2"), detail);
    label2->SetAutoSize(false);
    label2->SetBounds(200, 20, 30, 15);
    editor = new reports::TRepoEdit(form.get());
    editor->SetName(QStringLiteral("RepoEdit1"));
    editor->FReportName = QStringLiteral("Invoice");
    editor->FVariantName = QStringLiteral("A4");
    editor->Loaded();
    designer = &reports::TRepoDesigner::Of(*editor);
  }

  template <class T>
  T* Add(const QString& name, QWidget* parent) {
    auto* component = new T(form.get());
    component->SetName(name);
    if constexpr (std::is_base_of_v<report::TQRPrintable, T>) component->SetParentReport(report);
    component->SetParent(parent);
    return component;
  }

  // Runs the designer; `body` runs inside its loop, which ends after it.
  void Run(const std::function<void()>& body) {
    QTimer::singleShot(0, [this, body] {
      body();
      editor->IsEditing = false;
    });
    designer->Edit();
  }

  // The widget under report point `at` (a handle, element, band or the
  // report) and `at` in its pixels.
  [[nodiscard]] QWidget* WidgetAt(QPoint at) const {
    QWidget* child = report->childAt(at);
    while (child != nullptr && child->testAttribute(Qt::WA_TransparentForMouseEvents)) child = child->parentWidget();
    return child != nullptr ? child : report;
  }

  // Mouse actions at report points: the press picks the widget under the
  // point, which then gets the moves and the release (as a grab does).
  void Press(QPoint at, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton) {
    grabbed_ = WidgetAt(at);
    QTest::mousePress(grabbed_, button, mods, grabbed_->mapFrom(report, at));
  }
  void Move(QPoint at) { QTest::mouseMove(grabbed_, grabbed_->mapFrom(report, at)); }
  void Release(QPoint at, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(grabbed_, button, mods, grabbed_->mapFrom(report, at));
  }
  void Click(QPoint at, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton) {
    Press(at, mods, button);
    Release(at, mods, button);
  }
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    Press(from, mods);
    Move(to);
    Release(to, mods);
  }
  // A move without a button, as the pointer hovering.
  void Hover(QPoint at) {
    QWidget* widget = WidgetAt(at);
    const QPoint local = widget->mapFrom(report, at);
    QMouseEvent event(QEvent::MouseMove, QPointF(local), QPointF(widget->mapToGlobal(local)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }

  [[nodiscard]] std::vector<vcl::TCustomControl*> Selection() const { return designer->FSelectedList.List(); }

  TempVariantFolder folder;
  std::unique_ptr<vcl::TForm> form;
  report::TQuickRep* report = nullptr;
  report::TQRBand* detail = nullptr;
  report::TQRLabel* label1 = nullptr;
  report::TQRLabel* label2 = nullptr;
  reports::TRepoEdit* editor = nullptr;
  reports::TRepoDesigner* designer = nullptr;

 private:
  QWidget* grabbed_ = nullptr;
};

}  // namespace tabulon::testing
