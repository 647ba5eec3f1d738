/*
 * Runs the modal filter builder. ShowFilterControlDialog creates the form, puts a filter control
 * in it, links and dresses that control, restores the remembered bounds and reports whether OK
 * closed the dialog. The form's constructor makes the buttons and file dialogs but not the
 * control, so FilterControl must be set before the form is shown: the button handlers use it
 * unchecked. Every close writes the bounds into one process-wide record, which the next call
 * reads.
 */
#include "grid/qcFilterControlDialog.h"

#include <algorithm>

#include "controls/qcControls.h"
#include "editors/qcButtons.h"
#include "grid/qcFilterControl.h"
#include "grid/qcFilterDialog.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/FileDialogs.h"
#include "platform/gui/Icons.h"
#include "platform/gui/Pictures.h"

namespace qcFilterControlDialogDetail {

const char* const BuilderCaption = "Filter builder";
const char* const Untitled = "untitled.flt";
const char* const FileFilter = "Filters (*.flt)|*.flt";

TqcButton* MakeButton(TWinControl* AParent, int X, int Y, int W, const String& ACaption, TNotifyEvent AOnClick) {
  auto* b = new TqcButton(AParent);
  b->SetParent(AParent);
  b->SetBounds(X, Y, W, 23);
  b->SetCaption(ACaption);
  b->OnClick = std::move(AOnClick);
  return b;
}

TPanel* MakePanel(TComponent* AOwner, TWinControl* AParent, TAlign AAlign, int ASize) {
  auto* p = new TPanel(AOwner);
  p->SetParent(AParent);
  p->SetBevelOuter(bvNone);
  p->SetCaption("");
  // The alignment stretches the panel in one direction, so only the other dimension is set: the
  // height for a bottom panel, the width for a right one.
  if (AAlign == alBottom)
    p->SetHeight(ASize);
  else
    p->SetWidth(ASize);
  p->SetAlign(AAlign);
  return p;
}

}  // namespace qcFilterControlDialogDetail

using namespace qcFilterControlDialogDetail;

TqcFilterControlDialogBounds& qcFilterControlDialogBounds() {
  static TqcFilterControlDialogBounds ABounds;
  return ABounds;
}

TfmFilterControlDialog::TfmFilterControlDialog(TComponent* AOwner) : TForm(AOwner) {
  SetBorderIcons(biSystemMenu);
  Icon = LoadIcon(nullptr, "QCFILTERCONTROLDIALOGICON");
  if (Icon) {
    // the window shows a copy of its own
    TIcon shown;
    shown.SetHandle(LoadIcon(nullptr, "QCFILTERCONTROLDIALOGICON"));
    SetIcon(&shown);
  }
  SetBounds(0, 0, 526, 363);
  Constraints().SetMinWidth(520);
  Constraints().SetMinHeight(165);
  // The form must see keys before the focused control does, or FormKeyPress would miss Escape
  // typed inside the filter control.
  KeyPreview = true;
  Position = poDefault;
  pnlBottom = MakePanel(this, this, alBottom, 38);
  btOpen = MakeButton(pnlBottom, 6, 8, 74, "&Open...", [this](TObject* s) { acOpenExecute(s); });
  btOpen->Hint = "Open|Opens an existing filter";
  btSave = MakeButton(pnlBottom, 85, 8, 76, "&Save As...", [this](TObject* s) { acSaveExecute(s); });
  btSave->Hint = "Save As|Saves the active filter with a new name";
  pnlBottomRight = MakePanel(this, pnlBottom, alRight, 248);
  btOk = MakeButton(pnlBottomRight, 7, 8, 74, "OK", [this](TObject* s) { acOkExecute(s); });
  btCancel = MakeButton(pnlBottomRight, 88, 8, 75, "Cancel", [this](TObject* s) { btCancelClick(s); });
  btCancel->Cancel = true;
  btCancel->ModalResult = mrCancel;
  btApply = MakeButton(pnlBottomRight, 167, 8, 75, "&Apply", [this](TObject* s) { acApplyExecute(s); });
  btOk->SetTabOrder(0);
  btCancel->SetTabOrder(1);
  btApply->SetTabOrder(2);
  OpenDialog = new TOpenDialog(this);
  SaveDialog = new TSaveDialog(this);
  // The overwrite prompt belongs to the dialog, so acSaveExecute writes the chosen file without
  // asking again.
  SaveDialog->Options = SaveDialog->Options | ofOverwritePrompt | ofHideReadOnly | ofEnableSizing;
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnKeyPress = [this](TObject* s, char32_t& k) { FormKeyPress(s, k); };
}

TfmFilterControlDialog::~TfmFilterControlDialog() {
  if (Icon) DestroyIcon(Icon);
}

void TfmFilterControlDialog::SetFileCaption(const String& AFileName) {
  SetCaption(String(BuilderCaption) + " - [" + AFileName + "]");
  SaveDialog->FileName = AFileName;
}

void TfmFilterControlDialog::acOpenExecute(TObject*) {
  OpenDialog->FileName.clear();
  if (!OpenDialog->Execute()) return;
  // Loading comes before the caption change: if it throws, the caption and the proposed save name
  // still show the previous file.
  FilterControl->LoadFromFile(OpenDialog->FileName);
  SetFileCaption(OpenDialog->FileName);
}

void TfmFilterControlDialog::acSaveExecute(TObject*) {
  if (!SaveDialog->Execute()) return;
  FilterControl->SaveToFile(SaveDialog->FileName);
  SetFileCaption(SaveDialog->FileName);
}

void TfmFilterControlDialog::acApplyExecute(TObject*) { FilterControl->ApplyFilter(); }

void TfmFilterControlDialog::acOkExecute(TObject*) {
  // Applying comes first, so an error in ApplyFilter leaves the modal result unset and the dialog
  // open with the user's filter.
  FilterControl->ApplyFilter();
  SetModalResult(mrOk);
}

void TfmFilterControlDialog::btCancelClick(TObject*) { SetModalResult(mrCancel); }

void TfmFilterControlDialog::FormClose(TObject*, TCloseAction&) {
  // Cancelled dialogs are remembered too, since this runs for each close whatever the modal
  // result.
  TqcFilterControlDialogBounds& b = qcFilterControlDialogBounds();
  b.Left = Left();
  b.Top = Top();
  b.Width = Width();
  b.Height = Height();
}

void TfmFilterControlDialog::FormKeyPress(TObject*, char32_t& Key) {
  if (Key != 27) return;
  // An open value editor goes first, without its value; nothing is applied.
  if (FilterControl) FilterControl->CloseValueEditor(false);
  // Zeroing the key consumes Escape, so the focused control does not handle it as well.
  Key = 0;
  SetModalResult(mrCancel);
}

bool ShowFilterControlDialog(TComponent* ALinkComponent, TqcLookAndFeel* ALookAndFeel, TColor AColor,
                             const String& AInitialDir, TNotifyEvent AOnShow, TNotifyEvent AOnApplyFilter) {
  auto AForm = std::make_unique<TfmFilterControlDialog>(nullptr);
  AForm->SetOwnerWindow(qcFilterDialogOwnerWindow());
  auto* c = new TqcFilterControl(AForm.get());
  AForm->FilterControl = c;
  if (ALookAndFeel) {
    c->LookAndFeel()->Assign(ALookAndFeel);
    for (TqcButton* b : {AForm->btOpen, AForm->btSave, AForm->btOk, AForm->btCancel, AForm->btApply})
      b->LookAndFeel()->Assign(ALookAndFeel);
  }
  // An error while the link's filter loads frees the dialog and passes on.
  static_cast<IqcFilterControlLinkSetter*>(c)->SetFilterLinkComponent(ALinkComponent);
  if (AColor != clDefault) c->SetColor(AColor);
  // Attached only after the link is set, so nothing the link setter does can reach the caller's
  // apply handler.
  c->OnApplyFilter = std::move(AOnApplyFilter);
  AForm->SetFileCaption(Untitled);
  for (TOpenDialog* d : {AForm->OpenDialog, static_cast<TOpenDialog*>(AForm->SaveDialog)}) {
    d->InitialDir = AInitialDir;
    d->DefaultExt = "flt";
    d->Filter = FileFilter;
  }
  AForm->OpenDialog->Title = "Open an existing filter";
  AForm->SaveDialog->Title = "Save the active filter to file";
  c->SetParent(AForm.get());
  c->SetAlign(alClient);
  TqcFilterControlDialogBounds& b = qcFilterControlDialogBounds();
  // Until a dialog has closed both are -1, and the constructor's 526 by 363 stays.
  if (b.Width > 0 && b.Height > 0) {
    AForm->SetWidth(b.Width);
    AForm->SetHeight(b.Height);
  }
  if (b.Left != -1 && b.Top != -1) {
    // Kept on a monitor's work area, whatever the screens are now.
    TRect w = qcGetMonitorWorkArea(TPoint{b.Left, b.Top});
    // The far edge is limited first and the near edge last, so a form larger than the work area
    // keeps its left and top edges visible. On a work area from 0 to 1920, a form 526 wide
    // remembered at 1600 moves to 1920 - 526 = 1394.
    int x = std::max(int(w.Left), std::min(b.Left, int(w.Right) - AForm->Width()));
    int y = std::max(int(w.Top), std::min(b.Top, int(w.Bottom) - AForm->Height()));
    AForm->Position = poDesigned;
    AForm->SetLeft(x);
    AForm->SetTop(y);
  } else {
    AForm->Position = poScreenCenter;
  }
  TfmFilterControlDialog* AForm0 = AForm.get();
  // The raw pointers stay valid because ShowModal returns before AForm is destroyed. Focus is set
  // before the caller's handler runs, so that handler may move it elsewhere.
  AForm->OnShow = [AForm0, c, AOnShow](TObject* Sender) {
    if (c->CanFocus()) AForm0->SetActiveControl(c);
    if (AOnShow) AOnShow(Sender);
  };
  return AForm->ShowModal() == mrOk;
}
