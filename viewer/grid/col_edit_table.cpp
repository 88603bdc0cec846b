// The table editor's column table SGFields: one row per grid column with
// its TMyOBJ, the toggles and popups of its cells, inserting and deleting
// added columns, growing and shrinking the fonts, its drawing, and writing
// the rows back as the layout's column records.
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

#include "platform/db/data_set.h"
#include "platform/db/field.h"
#include "platform/db/fields.h"
#include "platform/grids/string_grid.h"
#include "platform/rtl/number_text.h"
#include "platform/vcl/menus.h"
#include "services/core/user_texts.h"
#include "services/gui/cell_drawing.h"
#include "services/gui/show_hint.h"
#include "viewer/dialogs/new_field_form.h"
#include "viewer/dialogs/zk_color_dialog_form.h"
#include "viewer/dialogs/zk_font_dialog_form.h"
#include "viewer/grid/col_edit_form.h"
#include "viewer/grid/db_grid_saver.h"
#include "viewer/grid/grid_layout_record.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

using services::LoadUserText;
using vcl::TAlignment;

// The yes/no and alignment texts are more than captions: the cells keep a row's settings as these
// texts, and clicking, drawing and saving compare the cells with them.
constexpr int kTextYes = 64448;           // "Да"
constexpr int kTextNo = 64449;            // "Нет"
constexpr int kTextLeft = 64450;          // "Левое"
constexpr int kTextCentre = 64451;        // "По центру"
constexpr int kTextRight = 64452;         // "Правое"
constexpr int kTextField = 64453;         // "Поле"
constexpr int kTextWidth = 64455;         // "Ширина"
constexpr int kTextVisible = 64456;       // "Видимо"
constexpr int kTextWhatNumber = 64457;    // "Что это за число?"
constexpr int kTextTitle = 64468;         // "Заголовок"
constexpr QSize kCheckFrame(13, 13);      // the sunken box of a yes/no cell
// FillTable raises column IDs to at least 0, so this text can only belong to a row added in this
// session. RowDeletable and WriteColumns recognise new rows by it.
constexpr QLatin1String kNewRowId("-1");  // a column added while the editor is open

// The texts are taken once: painting asks for them per cell.
const QString& Yes() {
  static const QString text = LoadUserText(kTextYes);
  return text;
}
const QString& No() {
  static const QString text = LoadUserText(kTextNo);
  return text;
}
const QString& YesNo(bool on) { return on ? Yes() : No(); }

// Right alignment leaves the switch and shares the final return, which also gives a text for an
// ordinal outside the three cases, as could come from a menu item's Tag. AlignmentOf is the way
// back from text to value.
QString AlignmentName(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taLeftJustify: return LoadUserText(kTextLeft);
    case TAlignment::taCenter: return LoadUserText(kTextCentre);
    case TAlignment::taRightJustify: break;
  }
  return LoadUserText(kTextRight);
}

// Any text other than the left and centre names counts as right.
TAlignment AlignmentOf(const QString& name) {
  if (name == LoadUserText(kTextLeft)) return TAlignment::taLeftJustify;
  if (name == LoadUserText(kTextCentre)) return TAlignment::taCenter;
  return TAlignment::taRightJustify;
}

// The check mark of a "Да" cell: made once, kept for the program's life (an
// image, so it needs no display connection when it goes at exit).
const QImage& CheckButton() {
  static const QImage image = [] {
    QImage mark(9, 9, QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    QPainterPath path(QPointF(1, 4.5));
    path.lineTo(3.5, 7);
    path.lineTo(8, 1.5);
    painter.drawPath(path);
    return mark;
  }();
  return image;
}

// Runs the font editor on `font`; true (and `font` changed) on OK.
bool EditFontInDialog(vcl::TFont& font) {
  TzkFontDialogForm dialog(nullptr);
  dialog.SetSelectedFont(&font);
  QCoreApplication::processEvents();
  if (dialog.ShowModal() != vcl::mrOk) return false;
  dialog.GetSelectedFont(&font);
  return true;
}

// The floor of 1 matters when shrinking: 1 point plus -1 would be 0, a size QFont does not accept.
// The size comes from vcl::FontPointSize because QFont::pointSize() gives -1 for a font set in
// pixels.
void AddPoints(vcl::TFont& font, int points) {
  font.font.setPointSize(std::max(vcl::FontPointSize(font.font) + points, 1));
}

}  // namespace

// Asked from the saver at each call and possibly null, so callers test the result before use.
vcl::TDBGrid* TColEditForm::Grid() const { return saver_.ThisGrid(); }
// Null both when there is no grid and when the grid is of another class; the option pages use this
// to tell whether the TzkDBGrid options apply.
TzkDBGrid* TColEditForm::ZkGrid() const { return dynamic_cast<TzkDBGrid*>(Grid()); }

// The object sits at the row's cell in column 0. A null result marks a heading or blank row, and
// the handlers, the drawing and the saving all skip such rows on that sign.
TMyOBJ* TColEditForm::RowObject(int row) const {
  return row >= 1 ? static_cast<TMyOBJ*>(sg_fields_->Objects(kColId, row)) : nullptr;
}

int TColEditForm::DataRowCount() const {
  int count = 0;
  for (int row = 1; row < sg_fields_->RowCount(); ++row) count += RowObject(row) != nullptr;
  return count;
}

// Stores the pointer without freeing one already there, so the row should have none:
// BitBtnInsertClick passes either the blank row or one just appended.
void TColEditForm::SetRowTexts(int row, const QStringList& texts, TMyOBJ* object) {
  for (int col = 0; col < kColEditColumnCount && col < texts.size(); ++col) sg_fields_->SetCells(col, row, texts[col]);
  sg_fields_->SetObjects(kColId, row, object);
}

// Grid column i goes to table row i + 1, below the headings. The texts hold what can be edited in
// the cells, while fonts and colours go into the row's object, since a cell shows only the font's
// family name.
void TColEditForm::FillTable() {
  const vcl::TDBGrid* grid = Grid();
  const int count = grid != nullptr ? grid->Columns().Count() : 0;
  // A table without grid columns keeps one blank row under its headings.
  sg_fields_->SetRowCount(std::max(count, 1) + 1);
  // Set after the row count, which is at least 2 by now, so one fixed row leaves a row to stand
  // on: 0 columns give 2 rows, 5 columns give 6.
  sg_fields_->SetFixedRows(1);
  const QString headings[kColEditColumnCount] = {
      QString(),
      LoadUserText(kTextField),
      LoadUserText(kTextTitle),
      LoadUserText(kTextWidth),
      LoadUserText(kTextVisible),
      QStringLiteral("Выравнивание"),
      QStringLiteral("Только чтение"),
      QStringLiteral("Выравн.заг."),
      QStringLiteral("Данные"),
      LoadUserText(kTextTitle),
  };
  for (int col = 0; col < kColEditColumnCount; ++col) sg_fields_->SetCells(col, 0, headings[col]);
  for (int i = 0; i < count; ++i) {
    const vcl::TColumn& column = *grid->Columns().Items(i);
    // The initialisers follow the field order of TMyOBJ. They are copies, so editing a row does
    // not touch the grid's column before saving.
    auto* object = new TMyOBJ{column.Font(), column.Title().Font(), column.Color(), column.Title().Color()};
    SetRowTexts(
        i + 1,
        {QString::number(std::max(column.ID(), 0)), column.FieldName().trimmed(), column.Title().Caption().trimmed(),
         QString::number(std::max(column.Width(), 0)), YesNo(column.Visible()), AlignmentName(column.Alignment()),
         YesNo(column.ReadOnly()), AlignmentName(column.Title().Alignment()), object->Font.font.family(),
         object->TitleFont.font.family()},
        object);
  }
}

// Measures the font the table has at this moment, so SetFont must come first. A font 16 pixels
// high gives rows of 20; column 0 gets room for three digits plus 4 pixels.
void TColEditForm::FitTableToFont() {
  const QFontMetrics metrics(sg_fields_->font());
  sg_fields_->SetDefaultRowHeight(metrics.height() + 4);
  sg_fields_->SetColWidths(kColId, metrics.horizontalAdvance(QStringLiteral("000")) + 4);
}

// Only added columns can go: those inserted in this session, marked "-1", and those the saver
// lists as inserted from an earlier layout. Columns that belong to the grid itself can be hidden
// but not deleted.
bool TColEditForm::RowDeletable(int row) const {
  if (RowObject(row) == nullptr) return false;
  const QString id = sg_fields_->Cells(kColId, row);
  return id == kNewRowId || saver_.IsInserted(vcl::TryStrToInt(id).value_or(0));
}

void TColEditForm::UpdateDeleteButton(int row) { bit_btn_delete_->setEnabled(RowDeletable(row)); }

// Uses the row passed in, the one being selected, and not the table's current row. can_select is
// left alone, so no selection is refused.
void TColEditForm::SGFieldsSelectCell(int /*col*/, int row, bool& /*can_select*/) { UpdateDeleteButton(row); }

// Only warns while typing; the text stays in the cell. What stops a bad width from being saved is
// CheckNumbers on "Принять".
void TColEditForm::SGFieldsSetEditText(int col, int /*row*/, const QString& value) {
  if (col == kColWidth && !vcl::TryStrToInt(value)) {
    (void)services::ShowErrorHint(LoadUserText(kTextWhatNumber), QStringLiteral(" "), -1);
  }
}

void TColEditForm::SGFieldsClick(QPoint global_pos) {
  const int col = sg_fields_->Col();
  const int row = sg_fields_->Row();
  if (RowObject(row) == nullptr) return;
  switch (col) {
    case kColVisible:
    case kColReadOnly:
      // The cell's text is the state itself, so toggling swaps the text. Anything other than "Да"
      // becomes "Да".
      sg_fields_->SetCells(col, row, sg_fields_->Cells(col, row) == Yes() ? No() : Yes());
      // Closes the in-place editor, so that the yes/no cell is not left open for typing.
      sg_fields_->SetEditorMode(false);
      break;
    case kColAlignment:
    case kColTitleAlignment: popup_alignment_->popup(global_pos); break;
    case kColFont:
    case kColTitleFont: popup_params_->popup(global_pos); break;
    default: break;
  }
}

// Writes to the current cell without testing its column. It relies on SGFieldsClick, which opens
// this popup only on the two alignment columns.
void TColEditForm::NAlignmentLeftJustifyClick(vcl::TComponent* sender) {
  const int row = sg_fields_->Row();
  if (sender == nullptr || RowObject(row) == nullptr) return;
  sg_fields_->SetCells(sg_fields_->Col(), row, AlignmentName(static_cast<TAlignment>(sender->Tag())));
}

// The reference points into the row's object, so an accepted dialog changes the row directly. The
// cell's text is then set to the new family to keep the two in step.
void TColEditForm::N1Click() {
  const int col = sg_fields_->Col();
  const int row = sg_fields_->Row();
  TMyOBJ* object = RowObject(row);
  if (object == nullptr || (col != kColFont && col != kColTitleFont)) return;
  vcl::TFont& font = col == kColFont ? object->Font : object->TitleFont;
  if (EditFontInDialog(font)) sg_fields_->SetCells(col, row, font.font.family());
}

void TColEditForm::N2Click() {
  const int col = sg_fields_->Col();
  TMyOBJ* object = RowObject(sg_fields_->Row());
  if (object == nullptr || (col != kColFont && col != kColTitleFont)) return;
  // A colour does not show in any cell text, so no SetCells call would repaint the row; the table
  // has to be redrawn explicitly.
  if (EditColorDialog(col == kColFont ? object->Color : object->TitleColor)) sg_fields_->InvalidateGrid();
}

// Takes the editor's current font and colour, including changes not saved yet. With the colour
// equal to the baseline again, the row follows later choices in EditColorSelect or
// EditFixedColorSelect.
void TColEditForm::N3Click() {
  const int col = sg_fields_->Col();
  const int row = sg_fields_->Row();
  TMyOBJ* object = RowObject(row);
  if (object == nullptr) return;
  if (col == kColFont) {
    object->Color = grid_color_;
    object->Font = editor_font_;
    sg_fields_->SetCells(col, row, object->Font.font.family());
  } else if (col == kColTitleFont) {
    object->TitleColor = fixed_color_;
    object->TitleFont = editor_title_font_;
    sg_fields_->SetCells(col, row, object->TitleFont.font.family());
  }
}

// Changes the grid's font and the preview, not the fonts the rows keep. The table is refitted
// after SetFont because the row height is measured from its new font.
void TColEditForm::EditFontClick() {
  if (!EditFontInDialog(editor_font_)) return;
  edit_font_->setText(editor_font_.font.family());
  sg_fields_->SetFont(editor_font_);
  FitTableToFont();
}

// The table itself is shown in the data font, so a new title font needs no refitting; it is used
// for new and reset rows and at saving.
void TColEditForm::EditTitleFontClick() {
  if (EditFontInDialog(editor_title_font_)) edit_title_font_->setText(editor_title_font_.font.family());
}

void TColEditForm::GrowFonts(int points) {
  // No font goes below 1 point.
  AddPoints(editor_font_, points);
  AddPoints(editor_title_font_, points);
  for (int row = 1; row < sg_fields_->RowCount(); ++row) {
    // Each row keeps its own size and moves by the same step: with 1 point added, fonts of 8 and
    // 12 become 9 and 13.
    if (TMyOBJ* object = RowObject(row)) {
      AddPoints(object->Font, points);
      AddPoints(object->TitleFont, points);
    }
  }
  sg_fields_->SetFont(editor_font_);
  FitTableToFont();
  sg_fields_->InvalidateGrid();
}

void TColEditForm::SpeedButtonIncFontClick() { GrowFonts(1); }
void TColEditForm::SpeedButtonDecFontClick() { GrowFonts(-1); }

// The button's enabled state carries the RowDeletable result for the current row, so testing it
// here protects the grid's own columns also when the handler is called directly.
void TColEditForm::BitBtnDeleteClick() {
  const int row = sg_fields_->Row();
  if (!bit_btn_delete_->isEnabled() || RowObject(row) == nullptr) return;
  delete RowObject(row);
  // Cleared before the row is moved or blanked, so that drawing or counting in between cannot meet
  // a freed object.
  sg_fields_->SetObjects(kColId, row, nullptr);
  const int last = sg_fields_->RowCount() - 1;
  if (last <= 1) {
    // The only row: it stays, blank.
    for (int col = 0; col < kColEditColumnCount; ++col) sg_fields_->SetCells(col, row, QString());
  } else {
    // The row goes to the end (its texts and height with it) and is cut off.
    const int col = sg_fields_->Col();
    // With 5 rows and row 2 deleted, last is 4: row 2 moves to 4, the rows below it move up, and
    // the count drops to 4. The focus stays on row 2, now the next column; after deleting row 4 it
    // goes to row 3.
    sg_fields_->MoveRow(row, last);
    sg_fields_->SetRowCount(last);
    sg_fields_->FocusCell(col, std::min(row, last - 1));
  }
  // The current row may show another column now even if its number is the same, so the button is
  // judged again.
  UpdateDeleteButton(sg_fields_->Row());
}

// Adds a row to the table only; the grid gets the column when the layout is saved and rebuilt.
// Without a data source or data set the field list is empty, but the dialog still opens.
void TColEditForm::BitBtnInsertClick() {
  TNewFieldForm dialog(nullptr);
  if (const vcl::TDBGrid* grid = Grid(); grid != nullptr && grid->DataSource() != nullptr) {
    if (db::TDataSet* dataset = grid->DataSource()->DataSet()) {
      const db::TFields& fields = dataset->Fields();
      for (int i = 0; i < fields.Count(); ++i) dialog.EditField()->addItem(fields[i]->FieldName());
    }
  }
  // QComboBox makes the first item added to an empty box current. Resetting to -1 leaves nothing
  // preselected, so OK without a choice gives an empty name and adds no row.
  dialog.EditField()->setCurrentIndex(-1);
  if (dialog.ShowModal() != vcl::mrOk) return;
  const QString name = dialog.EditField()->currentText();
  if (name.isEmpty()) return;

  // An empty table reuses its blank row 1; otherwise the new row goes to the end. With a row count
  // of 4 the row is 4 and the count grows to 5.
  const int row = DataRowCount() == 0 ? 1 : sg_fields_->RowCount();
  if (row >= sg_fields_->RowCount()) sg_fields_->SetRowCount(row + 1);
  const QString left = AlignmentName(TAlignment::taLeftJustify);
  // Starts with the editor's fonts and colours, so the new row counts as following the grid until
  // it gets its own.
  auto* object = new TMyOBJ{editor_font_, editor_title_font_, grid_color_, fixed_color_};
  SetRowTexts(row,
              {kNewRowId, name, name, QStringLiteral("50"), Yes(), left, No(), left, object->Font.font.family(),
               object->TitleFont.font.family()},
              object);
  sg_fields_->FocusCell(kColField, row);
  UpdateDeleteButton(sg_fields_->Row());
}

// Paints only the yes/no cells and the two font cells, over what the table has drawn; headings,
// blank rows and other columns are left as they are.
void TColEditForm::SGFieldsDrawCell(QPainter& canvas, int col, int row, const QRect& rect,
                                    vcl::TGridDrawState /*state*/) {
  const TMyOBJ* object = RowObject(row);
  if (object == nullptr) return;
  if (col == kColVisible || col == kColReadOnly) {
    canvas.fillRect(rect, vcl::ColorToQColor(sg_fields_->Color()));
    // Half of 13 is 6 in whole numbers, so the frame reaches 6 pixels to each side of the cell's
    // centre.
    const QRect box(rect.center() - QPoint(kCheckFrame.width() / 2, kCheckFrame.height() / 2), kCheckFrame);
    canvas.save();
    // Dark lines at the top and left and light ones at the bottom and right make the box look
    // sunken. The surrounding save and restore keep the pens from leaking into later cells.
    canvas.setPen(vcl::ColorToQColor(vcl::clBtnShadow));
    canvas.drawLine(box.topLeft(), box.topRight());
    canvas.drawLine(box.topLeft(), box.bottomLeft());
    canvas.setPen(vcl::ColorToQColor(vcl::clBtnHighlight));
    canvas.drawLine(box.bottomLeft(), box.bottomRight());
    canvas.drawLine(box.topRight(), box.bottomRight());
    canvas.restore();
    if (sg_fields_->Cells(col, row) == Yes()) {
      const QImage& mark = CheckButton();
      // The 9-pixel mark starts 4 pixels before the centre and is shifted by 1, so it covers -3 to
      // +5 around it and stays inside the frame, which spans -6 to +6.
      canvas.drawImage(box.center() - QPoint(mark.width() / 2, mark.height() / 2) + QPoint(1, 1), mark);
    }
  } else if (col == kColFont || col == kColTitleFont) {
    const bool data = col == kColFont;
    const vcl::TFont& font = data ? object->Font : object->TitleFont;
    // The cell is a sample of the column: its own background, font and font colour, with the
    // family name as the text.
    canvas.fillRect(rect, vcl::ColorToQColor(data ? object->Color : object->TitleColor));
    canvas.save();
    canvas.setFont(font.font);
    canvas.setPen(vcl::ColorToQColor(font.color));
    services::DrawTextInRect(canvas, rect, font.font.family(), TAlignment::taLeftJustify, vcl::TTextLayout::tlCenter);
    canvas.restore();
  }
}

// Turns each row with an object into one record, in table order, then tells the saver how many
// there were and has the grid rebuilt from them. BitBtnOkClick has checked the widths beforehand,
// so the conversions here are not expected to raise.
void TColEditForm::WriteColumns() {
  int count = 0;
  for (int row = 1; row < sg_fields_->RowCount(); ++row) {
    const TMyOBJ* object = RowObject(row);
    if (object == nullptr) continue;
    const QString id = sg_fields_->Cells(kColId, row);
    TColumnValues values;
    // A new row's "-1" becomes 0 in the record, so the ID no longer tells that the row is new;
    // FInserted carries that, which is why it is taken from the cell text below.
    values.ID = std::max(vcl::TryStrToInt(id).value_or(0), 0);
    // Counts only saved rows, so the numbers run from 0 without gaps and the final count equals
    // the number of records.
    values.Nomer = count++;
    values.FieldName = sg_fields_->Cells(kColField, row);
    values.ColumnName = sg_fields_->Cells(kColTitle, row);
    values.Width = std::max(vcl::StrToInt(sg_fields_->Cells(kColWidth, row)), 0);
    // Visibility is tested against "Нет" and read-only against "Да", so a text that is neither
    // leaves the column visible and editable.
    values.pVisible = sg_fields_->Cells(kColVisible, row) != No();
    values.AlignMent = AlignmentOf(sg_fields_->Cells(kColAlignment, row));
    values.ReadOnly = sg_fields_->Cells(kColReadOnly, row) == Yes();
    values.Title_AlignMent = AlignmentOf(sg_fields_->Cells(kColTitleAlignment, row));
    values.Color = object->Color;
    // The parent values are the grid-wide ones as they stand in the editor. They travel with the
    // column's own font and colour, so a record holds both sides.
    values.ParentColor = sg_fields_->Color();
    values.Font = object->Font;
    values.ParentFont = sg_fields_->Font();
    values.TitleColor = object->TitleColor;
    values.ParentTitleColor = fixed_color_;
    values.TitleFont = object->TitleFont;
    values.ParentTitleFont = editor_title_font_;
    values.FInserted = id == kNewRowId || saver_.IsInserted(values.ID);
    saver_.SetValues(values);
  }
  saver_.EndValues(count);

  // The columns restoring created for added ones go; rebuilding the grid
  // from the records creates the table's added columns again.
  if (vcl::TDBGrid* grid = Grid()) {
    // Must run while the saver still has its list of inserted IDs, hence before ClearInserted.
    const std::vector<int> added = saver_.Inserted();
    for (const int id : added) {
      // The column is looked up by ID each time because every deletion shifts the indexes after
      // it. An ID with no column in the grid is passed over.
      if (vcl::TColumn* column = grid->Columns().FindItemID(id)) grid->Columns().Delete(column->Index());
    }
  }
  saver_.ClearInserted();
  saver_.RestoreGrid();
}

}  // namespace tabulon::viewer
