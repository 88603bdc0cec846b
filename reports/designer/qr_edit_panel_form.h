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

#include "platform/vcl/form.h"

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

namespace tabulon::reports {

class TRepoDesigner;

class TQREditPanelForm : public vcl::TForm {
  Q_OBJECT

 public:
  // Builds the window for `designer` (owner: the designer's editor).
  explicit TQREditPanelForm(TRepoDesigner* designer);
  ~TQREditPanelForm() override;

  [[nodiscard]] TRepoDesigner& Designer() const { return *designer_; }

  // Loads the selection into the controls.
  void SetEditorButtons();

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
  TRepoDesigner* designer_;
};

}  // namespace tabulon::reports
