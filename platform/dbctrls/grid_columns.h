// The data grid's columns: TColumn (one shown field with its width,
// visibility, alignment, read-only state, colour, font and title) and
// TDBGridColumns, the grid's collection of them. A value that was never set
// follows its source: the field (title caption from DisplayLabel, width
// from DisplayWidth in characters, visibility, alignment, read-only) or
// the grid (colours and fonts); RestoreDefaults forgets the set values.
//
// Default columns are made by the grid from the dataset's fields each time
// the dataset opens; customized columns are kept and find their field by
// name. Ownership: the collection owns its columns and belongs to one
// grid; a column's field pointer is valid while the grid's dataset is open
// (the grid clears it before the fields go). GUI thread only.
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "platform/rtl/alignment.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/font.h"

namespace tabulon::db {
class TField;
}

namespace tabulon::vcl {

class TColumn;
class TDBGrid;
class TDBGridColumns;

class TColumnTitle {
 public:
  explicit TColumnTitle(TColumn* column) : column_(column) {}

  // The set caption, else the field's DisplayLabel, else the field name.
  QString Caption() const;
  void SetCaption(const QString& caption);
  TAlignment Alignment() const { return alignment_.value_or(TAlignment::taLeftJustify); }
  void SetAlignment(TAlignment alignment);
  // The set colour and font, else the grid's fixed colour and title font.
  TColor Color() const;
  void SetColor(TColor color);
  bool ColorAssigned() const { return color_.has_value(); }
  TFont Font() const;
  void SetFont(const TFont& font);
  bool FontAssigned() const { return font_.has_value(); }
  void RestoreDefaults();

 private:
  TColumn* column_;
  std::optional<QString> caption_;
  std::optional<TAlignment> alignment_;
  std::optional<TColor> color_;
  std::optional<TFont> font_;
};

class TColumn {
 public:
  explicit TColumn(TDBGridColumns* collection);
  virtual ~TColumn();
  TColumn(const TColumn&) = delete;
  TColumn& operator=(const TColumn&) = delete;

  TDBGridColumns* Collection() const { return collection_; }
  TDBGrid* Grid() const;
  // A number unique within the collection, kept for the column's life.
  int ID() const { return id_; }
  int Index() const;
  void SetIndex(int index);

  const QString& FieldName() const { return field_name_; }
  void SetFieldName(const QString& name);
  // The field of the grid's open dataset with the column's field name;
  // null while closed or when there is none.
  db::TField* Field() const;
  void SetField(db::TField* field);

  int Width() const { return width_ ? *width_ : DefaultWidth(); }
  void SetWidth(int width);
  bool WidthAssigned() const { return width_.has_value(); }
  // The field's DisplayWidth in characters of the column font plus the
  // grid's text margins (the grid's default column width without a field),
  // at least the title's width plus the margins with titles shown. A
  // character is as wide as "0", or for a number field as the widest
  // character a number text has, so the widest value of the field's type
  // fits its column.
  int DefaultWidth() const;
  bool Visible() const;
  void SetVisible(bool visible);
  bool Showing() const { return Visible(); }
  TAlignment Alignment() const;
  void SetAlignment(TAlignment alignment);
  // Set, else the field's read-only state.
  bool ReadOnly() const;
  void SetReadOnly(bool read_only);
  TColor Color() const;
  void SetColor(TColor color);
  TFont Font() const;
  void SetFont(const TFont& font);
  bool FontAssigned() const { return font_.has_value(); }
  TColumnTitle& Title() { return title_; }
  const TColumnTitle& Title() const { return title_; }
  void RestoreDefaults();
  // A column of a field with sub-fields (ADT or array) can be expanded;
  // its title shows an expand or collapse button. Expanded is the state
  // that button shows.
  bool Expandable() const;
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool expanded);

  // Tells the grid that the column changed.
  void Changed();

  // A column added beside the default columns (AddBesideFields): the
  // default state keeps it through rebuilds, after the field columns.
  bool BesideFields() const { return beside_fields_; }

 private:
  friend class TDBGridColumns;

  TDBGridColumns* collection_;
  int id_ = 0;
  QString field_name_;
  mutable db::TField* field_ = nullptr;
  std::optional<int> width_;
  std::optional<bool> visible_;
  std::optional<TAlignment> alignment_;
  std::optional<bool> read_only_;
  std::optional<TColor> color_;
  std::optional<TFont> font_;
  TColumnTitle title_;
  bool expanded_ = false;
  bool beside_fields_ = false;
};

enum class TDBGridColumnsState : uint8_t { csDefault, csCustomized };

class TDBGridColumns {
 public:
  // What a default column shows: a field, or (field null) the name of a
  // field def that has no field.
  struct TDefaultColumn {
    db::TField* field = nullptr;
    QString name;
  };

  explicit TDBGridColumns(TDBGrid* grid) : grid_(grid) {}
  virtual ~TDBGridColumns();
  TDBGridColumns(const TDBGridColumns&) = delete;
  TDBGridColumns& operator=(const TDBGridColumns&) = delete;

  TDBGrid* Grid() const { return grid_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TColumn* Items(int index) const { return items_[static_cast<size_t>(index)].get(); }
  TColumn* operator[](int index) const { return Items(index); }
  int IndexOf(const TColumn* column) const;
  TColumn* FindItemID(int id) const;

  // Adds a column at the end. Adding to default columns makes the set
  // customized (the columns present are kept).
  TColumn* Add();
  // Adds a column at the end that, while the columns are default, stays
  // beside them: the set is not customized, rebuilding from the fields
  // puts it after the field columns again and the dataset's closing keeps
  // it. With customized columns it is an ordinary Add.
  TColumn* AddBesideFields();
  void Delete(int index);
  void Clear();
  // Removes the columns made from the fields, keeping those added beside
  // them (the dataset closes while the columns are default).
  void ClearDefaultColumns();
  void Move(int from, int to);

  // Default: the grid rebuilds the columns from the fields whenever the
  // dataset opens; customized: the columns stay.
  TDBGridColumnsState State() const { return state_; }
  void SetState(TDBGridColumnsState state);
  // Makes one default column per field of the grid's open dataset, in
  // field order; a field def of a type the framework has no field for gets
  // a column of its own at its place, titled with its name and showing no
  // values.
  void RebuildColumns();
  // Whether the columns are those RebuildColumns would make now (columns
  // added beside the fields are not compared).
  bool FollowDataSet() const;
  // Forgets every column's field (the dataset is closing).
  void ClearFields();

  // Changes inside the bracket reach the grid once, at the end.
  void BeginUpdate() { ++update_count_; }
  void EndUpdate();
  void Changed();

 protected:
  // The column class of the collection.
  virtual std::unique_ptr<TColumn> NewColumn() { return std::make_unique<TColumn>(this); }

 private:
  TColumn* AddColumn();
  // The default columns of the grid's dataset; none while it is closed.
  std::vector<TDefaultColumn> DefaultColumns() const;

  TDBGrid* grid_;
  std::vector<std::unique_ptr<TColumn>> items_;
  TDBGridColumnsState state_ = TDBGridColumnsState::csDefault;
  int next_id_ = 0;
  int update_count_ = 0;
  bool pending_ = false;
};

}  // namespace tabulon::vcl
