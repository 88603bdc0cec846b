// The column picker: its controls, filling the rows, marks by mouse and
// menu, moving rows, the status text, drawing the marks and loading and
// storing column sets.
#include "viewer/columns/save_table_get_columns_form.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

#include "platform/db/data_set.h"
#include "platform/db/field.h"
#include "platform/dbctrls/db_grid.h"
#include "platform/dbctrls/grid_columns.h"
#include "platform/grids/string_grid.h"
#include "platform/vcl/canvas_text.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/menus.h"
#include "services/core/file_names.h"
#include "services/core/user_texts.h"
#include "services/gui/form_saver.h"
#include "services/gui/show_hint.h"
#include "viewer/columns/table_saver_read_var_columns_form.h"

namespace tabulon::viewer {
namespace {

constexpr int kWidth = 420;  // the picker's width is fixed
constexpr int kHeight = 400;
constexpr int kMinHeight = 260;
constexpr int kMarkColWidth = 16;
constexpr int kRowHeight = 16;
constexpr int kStatusHeight = 20;

constexpr int kTextSaveColumns = 64424;   // "Сохранить колонки:"
constexpr int kTextMarkAll = 64425;       // "Пометить все"
constexpr int kTextUnmarkAll = 64426;     // "Снять все пометки"
constexpr int kTextShowResult = 64427;    // "Показать результирующую таблицу"
constexpr int kTextColumnTitle = 64428;   // "Заголовок колонки"
constexpr int kTextLoadSettings = 64429;  // "Загрузить настройки"
constexpr int kTextSaveSettings = 64430;  // "Сохранить настройки"
constexpr int kTextField = 64453;         // "Поле"
constexpr int kTextColumn = 64454;        // "Колонка"
constexpr int kTextCannotSave = 64502;    // "Не могу сохранить данные"

// Any non-empty text in column 0 counts as a mark; IsMarked and PickerRows test only for
// emptiness. The visible box is painted by DrawMarkBox, not taken from this text.
const QString kMark = QStringLiteral(" v");

// The parent owns the new button, and Qt deletes it together with the parent.
QToolButton* NewSpeedButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolTip(hint);
  button->setAutoRaise(true);
  return button;
}

// Each data row keeps its identity as an untyped pointer in the object slot of column 0. It is
// null for a row that stands for nothing, so callers must check the result.
const TPickerRowObject* ObjectOf(const vcl::TStringGrid& grid, int row) {
  return static_cast<const TPickerRowObject*>(grid.Objects(0, row));
}

// A row made from a grid column reaches its field through the column, and only a row made from a
// dataset uses `field` directly. The result can be null, and PickerRows then stores an empty field
// name.
db::TField* FieldOf(const TPickerRowObject* object) {
  if (object == nullptr) return nullptr;
  if (object->column != nullptr) return object->column->Field();
  return object->field;
}

// A sunken box in the window colour, a black dot inside when marked.
void DrawMarkBox(QPainter& canvas, const QRect& cell, bool marked) {
  // In a 16 by 16 cell at the origin the centre is (7, 7), so the box covers pixels 2 to 13 both
  // ways and leaves two pixels free on each side.
  const QRect box(cell.center().x() - 5, cell.center().y() - 5, 12, 12);
  canvas.fillRect(box, vcl::ColorToQColor(vcl::clWindow));
  // Draws a one-pixel frame. The right and bottom lines come second, so the corners they share
  // with the left and top lines take the second colour.
  const auto ring = [&canvas](const QRect& r, QColor top_left, QColor bottom_right) {
    canvas.setPen(top_left);
    canvas.drawLine(r.left(), r.bottom(), r.left(), r.top());
    canvas.drawLine(r.left(), r.top(), r.right(), r.top());
    canvas.setPen(bottom_right);
    canvas.drawLine(r.right(), r.top(), r.right(), r.bottom());
    canvas.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
  };
  ring(box, QColor(0xC0, 0xC0, 0xC0), Qt::white);
  // The inner ring is darker at the top left and lighter at the bottom right, which gives the
  // sunken look.
  ring(box.adjusted(1, 1, -1, -1), QColor(0x80, 0x80, 0x80), QColor(0xC0, 0xC0, 0xC0));
  if (marked) {
    // The canvas is also used for the grid's other cells, so the antialiasing and the black brush
    // set for the dot are undone afterwards.
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(Qt::black);
    canvas.drawEllipse(QRectF(box).center(), 3.0, 3.0);
    canvas.restore();
  }
}

}  // namespace

db::TField* GetGridRowField(const vcl::TStringGrid& grid, int row) { return FieldOf(ObjectOf(grid, row)); }

// Reads the picker's present state: titles as edited, marks and order. Grid row 0 holds the
// headings, so rows[i] is grid row i + 1. The tag records the grid row, which lets
// SpeedButtonRestoreClick find a row's object after the rows have changed places.
std::vector<ColumnSetRow> PickerRows(const vcl::TStringGrid& grid) {
  std::vector<ColumnSetRow> rows;
  // The lower limit of 0 keeps a negative count from turning into a huge unsigned size.
  rows.reserve(static_cast<size_t>(std::max(grid.RowCount() - 1, 0)));
  for (int row = 1; row < grid.RowCount(); ++row) {
    const db::TField* field = GetGridRowField(grid, row);
    rows.push_back(
        {field != nullptr ? field->FieldName() : QString(), grid.Cells(1, row), !grid.Cells(0, row).isEmpty(), row});
  }
  return rows;
}

// Replaces whatever the list held. A marked row with field PRICE and the edited title Cost adds
// "PRICE=Cost"; the order is that of the rows on screen.
void BuildColumnSpecList(const vcl::TStringGrid& grid, vcl::TStringList& list) {
  list.Clear();
  for (const QString& entry : ColumnSpecList(PickerRows(grid))) list.Add(entry);
}

// Builds the controls and connects their events, but lists no columns: Grid, ThData and Table are
// read in FormShow, so they have to be set before the form is shown.
TSaveTableGetColumnsForm::TSaveTableGetColumnsForm(vcl::TComponent* owner)
    : TModalDialogForm(owner, QStringLiteral("TSaveTableGetColumnsForm"), QSize(kWidth, kHeight)) {
  SetName(QStringLiteral("SaveTableGetColumnsForm"));
  SetBorderStyle(vcl::TFormBorderStyle::bsSizeable);
  SetBorderIcons(vcl::biSystemMenu);
  setMinimumSize(kWidth, kMinHeight);
  // Equal minimum and maximum widths fix the width, while the height stays free for the user.
  setMaximumSize(kWidth, QWIDGETSIZE_MAX);

  form_grid_ = new vcl::TStringGrid(this);
  form_grid_->setObjectName(QStringLiteral("FormGrid"));
  form_grid_->SetColCount(2);
  // One row is the fixed heading row, so two is the least count that still leaves a data row.
  form_grid_->SetRowCount(2);
  form_grid_->SetFixedCols(1);
  form_grid_->SetFixedRows(1);
  form_grid_->SetDefaultRowHeight(kRowHeight);
  form_grid_->SetColWidths(0, kMarkColWidth);
  // Row moving lets the user drag rows into another order, and editing lets the titles be typed
  // over. Both changes live in the grid alone until PickerRows reads them.
  form_grid_->SetGridOptions(vcl::goFixedVertLine | vcl::goFixedHorzLine | vcl::goVertLine | vcl::goHorzLine |
                             vcl::goRowMoving | vcl::goEditing);
  form_grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The viewport is watched rather than the form, because its width also changes when a vertical
  // scroll bar comes or goes, with no resize of the form.
  form_grid_->viewport()->installEventFilter(this);

  speed_button_up_ = NewSpeedButton(this, "SpeedButtonUp", QStyle::SP_ArrowUp,
                                    QStringLiteral("Переместить выше (поставить колонку левее)"));
  speed_button_down_ = NewSpeedButton(this, "SpeedButtonDown", QStyle::SP_ArrowDown,
                                      QStringLiteral("Переместить ниже (поставить колонку правее)"));
  speed_button_restore_ = NewSpeedButton(this, "SpeedButtonRestore", QStyle::SP_DialogOpenButton,
                                         services::LoadUserText(kTextLoadSettings));
  speed_button_save_ =
      NewSpeedButton(this, "SpeedButtonSave", QStyle::SP_DialogSaveButton, services::LoadUserText(kTextSaveSettings));

  check_show_result_ = new QCheckBox(services::LoadUserText(kTextShowResult), this);
  check_show_result_->setObjectName(QStringLiteral("CheckShowResult"));
  check_show_result_->setChecked(true);
  check_use_bde_driver_ = new QCheckBox(this);
  check_use_bde_driver_->setObjectName(QStringLiteral("CheckUseBDEDriver"));
  check_use_bde_driver_->setEnabled(false);
  check_use_bde_driver_->hide();

  edit_version_ = new QSpinBox(this);
  edit_version_->setObjectName(QStringLiteral("EditVersion"));
  // The range must include -1, the value FormShow sets for other file types; a spin box would
  // otherwise clamp it to its minimum.
  edit_version_->setRange(-1, 100);
  lab_version_ = new QLabel(QStringLiteral("- версия таблицы"), this);
  lab_version_->setObjectName(QStringLiteral("LabVersion"));

  // The button carries no modal result of its own, because BitBtnOkClick decides whether the
  // dialog ends.
  btn_ok_ = NewButton({"BtnOk", QStringLiteral("Принять"), QRect(), vcl::mrNone, ButtonRole::kDefault});
  speed_button_cancel_ = NewButton({"SpeedButtonCancel", services::LoadUserText(services::kTextCancel), QRect(),
                                    vcl::mrCancel, ButtonRole::kCancel});

  status_bar_ = new QStatusBar(this);
  status_bar_->setObjectName(QStringLiteral("StatusBar"));
  status_bar_->setSizeGripEnabled(false);
  for (int i = 0; i < 2; ++i) {
    status_panels_[i] = new QLabel(status_bar_);
    status_panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
    status_panels_[i]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The index doubles as the stretch factor: panel 0 gets none and keeps its fixed width, panel
    // 1 takes the remaining space.
    status_bar_->addWidget(status_panels_[i], i);
  }
  status_panels_[0]->setFixedWidth(40);

  popup_menu_ = new vcl::TPopupMenu(this);
  popup_menu_->SetName(QStringLiteral("PopupMenu"));
  n_plus_ = new vcl::TMenuItem(this);
  n_plus_->SetName(QStringLiteral("NPlus"));
  n_plus_->SetCaption(services::LoadUserText(kTextMarkAll));
  n_minus_ = new vcl::TMenuItem(this);
  n_minus_->SetName(QStringLiteral("NMinus"));
  n_minus_->SetCaption(services::LoadUserText(kTextUnmarkAll));
  popup_menu_->Add(n_plus_);
  popup_menu_->Add(n_minus_);
  form_grid_->SetPopupMenu(popup_menu_);

  setWindowTitle(services::LoadUserText(kTextSaveColumns));
  form_grid_->SetCells(1, 0, services::LoadUserText(kTextColumnTitle));

  connect(btn_ok_, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
  connect(speed_button_up_, &QToolButton::clicked, this, [this] { SpeedButtonUpClick(); });
  connect(speed_button_down_, &QToolButton::clicked, this, [this] { SpeedButtonDownClick(); });
  connect(speed_button_restore_, &QToolButton::clicked, this, [this] { SpeedButtonRestoreClick(); });
  connect(speed_button_save_, &QToolButton::clicked, this, [this] { SpeedButtonSaveClick(); });
  n_plus_->OnClick = vcl::TNotifyEvent{[this](vcl::TComponent*) { NPlusClick(); }, this};
  n_minus_->OnClick = vcl::TNotifyEvent{[this](vcl::TComponent*) { NMinusClick(); }, this};

  form_grid_->OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect, vcl::TGridDrawState state) {
    FormGridDrawCell(canvas, col, row, rect, state);
  };
  // Only the left button takes part in marking, so a right click for the popup menu changes no
  // mark.
  form_grid_->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    if (button == Qt::LeftButton) FormGridMouseDown(x, y);
  };
  form_grid_->OnMouseUp = [this](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
    if (button == Qt::LeftButton) FormGridMouseUp();
  };
  form_grid_->OnDblClick = [this] { FormGridDblClick(); };
  form_grid_->OnMouseMove = [this](Qt::KeyboardModifiers, int x, int y) {
    const vcl::TGridCoord cell = form_grid_->MouseCoord(x, y);
    // Moving over the heading row leaves the last status text in place.
    if (cell.Y >= 1) ShowRowInStatus(cell.Y);
  };
  // The last argument is left untouched, so this handler never refuses a selection.
  form_grid_->OnSelectCell = [this](int, int row, bool&) { ShowRowInStatus(row); };
  form_grid_->OnRowMoved = [this](int, int to) {
    // A dragged row stays the current one.
    row_dragged_ = true;
    form_grid_->FocusCell(1, to);
  };

  // After the show handler: the window-position saver chains itself in.
  OnShow = vcl::TNotifyEvent{[this](vcl::TComponent*) { FormShow(); }, this};
  form_saver_ = new services::TzkFormSaver(this);
  form_saver_->SetName(QStringLiteral("zkFormSaver1"));

  resize(kWidth, kHeight);
  // Qt holds back the resize event of a hidden widget until it is shown, so the controls are
  // placed here once by hand.
  PlaceControls();
}

// The call stands in the destructor's body, where the members of this class still exist.
TSaveTableGetColumnsForm::~TSaveTableGetColumnsForm() { DoDestroy(); }

// Lays the form out from the bottom up, so extra height goes to the grid. At height 400 the
// buttons start at 347, the check box at 319, and the grid gets 311 pixels from 4 on, which leaves
// a gap of 4 above the check box.
void TSaveTableGetColumnsForm::PlaceControls() {
  const int h = height();
  const int buttons_top = h - kStatusHeight - 33;
  status_bar_->setGeometry(0, h - kStatusHeight, kWidth, kStatusHeight);
  btn_ok_->setGeometry(250, buttons_top, 80, 25);
  speed_button_cancel_->setGeometry(334, buttons_top, 80, 25);
  edit_version_->setGeometry(8, buttons_top + 1, 48, 22);
  lab_version_->setGeometry(62, buttons_top + 4, 150, 16);
  check_show_result_->setGeometry(8, buttons_top - 28, 300, 20);
  check_use_bde_driver_->setGeometry(312, buttons_top - 28, 100, 20);
  form_grid_->setGeometry(4, 4, 378, std::max(buttons_top - 36, 40));
  speed_button_up_->setGeometry(386, 4, 30, 30);
  speed_button_down_->setGeometry(386, 36, 30, 30);
  speed_button_restore_->setGeometry(386, 84, 30, 30);
  speed_button_save_->setGeometry(386, 116, 30, 30);
}

// The title column takes the grid's width less the mark column.
void TSaveTableGetColumnsForm::FitTitleColumn() {
  const int lines = 2 * form_grid_->GridLineWidth();
  form_grid_->SetColWidths(1, std::max(form_grid_->viewport()->width() - kMarkColWidth - lines, 40));
}

void TSaveTableGetColumnsForm::resizeEvent(QResizeEvent* event) {
  TModalDialogForm::resizeEvent(event);
  PlaceControls();
}

bool TSaveTableGetColumnsForm::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed here: it still goes to the base class, whose answer is returned.
  if (watched == form_grid_->viewport() && event->type() == QEvent::Resize) FitTitleColumn();
  return TModalDialogForm::eventFilter(watched, event);
}

// The grid takes precedence: ThData is read only when Grid is null. Hidden grid columns are left
// out, while a dataset gives all its fields. With neither set the list is empty. Each entry has
// exactly one of its two pointers filled from here, and the other is null.
std::vector<TPickerRowObject> TSaveTableGetColumnsForm::ListedObjects() const {
  std::vector<TPickerRowObject> listed;
  if (Grid != nullptr) {
    const vcl::TDBGridColumns& columns = Grid->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
      if (columns[i]->Visible()) listed.push_back({columns[i], nullptr});
    }
  } else if (ThData != nullptr) {
    for (db::TField* field : ThData->Fields()) listed.push_back({nullptr, field});
  }
  return listed;
}

void TSaveTableGetColumnsForm::SetObject(int row, const TPickerRowObject* object) {
  // The grid's slot takes a non-const pointer, hence the cast; the form reads the object back as
  // const through ObjectOf.
  form_grid_->SetObjects(0, row, const_cast<TPickerRowObject*>(object));
}

// Runs on show and starts afresh: the rows return to the source's order with its titles and all of
// them marked, so edits from an earlier show are lost.
void TSaveTableGetColumnsForm::FormShow() {
  objects_.clear();
  // The grid receives plain pointers into objects_, so the list is filled completely before the
  // loop below takes any address. Whoever changes objects_ later must set the row objects again.
  for (const TPickerRowObject& object : ListedObjects()) objects_.push_back(object);
  const int count = static_cast<int>(objects_.size());
  // The grid keeps one data row even for an empty list: it has a fixed row.
  form_grid_->SetRowCount(std::max(count, 1) + 1);
  for (int row = 1; row < form_grid_->RowCount(); ++row) {
    // With an empty source the single data row gets no object, no title and no mark, so it adds
    // nothing to the column list.
    const TPickerRowObject* object = row <= count ? &objects_[static_cast<size_t>(row - 1)] : nullptr;
    SetObject(row, object);
    QString title;
    if (object != nullptr)
      title = object->column != nullptr ? object->column->Title().Caption() : object->field->FieldName();
    form_grid_->SetCells(1, row, title);
    form_grid_->SetCells(0, row, object != nullptr ? kMark : QString());
  }

  const QString ext = services::FileNameExt(Table.TableName).toUpper();
  // An empty extension is treated like ".DB" and gives version 5, ".DBF" gives 0, and any other,
  // such as ".CSV", gives -1 and hides the version controls. The name is put in upper case first,
  // so ".dbf" works as well.
  const bool dbase_or_paradox = ext.isEmpty() || ext == QLatin1String(".DB") || ext == QLatin1String(".DBF");
  edit_version_->setValue(ext == QLatin1String(".DBF") ? 0 : dbase_or_paradox ? 5 : -1);
  edit_version_->setVisible(dbase_or_paradox);
  lab_version_->setVisible(dbase_or_paradox);

  // The table name shows until a row is pointed at or selected, when ShowRowInStatus replaces it.
  SetStatusText(u' ' + Table.TableName);
  form_grid_->InvalidateGrid();
}

bool TSaveTableGetColumnsForm::SaveVar(const QString& file_name) {
  return SaveColumnSetFile(file_name, PickerRows(*form_grid_));
}

// With OnAccept set, the handler receives the form and the dialog stays open unless the handler
// ends it. Without one the button simply closes the dialog with mrOk.
void TSaveTableGetColumnsForm::BitBtnOkClick() {
  if (OnAccept) {
    OnAccept(*this);
  } else {
    SetModalResult(vcl::mrOk);
  }
}

void TSaveTableGetColumnsForm::SpeedButtonUpClick() {
  const int row = form_grid_->Row();
  // Row 1 is the first data row; a move further up would reach the heading row.
  if (row <= 1) return;
  form_grid_->MoveRow(row, row - 1);
  // The focus follows the moved row, so repeated clicks carry the same row on: from row 3 to 2,
  // then to 1.
  form_grid_->FocusCell(1, row - 1);
}

void TSaveTableGetColumnsForm::SpeedButtonDownClick() {
  const int row = form_grid_->Row();
  // The last row is RowCount() - 1, and it has nowhere lower to go.
  if (row < 1 || row >= form_grid_->RowCount() - 1) return;
  form_grid_->MoveRow(row, row + 1);
  form_grid_->FocusCell(1, row + 1);
}

// Applies a stored set to the rows in the grid. The field names, marks and titles are copied out,
// RestoreColumnSet reorders the copies, and the result is written back together with the row
// objects, which have to travel with their rows.
void TSaveTableGetColumnsForm::SpeedButtonRestoreClick() {
  if (SaverFileName.isEmpty()) return;
  TTableSaverReadVarColumnsForm dialog(nullptr);
  dialog.CheckList(SaverFileName);
  if (dialog.ShowModal() != vcl::mrOk) return;
  const QString file = dialog.Result();
  // An empty result from the dialog gives an empty set, which leaves marks, titles and order as
  // they are.
  const vcl::TStringList set = file.isEmpty() ? vcl::TStringList() : LoadColumnSetFile(file);

  // The rows as the grid or dataset lists them now; the rows keep their
  // contents.
  form_grid_->SetRowCount(std::max(static_cast<int>(ListedObjects().size()), 1) + 1);
  std::vector<ColumnSetRow> rows = PickerRows(*form_grid_);
  // Indexed by grid row, with slot 0 unused, so a row's tag can be used directly. The pointers are
  // copied first because the loop below overwrites slots that it would still have to read.
  std::vector<void*> objects(static_cast<size_t>(form_grid_->RowCount()), nullptr);
  for (int row = 1; row < form_grid_->RowCount(); ++row)
    objects[static_cast<size_t>(row)] = form_grid_->Objects(0, row);
  RestoreColumnSet(set, rows);
  int row = 1;
  for (const ColumnSetRow& restored : rows) {
    // If the stored set brings old row 3 to the top, the first restored row has tag 3, and grid
    // row 1 receives objects[3]. Without this, the title of one column would stand over the field
    // of another.
    form_grid_->SetObjects(0, row, objects[static_cast<size_t>(restored.tag)]);
    form_grid_->SetCells(0, row, restored.marked ? kMark : QString());
    form_grid_->SetCells(1, row, restored.title);
    ++row;
  }
  form_grid_->InvalidateGrid();
}

void TSaveTableGetColumnsForm::SpeedButtonSaveClick() {
  if (SaverFileName.isEmpty()) return;
  TTableSaverReadVarColumnsForm dialog(nullptr);
  dialog.CheckList(SaverFileName);
  dialog.SetTypedNames(true);
  if (dialog.ShowModal() != vcl::mrOk) return;
  const QString file = dialog.Result();
  // Without a file name nothing is written and no message appears.
  if (file.isEmpty()) return;
  // SaveVar reports failure only through its result, so this is where the user learns of it, with
  // the file's name in the message.
  if (!SaveVar(file)) {
    services::ShowErrorHint(services::LoadUserText(kTextCannotSave) + QStringLiteral(": ") + file, QStringLiteral(" "),
                            -1);
  }
}

void TSaveTableGetColumnsForm::NPlusClick() {
  // Starts at 1 to leave the heading row alone. The empty placeholder row is marked too, but
  // ColumnSpecList drops a row that has neither field nor title.
  for (int row = 1; row < form_grid_->RowCount(); ++row) form_grid_->SetCells(0, row, kMark);
  form_grid_->InvalidateGrid();
}

void TSaveTableGetColumnsForm::NMinusClick() {
  for (int row = 1; row < form_grid_->RowCount(); ++row) form_grid_->SetCells(0, row, QString());
  form_grid_->InvalidateGrid();
}

bool TSaveTableGetColumnsForm::IsMarked(int row) const { return !form_grid_->Cells(0, row).isEmpty(); }

void TSaveTableGetColumnsForm::SetMarked(int row, bool marked) {
  // The heading row and rows outside the grid are ignored, which also makes ToggleMark harmless
  // for them.
  if (row < 1 || row >= form_grid_->RowCount()) return;
  form_grid_->SetCells(0, row, marked ? kMark : QString());
  // The whole row is repainted, since the mark decides both the box and whether the title is grey.
  form_grid_->InvalidateRow(row);
}

void TSaveTableGetColumnsForm::ToggleMark(int row) { SetMarked(row, !IsMarked(row)); }

db::TField* TSaveTableGetColumnsForm::RowField(int row) const { return GetGridRowField(*form_grid_, row); }

const TPickerRowObject* TSaveTableGetColumnsForm::RowObject(int row) const { return ObjectOf(*form_grid_, row); }

// A panel number other than 0 or 1 gives an empty text rather than an out-of-range access.
QString TSaveTableGetColumnsForm::StatusPanelText(int panel) const {
  return panel >= 0 && panel < 2 ? status_panels_[panel]->text() : QString();
}

void TSaveTableGetColumnsForm::SetStatusText(const QString& text) { status_panels_[1]->setText(text); }

void TSaveTableGetColumnsForm::ShowRowInStatus(int row) {
  const TPickerRowObject* object = ObjectOf(*form_grid_, row);
  // A row without an object leaves the previous text standing.
  if (object == nullptr) return;
  if (object->column != nullptr) {
    // This is the caption of the grid's own column, so a row whose title was edited still shows
    // which column it came from.
    SetStatusText(services::LoadUserText(kTextColumn) + QStringLiteral(" : ") + object->column->Title().Caption());
  } else if (object->field != nullptr) {
    SetStatusText(services::LoadUserText(kTextField) + QStringLiteral(" : ") + object->field->FieldName());
  }
}

// Remembers the pressed cell for FormGridMouseUp and FormGridDblClick, which get no coordinates,
// and clears the drag flag that OnRowMoved may set before the button is released.
void TSaveTableGetColumnsForm::FormGridMouseDown(int x, int y) {
  pressed_ = form_grid_->MouseCoord(x, y);
  row_dragged_ = false;
  // The pressed row is made current because the later toggle acts on Row(), not on the stored
  // cell. A press on the heading row changes nothing.
  if (pressed_.Y >= 1 && pressed_.Y != form_grid_->Row()) form_grid_->FocusCell(1, pressed_.Y);
}

// The cell of the press decides, not the place of the release: only a press in the mark column,
// below the heading, toggles.
void TSaveTableGetColumnsForm::FormGridMouseUp() {
  // A press that dragged its row somewhere else marks nothing.
  if (pressed_.X == 0 && pressed_.Y >= 1 && !row_dragged_) ToggleMark(form_grid_->Row());
}

void TSaveTableGetColumnsForm::FormGridDblClick() {
  // Double clicks count only in the title column; in the mark column the release of the button
  // already toggles, and a second toggle here would undo it.
  if (pressed_.X >= 1 && pressed_.Y >= 1) ToggleMark(form_grid_->Row());
}

void TSaveTableGetColumnsForm::FormGridDrawCell(QPainter& canvas, int col, int row, const QRect& rect,
                                                vcl::TGridDrawState state) {
  // The heading row keeps the grid's own drawing, and so does the title of a marked row, for which
  // the method returns before painting anything.
  if (row < 1) return;
  const bool marked = IsMarked(row);
  if (col == 0) {
    DrawMarkBox(canvas, rect, marked);
    return;
  }
  if (marked) return;
  // An unmarked title is written in grey over the default background.
  const bool highlight = (state & vcl::gdSelected) && !((state & vcl::gdFocused) && form_grid_->EditorMode());
  // The fill wipes the cell before the grey text is written. A selected cell gets the highlight
  // colour, except the focused one while its editor is open, which gets the grid's normal colour.
  canvas.fillRect(rect, vcl::ColorToQColor(highlight ? vcl::clHighlight : form_grid_->Color()));
  canvas.setPen(QColor(0x80, 0x80, 0x80));
  canvas.setFont(form_grid_->font());
  QRect text_rect = rect.adjusted(2, 0, -2, 0);
  // DT_NOPREFIX shows an "&" in a title as it is instead of turning it into an underline.
  vcl::DrawCanvasText(canvas, text_rect, form_grid_->Cells(col, row),
                      vcl::DT_LEFT | vcl::DT_VCENTER | vcl::DT_SINGLELINE | vcl::DT_NOPREFIX);
}

}  // namespace tabulon::viewer
