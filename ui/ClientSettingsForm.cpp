/*
 * Builds the settings dialog and carries four values between its controls and the shared object
 * that ClientSettings() answers. FormShow copies the settings into the controls at each showing.
 * ShowModal waits for the dialog to end and, on mrOk alone, copies the controls back and calls
 * Save, so cancelling leaves the settings untouched. The two lists are comma text in the settings
 * and one entry per line in the memos; two helpers convert between these forms.
 */
#include "ClientSettingsForm.h"

#include "engine/uClientSettings.h"
#include "ui/ClientFormParts.h"

TFrm_ClientSettings* Frm_ClientSettings = nullptr;

namespace ClientSettingsFormDetail {

// Word wrap is off so that a long entry stays on one row and each row the user sees is one entry.
TMemo* NewMemo(TComponent* owner, TWinControl* parent, const char* name, TRect r) {
  auto* m = new TMemo(owner);
  m->SetName(name);
  m->SetWordWrap(false);
  m->SetScrollBars(ssBoth);
  m->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  m->SetParent(parent);
  return m;
}

// The memo's lines as comma text (entries holding blanks or commas are quoted).
// Blank lines are no entries: a line break left after the last line, or an
// empty line typed between two, would otherwise be stored as an empty address
// or an empty OpenVPN argument.
String LinesCommaText(TMemo* memo) {
  // Trim only decides whether a line counts; the line is stored with its blanks. The lines "a", ""
  // and " b" become a," b": two entries, the second quoted because of its leading blank.
  TStringList lines;
  for (int i = 0; i < memo->Lines().Count(); ++i)
    if (!Trim(memo->Lines()[i]).empty()) lines.Add(memo->Lines()[i]);
  return lines.CommaText();
}

// Replaces everything in the memo. Parsing through the string list removes the quotes, so a,"b c"
// shows as two lines: a and b c.
void SetLinesCommaText(TMemo* memo, const String& text) {
  TStringList lines;
  lines.SetCommaText(text);
  memo->Lines().Assign(&lines);
}

}  // namespace ClientSettingsFormDetail

TFrm_ClientSettings::TFrm_ClientSettings(TComponent* AOwner) : TFrmBase(AOwner) {
  using namespace ClientFormParts;
  using ClientSettingsFormDetail::NewMemo;
  SetUpWindow(this, "Frm_ClientSettings", "Settings", bsDialog, poMainFormCenter, 424, 391);

  ActionList1 = new TActionList(this);
  ActionList1->SetName("ActionList1");
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  // The menu item takes its caption, shortcut and enabled state from the action, so these entries
  // need no click handler here.
  auto addAction = [&](TEditAction* action, const char* name) {
    action->SetName(name);
    action->SetActionList(ActionList1);
    auto* item = new TMenuItem(nullptr);  // owned by the menu
    item->SetAction(action);
    PopupMenu1->Items().Add(item);
  };
  auto addLine = [&] { PopupMenu1->Items().Add(TMenuItem::Create("-")); };
  addAction(new TEditUndo(this), "EditUndo1");
  addLine();
  addAction(new TEditCut(this), "EditCut1");
  addAction(new TEditCopy(this), "EditCopy1");
  addAction(new TEditPaste(this), "EditPaste1");
  addAction(new TEditDelete(this), "EditDelete1");
  addLine();
  addAction(new TEditSelectAll(this), "EditSelectAll1");
  addLine();
  TMenuItem* reset = TMenuItem::Create("&Reset", [this](TObject* s) { Reset1Click(s); });
  reset->SetName("Reset1");
  PopupMenu1->Items().Add(reset);

  GroupBox1 = NewGroupBox(this, this, "GroupBox1", "Relay Server", TRect(8, 8, 416, 145));
  Label1 = NewLabel(this, GroupBox1, "Label1", "Address", TRect(12, 20, 200, 33));
  mm_RelayServerAddresses = NewMemo(this, GroupBox1, "mm_RelayServerAddresses", TRect(12, 36, 396, 129));
  // Only this memo gets the menu. Reset1Click writes to the relay list wherever it was called
  // from, so sharing the menu with mm_ExtraParams would let Reset there change the other memo.
  mm_RelayServerAddresses->PopupMenu = PopupMenu1;

  GroupBox2 = NewGroupBox(this, this, "GroupBox2", "OpenVPN", TRect(8, 151, 416, 288));
  Label2 = NewLabel(this, GroupBox2, "Label2", "Params", TRect(12, 20, 200, 33));
  mm_ExtraParams = NewMemo(this, GroupBox2, "mm_ExtraParams", TRect(12, 36, 396, 125));

  GroupBox3 = NewGroupBox(this, this, "GroupBox3", "General", TRect(8, 294, 416, 352));
  chkbx_ShowConnDetails =
      NewCheckBox(this, GroupBox3, "chkbx_ShowConnDetails", "Show connection details", TRect(12, 18, 396, 35));
  chkbx_MinimizeToSystemTray = NewCheckBox(this, GroupBox3, "chkbx_MinimizeToSystemTray",
                                           "On close, minimize to system tray", TRect(12, 36, 396, 53));

  // The modal results link the buttons to ShowModal: mrOk is the value it tests before it writes
  // anything.
  bttn_Save = NewButton(this, this, "bttn_Save", "Save", TRect(260, 359, 335, 384), mrOk, true);
  bttn_Cancel = NewButton(this, this, "bttn_Cancel", "Cancel", TRect(341, 359, 416, 384), mrCancel, false, true);

  OnShow = [this](TObject* s) { FormShow(s); };
  DoCreate();
}

// Filling on show, not in the constructor, matters because one window is shown repeatedly: edits
// left over from a cancelled run are overwritten here.
void TFrm_ClientSettings::FormShow(TObject*) {
  TQM1ClientSettings* settings = ClientSettings();
  ClientSettingsFormDetail::SetLinesCommaText(mm_RelayServerAddresses, settings->RelayServers());
  ClientSettingsFormDetail::SetLinesCommaText(mm_ExtraParams, settings->ExtraParams());
  chkbx_ShowConnDetails->SetChecked(settings->ShowConnectionDetails());
  chkbx_MinimizeToSystemTray->SetChecked(settings->MinimizeToSystemTray());
}

int TFrm_ClientSettings::ShowModal() {
  int result = TFrmBase::ShowModal();
  if (result == mrOk) {
    // The controls keep their contents after the modal loop ends, so they can be read here. All
    // four setters run before the single Save; if it raises, the exception reaches the caller
    // instead of the result.
    TQM1ClientSettings* settings = ClientSettings();
    settings->SetRelayServers(ClientSettingsFormDetail::LinesCommaText(mm_RelayServerAddresses));
    settings->SetExtraParams(ClientSettingsFormDetail::LinesCommaText(mm_ExtraParams));
    settings->SetShowConnectionDetails(chkbx_ShowConnDetails->Checked());
    settings->SetMinimizeToSystemTray(chkbx_MinimizeToSystemTray->Checked());
    settings->Save();
  }
  return result;
}

void TFrm_ClientSettings::Reset1Click(TObject*) {
  // Changes the memo alone. The defaults reach the settings only if the user then presses Save;
  // Cancel drops them.
  ClientSettingsFormDetail::SetLinesCommaText(mm_RelayServerAddresses, ClientSettings()->DefaultRelayServers());
}

TFrm_ClientSettings::~TFrm_ClientSettings() {
  // The comparison keeps the destruction of a second instance from clearing a pointer to another
  // one.
  if (Frm_ClientSettings == this) Frm_ClientSettings = nullptr;
}
