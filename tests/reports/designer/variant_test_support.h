// Test support of the designer's variant commands: scripted answers to the
// modal forms and to the message and confirmation boxes, caught alerts,
// and a host form with a report, its editor, designer and tool window over
// a variant folder of its own. GUI thread only.
#pragma once

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <deque>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/form.h"
#include "reports/designer/qr_edit_panel_form.h"
#include "reports/designer/repo_designer.h"
#include "services/gui/confirm_form.h"
#include "services/gui/message_form.h"
#include "services/gui/modal_form.h"
#include "services/gui/modal_responder.h"
#include "services/gui/show_hint.h"
#include "tests/reports/editor/variant_fixture.h"

namespace tabulon::testing {

// Answers each modal form with the next step and records the class of
// every form shown; a form shown when no step is left is cancelled (it is
// closed by the seam) and recorded all the same.
class FormScript {
 public:
  using Step = std::function<void(vcl::TForm& form)>;
  explicit FormScript(std::vector<Step> steps)
      : steps_(steps.begin(), steps.end()), responder_([this](vcl::TForm& form) {
          shown.push_back(form.ClassName());
          if (steps_.empty()) return;
          const Step step = std::move(steps_.front());
          steps_.pop_front();
          step(form);
        }) {}

  std::vector<QString> shown;

 private:
  std::deque<Step> steps_;
  services::ScopedModalFormResponder responder_;
};

// Clicks the form's button of that object name.
inline FormScript::Step Click(const char* button) {
  return [button](vcl::TForm& form) {
    auto* target = form.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(target, nullptr) << button;
    target->click();
  };
}

// What a message or confirmation box showed.
struct BoxShown {
  QString title;
  QString text;
  QString third;  // the confirmation's third button, empty when hidden
  bool operator==(const BoxShown&) const = default;
};

inline void PrintTo(const BoxShown& box, std::ostream* out) {
  *out << "{" << box.title.toStdString() << " | " << box.text.toStdString() << " | " << box.third.toStdString() << "}";
}

// Answers each box with the next result code and records what it showed;
// a box past the last answer is cancelled.
class BoxScript {
 public:
  explicit BoxScript(std::vector<int> answers)
      : answers_(answers.begin(), answers.end()), responder_([this](QDialog& dialog) {
          BoxShown box{dialog.windowTitle(), QString(), QString()};
          if (auto* confirm = dynamic_cast<services::TConfirmForm1*>(&dialog)) {
            box.text = confirm->LabelText()->text();
            if (!confirm->BtnIgnore()->isHidden()) box.third = confirm->BtnIgnore()->text();
          } else if (auto* message = dynamic_cast<services::TMessageForm*>(&dialog)) {
            box.text = message->Labmess()->text();
          }
          shown.push_back(box);
          if (answers_.empty()) return;
          const int answer = answers_.front();
          answers_.pop_front();
          dialog.done(answer);
        }) {}

  std::vector<BoxShown> shown;

 private:
  std::deque<int> answers_;
  services::ScopedModalResponder responder_;
};

// Catches the alerts for the life of the object.
class CaughtHints {
 public:
  CaughtHints()
      : previous_(services::SetHintSink([this](const services::HintRequest& request) {
          requests.push_back(request);
          return true;
        })) {}
  ~CaughtHints() { services::SetHintSink(std::move(previous_)); }
  CaughtHints(const CaughtHints&) = delete;
  CaughtHints& operator=(const CaughtHints&) = delete;

  std::vector<services::HintRequest> requests;

 private:
  services::HintSink previous_;
};

// The host form of a report with its designer and tool window, editing the
// variant "A4" of the report "Invoice" in a variant folder of its own.
struct DesignerHost {
  TempVariantFolder folder;
  VariantHost host;
  reports::TRepoDesigner& designer = reports::TRepoDesigner::Of(*host.editor);
  reports::TQREditPanelForm& panel = designer.PanelForm();

  // Puts the tool window's close handler on the host form, keeping the
  // one it had, as opening the designer does.
  void HookClose() {
    panel.FOldOnClose = host.form->OnClose;
    host.form->OnClose = {
        [this](vcl::TComponent* sender, vcl::TCloseAction& action) { panel.ThOnClose(sender, action); }, &panel};
  }
};

inline QByteArray FileBytes(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
  file.write(bytes);
}

}  // namespace tabulon::testing
