// The filter builder dialog: a resizable window around one filter builder
// control linked to a component (a grid view), with Open, Save As, Apply, OK
// and Cancel. Its place and size are remembered for the life of the process.
#pragma once

#include "platform/gui/Forms.h"

class TOpenDialog;
class TPanel;
class TSaveDialog;
class TqcButton;
class TqcFilterControl;
class TqcLookAndFeel;

class TfmFilterControlDialog : public TForm {
public:
  explicit TfmFilterControlDialog(TComponent* AOwner);
  ~TfmFilterControlDialog() override;
  String ClassName() const override { return "TfmFilterControlDialog"; }

  void acOpenExecute(TObject* Sender);
  void acSaveExecute(TObject* Sender);
  void acOkExecute(TObject* Sender);
  void acApplyExecute(TObject* Sender);
  void btCancelClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormKeyPress(TObject* Sender, char32_t& Key);
  // The caption "Filter builder - [name]"; the save dialog's file name follows.
  void SetFileCaption(const String& AFileName);

  TPanel* pnlBottom;
  TqcButton* btOpen;
  TqcButton* btSave;
  TPanel* pnlBottomRight;
  TqcButton* btOk;
  TqcButton* btCancel;
  TqcButton* btApply;
  TOpenDialog* OpenDialog;
  TSaveDialog* SaveDialog;
  TqcFilterControl* FilterControl = nullptr;  // owned by the dialog
  // The dialog's own icon (the builder's funnel), held as long as the dialog.
  HICON Icon = nullptr;
};

// The remembered place and size (-1: none yet).
struct TqcFilterControlDialogBounds {
  int Left = -1, Top = -1, Width = -1, Height = -1;
};
TqcFilterControlDialogBounds& qcFilterControlDialogBounds();

// Runs the dialog for the link component; true when it was closed with OK.
// The show handler runs when the dialog shows; the apply handler goes to the
// control (it runs after each Apply and OK).
bool ShowFilterControlDialog(TComponent* ALinkComponent, TqcLookAndFeel* ALookAndFeel, TColor AColor = clDefault,
                             const String& AInitialDir = String(), TNotifyEvent AOnShow = {},
                             TNotifyEvent AOnApplyFilter = {});
