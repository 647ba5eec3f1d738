#include "ClientSettingsForm.h"

#include "engine/uClientSettings.h"

namespace ClientSettingsFormDetail {

TLabel* NewLabel(TWinControl* parent, TComponent* owner, const char* name, const char* caption, int x, int y) {
  auto* l = new TLabel(owner);
  l->SetName(name);
  l->SetCaption(caption);
  l->SetLeft(x);
  l->SetTop(y);
  l->SetParent(parent);
  return l;
}

TMemo* NewMemo(TWinControl* parent, TComponent* owner, const char* name, TRect r) {
  auto* m = new TMemo(owner);
  m->SetName(name);
  m->SetWordWrap(false);
  m->SetScrollBars(ssBoth);
  m->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  m->SetParent(parent);
  return m;
}

TGroupBox* NewGroup(TWinControl* parent, TComponent* owner, const char* name, const char* caption, TRect r) {
  auto* g = new TGroupBox(owner);
  g->SetName(name);
  g->SetCaption(caption);
  g->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  g->SetParent(parent);
  return g;
}

// The memo's lines as comma text (entries holding blanks or commas are quoted).
String LinesCommaText(TMemo* memo) {
  TStringList lines;
  lines.Assign(&memo->Lines());
  return lines.CommaText();
}

void SetLinesCommaText(TMemo* memo, const String& text) {
  TStringList lines;
  lines.SetCommaText(text);
  memo->Lines().Assign(&lines);
}

}  // namespace ClientSettingsFormDetail

TFrm_ClientSettings::TFrm_ClientSettings(TComponent* AOwner) : TFrmBase(AOwner) {
  using namespace ClientSettingsFormDetail;
  SetName("Frm_ClientSettings");
  SetBorderStyle(bsDialog);
  SetCaption("Settings");
  Position = poMainFormCenter;
  HandleNeeded();  // the client size counts the dialog border
  SetClientSize(424, 391);

  ActionList1 = new TActionList(this);
  ActionList1->SetName("ActionList1");
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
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

  GroupBox1 = NewGroup(this, this, "GroupBox1", "Relay Server", TRect(8, 8, 416, 145));
  Label1 = NewLabel(GroupBox1, this, "Label1", "Address", 12, 20);
  mm_RelayServerAddresses = NewMemo(GroupBox1, this, "mm_RelayServerAddresses", TRect(12, 36, 396, 129));
  mm_RelayServerAddresses->PopupMenu = PopupMenu1;

  GroupBox2 = NewGroup(this, this, "GroupBox2", "OpenVPN", TRect(8, 151, 416, 288));
  Label2 = NewLabel(GroupBox2, this, "Label2", "Params", 12, 20);
  mm_ExtraParams = NewMemo(GroupBox2, this, "mm_ExtraParams", TRect(12, 36, 396, 125));

  GroupBox3 = NewGroup(this, this, "GroupBox3", "General", TRect(8, 294, 416, 352));
  chkbx_ShowConnDetails = new TCheckBox(this);
  chkbx_ShowConnDetails->SetName("chkbx_ShowConnDetails");
  chkbx_ShowConnDetails->SetCaption("Show connection details");
  chkbx_ShowConnDetails->SetBounds(12, 18, 384, 17);
  chkbx_ShowConnDetails->SetParent(GroupBox3);
  chkbx_MinimizeToSystemTray = new TCheckBox(this);
  chkbx_MinimizeToSystemTray->SetName("chkbx_MinimizeToSystemTray");
  chkbx_MinimizeToSystemTray->SetCaption("On close, minimize to system tray");
  chkbx_MinimizeToSystemTray->SetBounds(12, 36, 384, 17);
  chkbx_MinimizeToSystemTray->SetParent(GroupBox3);

  bttn_Save = new TButton(this);
  bttn_Save->SetName("bttn_Save");
  bttn_Save->SetCaption("Save");
  bttn_Save->SetDefault(true);
  bttn_Save->ModalResult = mrOk;
  bttn_Save->SetBounds(260, 359, 75, 25);
  bttn_Save->SetParent(this);
  bttn_Cancel = new TButton(this);
  bttn_Cancel->SetName("bttn_Cancel");
  bttn_Cancel->SetCaption("Cancel");
  bttn_Cancel->Cancel = true;
  bttn_Cancel->ModalResult = mrCancel;
  bttn_Cancel->SetBounds(341, 359, 75, 25);
  bttn_Cancel->SetParent(this);

  OnShow = [this](TObject* s) { FormShow(s); };
  DoCreate();
}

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
  ClientSettingsFormDetail::SetLinesCommaText(mm_RelayServerAddresses, ClientSettings()->DefaultRelayServers());
}
