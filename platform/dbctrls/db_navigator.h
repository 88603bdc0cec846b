// TDBNavigator: a row of ten buttons that move through and edit the
// dataset of a data source: First, Prior, Next, Last, Insert, Delete,
// Edit, Post, Cancel, Refresh. It follows the dataset through a data link
// of its own and enables each button by the dataset's state: all off while
// closed; while browsing the moves by Bof/Eof, Insert when the dataset can
// be modified, Delete and Edit when it also has records, Refresh always,
// Post and Cancel off; while editing or inserting only Post and Cancel.
//
// Ownership: the navigator does not own its data source; its buttons are
// its child widgets and live as long as it does. An error a button's
// action raises goes to vcl::HandleException. GUI thread only.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

#include "platform/db/data_link.h"

class QToolButton;

namespace tabulon::dbctrls {

enum class TNavigateBtn : uint8_t {
  nbFirst,
  nbPrior,
  nbNext,
  nbLast,
  nbInsert,
  nbDelete,
  nbEdit,
  nbPost,
  nbCancel,
  nbRefresh,
};
inline constexpr int kNavigateBtnCount = 10;

// Which buttons a dataset in its present state allows (null: none).
[[nodiscard]] std::array<bool, kNavigateBtnCount> NavigatorButtonsEnabled(const db::TDataSet* dataset);

class TDBNavigator : public QWidget {
 public:
  explicit TDBNavigator(QWidget* parent = nullptr);
  ~TDBNavigator() override;

  [[nodiscard]] db::TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(db::TDataSource* source);

  // Flat buttons show their frame only under the mouse.
  [[nodiscard]] bool Flat() const { return flat_; }
  void SetFlat(bool flat);
  // The buttons' hints, shown as tool tips while ShowHint is on.
  [[nodiscard]] QString Hint(TNavigateBtn button) const { return hints_[Index(button)]; }
  void SetHint(TNavigateBtn button, const QString& hint);
  [[nodiscard]] bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool show);

  // The button widget (owned by the navigator).
  [[nodiscard]] QToolButton* Button(TNavigateBtn button) const { return buttons_[Index(button)]; }
  // Does what the button does, as a click on an enabled button would.
  // Refresh reads the records again (TDataSet::Refresh).
  void BtnClick(TNavigateBtn button);
  // Enables the buttons for the dataset's present state.
  void UpdateButtons();

 private:
  class Link : public db::TDataLink {
   public:
    explicit Link(TDBNavigator& navigator) : navigator_(navigator) {}

   protected:
    void ActiveChanged() override { navigator_.UpdateButtons(); }
    void DataSetChanged() override { navigator_.UpdateButtons(); }
    void DataSetScrolled(int) override { navigator_.UpdateButtons(); }
    void EditingChanged() override { navigator_.UpdateButtons(); }

   private:
    TDBNavigator& navigator_;
  };

  static size_t Index(TNavigateBtn button) { return static_cast<size_t>(button); }
  void ApplyHints();

  Link link_;
  std::array<QToolButton*, kNavigateBtnCount> buttons_{};
  std::array<QString, kNavigateBtnCount> hints_;
  bool flat_ = false;
  bool show_hint_ = false;
};

}  // namespace tabulon::dbctrls
