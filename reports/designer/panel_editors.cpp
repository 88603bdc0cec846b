// The tool window's editor buttons: the content editor of the first
// selected element (field list, file dialog, expression builder or text
// form), its extra-properties editor (picture, shape, barcode) and the
// font dialog. Dialogs go through the modal seams.
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include "platform/db/data_set.h"
#include "platform/db/field.h"
#include "platform/db/fields.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/modal_result.h"
#include "platform/vcl/file_dialog.h"
#include "reports/barcode/re_barcode.h"
#include "reports/designer/forms/edit_barcode_form.h"
#include "reports/designer/forms/expression_builder.h"
#include "reports/designer/forms/get_memo_text_form.h"
#include "reports/designer/panel_elements.h"
#include "reports/designer/qr_edit_panel_form.h"
#include "reports/designer/repo_designer.h"
#include "reports/editor/forms/edit_shape_form.h"
#include "reports/editor/forms/re_fields_list_form.h"
#include "reports/editor/repo_edit.h"
#include "services/gui/modal_responder.h"

namespace tabulon::reports {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// Asks for a file to open, starting from `current`; nullopt when cancelled.
std::optional<QString> AskFile(QWidget* parent, const QString& title, const QString& filter, const QString& current,
                               const QString& default_suffix) {
  // Uses Qt's own dialog, not the platform's, and runs it through ExecModal like any other modal
  // window. Only one existing file can be chosen.
  QFileDialog dialog(parent, title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The filter arrives as one string of label and pattern pairs split by bars, and is turned into
  // the list of filters Qt expects.
  dialog.setNameFilters(vcl::QtFileFilters(filter));
  if (!default_suffix.isEmpty()) dialog.setDefaultSuffix(default_suffix);
  if (!current.isEmpty()) dialog.selectFile(current);
  if (services::ExecModal(dialog) != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  // An accepted dialog without a file counts as cancelled, so front() is never called on an empty
  // list.
  if (files.isEmpty()) return std::nullopt;
  return files.front();
}

// The fields of every dataset owned by `owner`.
QStringList FieldNames(vcl::TComponent* owner) {
  // Goes through the components in owner order and skips those that are not datasets. Names are
  // not made unique: two datasets that each have a field ID give ID twice. A null owner gives an
  // empty list.
  QStringList names;
  if (owner == nullptr) return names;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    auto* data_set = dynamic_cast<db::TDataSet*>(owner->Components(i));
    if (data_set == nullptr) continue;
    for (const db::TField* field : data_set->Fields()) names.append(field->FieldName());
  }
  return names;
}

// Returns nullopt on cancel, which leaves the content alone. OK with no current row returns an
// empty string instead, which clears the field name.
std::optional<QString> EditDataField(TQREditPanelForm* panel, const QString& content, vcl::TComponent* owner) {
  TreFieldsListForm form(panel);
  for (const QString& name : FieldNames(owner)) {
    // Passing the list as parent adds the item to it and gives it ownership, so nothing is deleted
    // by hand. When a name occurs twice, the last match ends up current because the loop runs on.
    auto* item = new QListWidgetItem(name, form.List);
    if (name == content) form.List->setCurrentItem(item);
  }
  if (form.ShowModal() != vcl::mrOk) return std::nullopt;
  const QListWidgetItem* item = form.List->currentItem();
  return item != nullptr ? item->text() : QString();
}

std::optional<QString> EditText(TQREditPanelForm* panel, const QString& content) {
  TGetMemoTextForm form(panel);
  // Without the memo there is nothing to edit, so the form is not shown and the result is the same
  // as a cancel.
  if (form.Memo1 == nullptr) return std::nullopt;
  form.Memo1->setPlainText(content);
  if (form.ShowModal() != vcl::mrOk) return std::nullopt;
  return form.Memo1->toPlainText();
}

}  // namespace

// Picks an editor by the kind of the first selected element, starting from the text in the content
// box. The result is put back through that box, not written to the element here.
void TQREditPanelForm::BtnEditCaptionClick() {
  const std::vector<vcl::TCustomControl*> selection = Selection();
  if (selection.empty()) return;
  vcl::TCustomControl* first = selection.front();
  const QString content = EditCaption->text();
  const TPanelKinds kinds = PanelKindsOf(first);
  std::optional<QString> result;
  // The order matters, since one element has several kinds. A TQRDBText carries pkText as well as
  // pkDBText, and would get the plain text form if pkText were tested first. Expressions and memos
  // also carry pkText, so that test comes last and is left with labels and system data.
  if ((kinds & pkDBText) != 0) {
    result = EditDataField(this, content, first->Owner());
  } else if ((kinds & (pkMemo | pkRich)) != 0) {
    // For memos and rich texts the content is the name of the file holding the text, so a file is
    // asked for rather than the text itself.
    result = AskFile(this, U("Текст должен лежать в файле:"),
                     U("Все (*.*)|*.*|Текстовые файлы (*.txt)|*.txt|Rich Файлы (*.rtf)|*.rtf"), content, QString());
  } else if ((kinds & (pkExpr | pkBarcode | pkGroup)) != 0) {
    QString expression = content;
    TExpressionBuilderOptions options;
    options.Caption = (kinds & pkGroup) != 0 ? U("Введите выражение смены группы") : U("Введите выражение");
    options.DataForm = Designer().Editor().GetElementsOwner();
    // With no report loaded, the builder gets a null environment.
    options.Environment = Designer().Report() != nullptr ? &Designer().Report()->Functions() : nullptr;
    options.Parent = this;
    // The builder edits the string in place; it is taken over only when the builder reports
    // success.
    if (ExecuteExpressionBuilder(expression, options)) result = expression;
  } else if ((kinds & pkText) != 0) {
    result = EditText(this, content);
  }
  // Empty after a cancel, and also for kinds with no editor, such as a band that is not a group.
  if (!result) return;
  // The content box applies the new content.
  if (EditCaption->text() != *result) {
    EditCaption->setText(*result);
  } else {
    EditCaptionChange();
  }
}

// Pictures go through the content box, while shapes and barcodes are edited on a copy inside the
// form. Only the first selected element gets the new shape or barcode properties.
void TQREditPanelForm::BtnDopParamsClick() {
  const std::vector<vcl::TCustomControl*> selection = Selection();
  if (selection.empty()) return;
  vcl::TCustomControl* first = selection.front();
  if (dynamic_cast<report::TQRImage*>(first) != nullptr) {
    const std::optional<QString> file = AskFile(
        this, U("Выбирайте файл с картинкой"),
        U("Images (*.bmp;*.ico;*.emf;*.wmf,*.jpg)|*.bmp;*.ico;*.emf;*.wmf;*.jpg|Bitmaps (*.bmp)|*.bmp|Icons "
          "(*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|Jpeg Files (*.jpg)|*.jpg|All Files "
          "(*.*)|*.*"),
        EditCaption->text(), QStringLiteral("BMP"));
    if (file) {
      if (EditCaption->text() != *file) {
        EditCaption->setText(*file);
      } else {
        EditCaptionChange();
      }
    }
  } else if (auto* shape = dynamic_cast<report::TQRShape*>(first)) {
    TEditShapeForm form(this);
    // The form's preview takes the shape's four properties, and CheckButtons runs after them so
    // that it sees the loaded values. They are copied back only on OK, so a cancel leaves the
    // shape as it was.
    form.SeeImage->SetShape(shape->Shape());
    form.SeeImage->SetBrush(shape->Brush());
    form.SeeImage->SetPen(shape->Pen());
    form.SeeImage->SetRoundFactor(shape->RoundFactor());
    form.CheckButtons();
    if (form.ShowModal() == vcl::mrOk) {
      shape->SetShape(form.SeeImage->Shape());
      shape->SetBrush(form.SeeImage->Brush());
      shape->SetPen(form.SeeImage->Pen());
      shape->SetRoundFactor(form.SeeImage->RoundFactor());
      shape->update();
    }
  } else if (auto* code = dynamic_cast<TREBarcode*>(first)) {
    TEditBarCodeForm form(this);
    form.Environment = Designer().Report() != nullptr ? &Designer().Report()->Functions() : nullptr;
    form.DataForm = Designer().Editor().GetElementsOwner();
    // The first argument is the source: the element fills the form's barcode before it is shown,
    // and the reverse call after OK writes the edits back.
    CopyBarcodeProperties(*code, *form.EditBarcode);
    form.CheckButtons();
    if (form.ShowModal() == vcl::mrOk) {
      CopyBarcodeProperties(*form.EditBarcode, *code);
      code->update();
    }
  }
  // Runs after a cancel too. It matters most after OK on a shape, whose type name appears in the
  // content box and would otherwise be out of date.
  SetEditorButtons();
}

void TQREditPanelForm::BtnFontClick() {
  const std::vector<vcl::TCustomControl*> selection = Selection();
  if (selection.empty()) return;
  // The first element supplies the starting font. If it has none, no dialog opens.
  const std::optional<vcl::TFont> start = ElementFont(selection.front());
  if (!start) return;
  QFontDialog dialog(start->font, this);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  if (services::ExecModal(dialog) != QDialog::Accepted) return;
  // Starts from the whole old font because the dialog returns only a QFont. The colour is kept
  // apart from it, so every selected element also takes the first one's colour.
  vcl::TFont font = *start;
  font.font = dialog.selectedFont();
  // Elements without a font make SetElementFont return false and are passed over.
  for (vcl::TCustomControl* e : selection) SetElementFont(e, font);
  Refresh();
}

}  // namespace tabulon::reports
