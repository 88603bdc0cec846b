// The report editor component: creation with its export filters, attaching
// to the report (host form, scroll box), removal notices, element
// parameters and the label caption helper.
#include "reports/editor/repo_edit.h"

#include <QEvent>
#include <QScrollArea>

#include "platform/report/qr_export_filters.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/form.h"
#include "services/gui/show_hint.h"

namespace tabulon::reports {

namespace {

// The export filters the editor puts on its owner: class name and format,
// in the order they are made.
struct FilterKind {
  const char* class_name;
  const char* extension;
};
constexpr FilterKind kFilterKinds[] = {
    {"TQRCSVFilter", "CSV"},  {"TQRXLSFilter", "XLS"},  {"TQRRTFFilter", "RTF"}, {"TQRWMFFilter", "WMF"},
    {"TQRTextFilter", "TXT"}, {"TQRHTMLFilter", "HTM"}, {"TQRPDFFilter", "PDF"},
};

// Watches the host form: keeps the scroll box filling its client area and
// calls the editor's close handler once the form has been closed (hidden
// by its close). Owned by the form.
class HostWatch : public QObject {
 public:
  HostWatch(TRepoEdit* editor, QWidget* form, QScrollArea* box) : QObject(form), editor_(editor), box_(box) {
    form->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* form = static_cast<QWidget*>(watched);
    // A form with a layout (the designer's) places the box itself.
    if (event->type() == QEvent::Resize && box_ != nullptr && form->layout() == nullptr) {
      box_->setGeometry(form->rect());
    }
    if (event->type() == QEvent::Hide && form->isHidden()) editor_->HostFormClose();
    return false;
  }

 private:
  TRepoEdit* editor_;
  QPointer<QScrollArea> box_;
};

}  // namespace

TDopParam::TDopParam(vcl::TComponent* owner) : vcl::TComponent(owner) {}

int TVarStrings::Add(const QString& line) {
  lines_.push_back(line);
  objects_.emplace_back();
  return Count() - 1;
}

int TVarStrings::AddObject(const QString& line, const TVarListObject& object) {
  lines_.push_back(line);
  objects_.emplace_back(object);
  return Count() - 1;
}

void TVarStrings::Clear() {
  lines_.clear();
  objects_.clear();
}

const TVarListObject* TVarStrings::Objects(int index) const {
  const auto& object = objects_.at(static_cast<size_t>(index));
  return object ? &*object : nullptr;
}

void TVarStrings::SetObject(int index, const TVarListObject& object) {
  objects_.at(static_cast<size_t>(index)) = object;
}

int TVarStrings::IndexOfName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    const QString& line = lines_[static_cast<size_t>(i)];
    const qsizetype eq = line.indexOf(u'=');
    if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

TRepoEdit::TRepoEdit(vcl::TComponent* owner) : vcl::TComponent(owner) {
  if (owner != nullptr && owner->IsDesigning()) return;
  // The filters belong to the owner (the form or report), as they would be
  // dropped there; an editor without owner keeps them itself.
  vcl::TComponent* filter_owner = owner != nullptr ? owner : this;
  for (const FilterKind& kind : kFilterKinds) {
    new report::TQRExportFilterComponent(filter_owner, QString::fromLatin1(kind.class_name),
                                         QString::fromLatin1(kind.extension));
  }
}

TRepoEdit::~TRepoEdit() {
  // The report is not the editor's: it leaves the scroll box before the box
  // (and the host form the editor made) go.
  DetachReport();
  delete close_watch_.data();
  delete scroll_box_.data();
}

void TRepoEdit::Loaded() {
  vcl::TComponent::Loaded();
  if (IsDesigning() || FThReport != nullptr) return;
  vcl::TComponent* owner = Owner();
  auto* owner_report = dynamic_cast<report::TQuickRep*>(owner);
  auto* owner_form = dynamic_cast<vcl::TForm*>(owner);
  report::TQuickRep* report = owner_report;
  if (owner_report == nullptr && owner_form != nullptr) {
    for (int i = 0; i < owner_form->ComponentCount() && report == nullptr; ++i) {
      report = dynamic_cast<report::TQuickRep*>(owner_form->Components(i));
    }
  }
  if (owner_report == nullptr && owner_form == nullptr) {
    services::ShowErrorHint(QStringLiteral("Данный компонент может лежать или на форме, или на отчете!"),
                            QStringLiteral("Ошибка в ") + ClassName(), -1);
    return;
  }
  // A form without a report: nothing to attach to; the operations that
  // need the report say so (CheckAttached).
  if (report == nullptr) return;

  vcl::TForm* host = owner_form;
  if (host == nullptr) {
    host = new vcl::TForm(this);
    host->SetName(QStringLiteral("OpenWithRepoEdit_") + report->Name());
  }
  FThReport = report;
  FThForm = host;
  report->FreeNotification(this);
  host->FreeNotification(this);
  // The scroll box fills the host form's client area and shows the report.
  auto* box = new QScrollArea(host);
  box->setObjectName(QStringLiteral("RepoEditScrollBox"));
  box->setGeometry(host->rect());
  scroll_box_ = box;
  box->setWidget(report);
  report->show();
  box->show();
  close_watch_ = new HostWatch(this, host, box);
}

vcl::TComponent* TRepoEdit::GetElementsOwner() const {
  CheckAttached();
  if (FThForm != nullptr && FThReport->Owner() == FThForm) return FThForm;
  return FThReport;
}

void TRepoEdit::CheckAttached() const {
  if (FThReport == nullptr) {
    throw ERepoEditError(QStringLiteral("The report editor \"%1\" has no report: it must lie on a report or on a "
                                        "form that carries one")
                             .arg(Name()));
  }
}

void TRepoEdit::HostFormClose() { IsEditing = false; }

void TRepoEdit::FreeElementsOwner() {
  // Deleting the host form deletes this editor (the form owns it);
  // deleting the report deletes it when the report owns it. Nothing of
  // this object is used past the delete.
  delete GetElementsOwner();
}

void TRepoEdit::DetachReport() {
  if (scroll_box_ == nullptr || FThReport == nullptr) return;
  if (scroll_box_->widget() == FThReport) {
    QWidget* report = scroll_box_->takeWidget();
    report->setParent(nullptr);
  }
}

void TRepoEdit::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
  if (operation != vcl::TOperation::opRemove || component == nullptr) return;
  if (FthPanel != nullptr && component->AsObject() == FthPanel.data()) FthPanel = nullptr;
  if (component == FThReport) {
    DetachReport();
    FThReport = nullptr;
  }
  if (component == FThForm) {
    // The form is going: the report leaves the box before the form's
    // widgets (the box among them) go.
    DetachReport();
    FThForm = nullptr;
  }
}

void TRepoEdit::SetDopParam(vcl::TComponent* sender, const QString& param_name, const QString& param_value) {
  if (sender == nullptr) return;
  for (int i = 0; i < sender->ComponentCount(); ++i) {
    auto* param = dynamic_cast<TDopParam*>(sender->Components(i));
    if (param != nullptr && param->ParamName == param_name) {
      param->Value = param_value;
      return;
    }
  }
  auto* param = new TDopParam(sender);
  param->ParamName = param_name;
  param->Value = param_value;
}

QString TRepoEdit::GetDopParam(vcl::TComponent* sender, const QString& param_name) const {
  if (sender == nullptr) return QString();
  for (int i = 0; i < sender->ComponentCount(); ++i) {
    const auto* param = dynamic_cast<const TDopParam*>(sender->Components(i));
    if (param != nullptr && param->ParamName.compare(param_name, Qt::CaseInsensitive) == 0) return param->Value;
  }
  return QString();
}

void TRepoEdit::SaveDopParams(vcl::TComponent* sender, vcl::TStringList& param_list) const {
  if (sender == nullptr) return;
  for (int i = 0; i < sender->ComponentCount(); ++i) {
    const auto* param = dynamic_cast<const TDopParam*>(sender->Components(i));
    if (param != nullptr) param_list.SetValues(param->ParamName, param->Value);
  }
}

bool TRepoEdit::SetQRLabelCaption(const QString& lab_name, const QString& caption) {
  if (FThForm == nullptr || lab_name.isEmpty()) return false;
  for (int i = 0; i < FThForm->ComponentCount(); ++i) {
    auto* label = dynamic_cast<report::TQRLabel*>(FThForm->Components(i));
    if (label != nullptr && label->Name().compare(lab_name, Qt::CaseInsensitive) == 0) {
      label->SetCaption(caption);
      return true;
    }
  }
  return false;
}

namespace {
TRepoEdit::EditHook& EditHookSlot() {
  static TRepoEdit::EditHook hook;
  return hook;
}
}  // namespace

TRepoEdit::EditHook TRepoEdit::SetEditHook(EditHook hook) {
  EditHook previous = std::move(EditHookSlot());
  EditHookSlot() = std::move(hook);
  return previous;
}

void TRepoEdit::Edit() {
  CheckAttached();
  if (!EditHookSlot()) throw ERepoEditError(QStringLiteral("The report designer is not available"));
  EditHookSlot()(*this);
}

}  // namespace tabulon::reports
