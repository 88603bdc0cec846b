// TQREditPanelForm: the designer's tool window ("Панель управления"). Its
// tool bars show the properties of the first selected element and change
// them on every selected element; its insert menu places new elements and
// its main menu carries the variant commands. The designer moves the tool
// bar area and the main menu onto the report's host form; the window
// itself stays hidden.
// Ownership: owned by the editor; the controls are the window's children
// (the tool bar area and the menu bar live on the host form while the
// designer runs and still belong to the window). Control pointers stay
// valid while the window lives. GUI thread only.
#pragma once

#include <QPointer>

#include <vector>

#include "platform/vcl/form.h"
#include "reports/designer/panel_alignment.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenuBar;
class QSpinBox;
class QToolBar;
class QToolButton;

namespace tabulon::vcl {
class TColorBox;
class TControlBar;
class TMenuItem;
class TPopupMenu;
}  // namespace tabulon::vcl

namespace tabulon::report {
class TQuickRep;
}

namespace tabulon::reports {

class TRepoDesigner;
class TSELECTEDList;

class TQREditPanelForm : public vcl::TForm {
  Q_OBJECT

 public:
  // Builds the window for `designer` (owner: the designer's editor).
  explicit TQREditPanelForm(TRepoDesigner* designer);
  ~TQREditPanelForm() override;

  [[nodiscard]] TRepoDesigner& Designer() const { return *designer_; }

  // Loads the selection into the controls.
  void SetEditorButtons();

  // ---- Set-up and tear-down.
  // Builds tool bars and menus, restores the tool bar layout, lists the
  // fonts and loads the selection (the constructor calls it).
  void FormCreate();
  // Saves the tool bar layout unless NotSaveToolBars (the destructor calls it).
  void FormDestroy();

  // ---- Menu commands.
  // Select all (N19).
  void N19Click();
  // Tool bar layout: restore again (N16), forget the saved one (N15), hide
  // or show the tool bar area (NHideButtons, which checks itself).
  void N16Click();
  void N15Click();
  void NHideButtonsClick();
  // Shows the disabled elements when EditHideDisabled is down, hides them
  // when it is up; NShowEnabled follows the button.
  void EditHideDisabledClick();
  // Applies an alignment button to the selection; handles placed again.
  void AlignClick(TPanelAlign align);
  // Raises or lowers the report's zoom by `delta` percent points.
  void ZoomBy(int delta);
  // Value handlers of the editable combo boxes (their text applied).
  void EditFontChange();
  void EditFontSizeChange();

  // The tool bars in the tool bar area, in creation order (their tags).
  [[nodiscard]] const std::vector<QToolBar*>& ToolBars() const { return tool_bars_; }
  // The exclusive group of the three text alignment buttons.
  [[nodiscard]] QButtonGroup* TextAlignGroup() const { return text_align_group_; }

  // ---- Closing and variant commands.
  // The host form's close handler while the designer runs.
  void ThOnClose(vcl::TComponent* sender, vcl::TCloseAction& action);
  void BtnDeleteClick();
  void SpeedButtonClearClick();
  void BtnCancelClick();
  // Closes the tool window: the designer's loop ends.
  void ClosePanel();

  // ---- Private fields of the window, public for the designer.
  vcl::TMethod<vcl::TComponent*, vcl::TCloseAction&> FOldOnClose;
  bool CannotSave = false;
  int InButtonsSetting = 0;
  bool NotSaveToolBars = false;

  // ---- Tool bar area and tool bars.
  vcl::TControlBar* ControlBarTop11 = nullptr;

  QToolButton* BtnCancel = nullptr;

  QToolButton* BtnFont = nullptr;
  QComboBox* EditFont = nullptr;
  QComboBox* EditFontSize = nullptr;
  QToolButton* BtnFontBold = nullptr;
  QToolButton* BtnFontItalic = nullptr;
  QToolButton* BtnFontUnderline = nullptr;
  QToolButton* BtnFontStrikeOut = nullptr;
  QToolButton* BtnAlignLeft = nullptr;
  QToolButton* BtnAlignCenter = nullptr;
  QToolButton* BtnAlignRight = nullptr;
  vcl::TColorBox* EditFontColor = nullptr;

  QToolButton* ImageLeft = nullptr;
  QSpinBox* EditLeft = nullptr;
  QToolButton* ImageTop = nullptr;
  QSpinBox* EditTop = nullptr;
  QToolButton* ImageHeight = nullptr;
  QSpinBox* EditHeight = nullptr;
  QToolButton* ImageWidth = nullptr;
  QSpinBox* EditWidth = nullptr;

  QLineEdit* EditCaption = nullptr;
  QToolButton* BtnEditCaption = nullptr;
  QToolButton* BtnDopParams = nullptr;

  QToolButton* BtnFrameLeft = nullptr;
  QToolButton* BtnFrameRight = nullptr;
  QToolButton* BtnFrameTop = nullptr;
  QToolButton* BtnFrameBottom = nullptr;
  QSpinBox* EditFrameWidth = nullptr;
  vcl::TColorBox* EditFrameColor = nullptr;
  QComboBox* EditFrameStyle = nullptr;

  QCheckBox* EditEnabled = nullptr;

  QToolButton* BtnParam = nullptr;
  QToolButton* BtnSeeAll = nullptr;
  QToolButton* SpButtonPlus = nullptr;
  QToolButton* BtnMinus = nullptr;
  QToolButton* EditHideDisabled = nullptr;

  QToolButton* BtnZoomIn = nullptr;
  QToolButton* btnZoomOut = nullptr;

  QToolButton* BtnBringToFront = nullptr;
  QToolButton* BtnSendToBack = nullptr;

  QToolButton* BtnTransparent = nullptr;
  QToolButton* BtnWordWrap = nullptr;
  QToolButton* BtnAutosize = nullptr;
  QToolButton* BtnAutoStretch = nullptr;
  QToolButton* BtnImageCenter = nullptr;

  QComboBox* EditMask = nullptr;
  QToolButton* BtnResetAfterPrint = nullptr;

  vcl::TColorBox* EditColor = nullptr;
  vcl::TColorBox* EditBrushColor = nullptr;
  QComboBox* EditBrushStyle = nullptr;

  QComboBox* EditBandType = nullptr;
  QToolButton* BtnForceNewColumn = nullptr;
  QToolButton* BtnForceNewPage = nullptr;
  QToolButton* BtnAlignToBottom = nullptr;

  QComboBox* EditSysDATA = nullptr;

  QToolButton* BtnAlLeft = nullptr;
  QToolButton* BtnAlRight = nullptr;
  QToolButton* BtnAlTop = nullptr;
  QToolButton* BtnAlBottom = nullptr;
  QToolButton* BtnAlHorSpace = nullptr;
  QToolButton* BtnAlVertSpace = nullptr;
  QToolButton* BtnAlHorCenter = nullptr;
  QToolButton* BtnAlVertCenter = nullptr;
  QToolButton* BtnAlHORWIndCENTER = nullptr;
  QToolButton* btnAlVertWindCenter = nullptr;

  // ---- Insert menu.
  vcl::TPopupMenu* PopupMenuAddButton = nullptr;
  vcl::TMenuItem* NExpression = nullptr;
  vcl::TMenuItem* NLabel = nullptr;
  vcl::TMenuItem* NField = nullptr;
  vcl::TMenuItem* NSysDATA = nullptr;
  vcl::TMenuItem* Nmemo = nullptr;
  vcl::TMenuItem* NImage = nullptr;
  vcl::TMenuItem* NDBImage = nullptr;
  vcl::TMenuItem* NRichText = nullptr;
  vcl::TMenuItem* NShape = nullptr;
  vcl::TMenuItem* NShapeAH = nullptr;
  vcl::TMenuItem* NBarcode = nullptr;
  vcl::TMenuItem* N1 = nullptr;
  vcl::TMenuItem* NPanel = nullptr;
  vcl::TMenuItem* NGroup = nullptr;

  // ---- Main menu.
  QMenuBar* MainMenuEditor = nullptr;
  vcl::TMenuItem* N6 = nullptr;
  vcl::TMenuItem* NSave = nullptr;
  vcl::TMenuItem* NChangeVariantName = nullptr;
  vcl::TMenuItem* NClearVariant = nullptr;
  vcl::TMenuItem* NDeleteVariant = nullptr;
  vcl::TMenuItem* N5 = nullptr;
  vcl::TMenuItem* N10 = nullptr;
  vcl::TMenuItem* NMinus = nullptr;
  vcl::TMenuItem* N19 = nullptr;
  vcl::TMenuItem* N14 = nullptr;
  vcl::TMenuItem* N11 = nullptr;
  vcl::TMenuItem* N21 = nullptr;
  vcl::TMenuItem* NShowEnabled = nullptr;
  vcl::TMenuItem* N16 = nullptr;
  vcl::TMenuItem* N15 = nullptr;
  vcl::TMenuItem* NHideButtons = nullptr;
  vcl::TMenuItem* NPanelsList = nullptr;

 private:
  // Construction steps (panel_build.cpp).
  void BuildToolBars();
  void BuildInsertMenu();
  void BuildMainMenu();
  void BuildPanelsList();
  QToolBar* NewToolBar(const QString& caption);
  QToolButton* NewButton(QToolBar* bar, const QString& text, const QString& hint, bool checkable);
  void ConnectControls();

  // Select all's filling of the selection (panel_select_all.cpp).
  void AddAll(TSELECTEDList& list, report::TQuickRep* rep);

  // Control actions (panel_actions.cpp).
  [[nodiscard]] std::vector<vcl::TCustomControl*> Selection() const;
  void Refresh();
  void PlaceHandles();
  void EditPositionChange(int which);
  void EditEnabledClick();
  void EditCaptionChange();
  void BtnEditCaptionClick();
  void BtnDopParamsClick();
  void BtnFontClick();
  void FontStyleClick(QToolButton* button);
  void EditFontColorChange();
  void TextAlignClick();
  void FrameClick(QToolButton* button);
  void EditFrameWidthChange();
  void EditFrameColorChange();
  void EditFrameStyleChange();
  void EditMaskChange();
  void BtnTransparentClick();
  void BtnWordWrapClick();
  void BtnAutosizeClick();
  void BtnAutoStretchClick();
  void EditColorChange();
  void EditBrushColorChange();
  void EditBrushStyleChange();
  void BtnImageCenterClick();
  void EditBandTypeChange();
  void BandSwitchClick(QToolButton* button);
  void EditSysDATAChange();
  void BtnResetAfterPrintClick();
  void BtnBringToFrontClick();
  void BtnSendToBackClick();
  void BtnMinusClick();
  void NShowEnabledClick();

  TRepoDesigner* designer_;
  std::vector<QToolBar*> tool_bars_;
  QButtonGroup* text_align_group_ = nullptr;
  // The tool bar area may go with the host form while the designer runs.
  QPointer<QWidget> control_bar_guard_;
  QPointer<QMenuBar> menu_bar_guard_;
};

}  // namespace tabulon::reports
