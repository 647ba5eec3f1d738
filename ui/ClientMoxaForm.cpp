/*
 * Lists the local Moxa ports found in the registry as tabs, lets the user edit one mapping per
 * tab, and turns the enabled mappings into running forwarders. Edits travel from the controls into
 * the FPorts record of the current tab, when the tab is left or Apply is pressed, and from all
 * records into FForwarders on Apply. Each time the window is shown the path runs backwards: the
 * running forwarders correct the records, and the current record fills the controls. FPorts and
 * the tabs share one order, so a tab's index is also its record's index.
 */
#include "ClientMoxaForm.h"

#include "engine/QM1Log.h"
#include "platform/gui/Dialogs.h"
#include "platform/os/Registry.h"
#include "ui/ClientFormParts.h"

TFrm_ClientMoxa* Frm_ClientMoxa = nullptr;

namespace ClientMoxaFormDetail {

const char* const kPortsKey = "\\SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS";

// A TCP port number the driver can use, read from an integer value; false when
// the value is missing, of another type or outside 1-65535.
bool ReadPort(TRegistry& reg, const char* name, int& port) {
  if (reg.GetDataType(name) != rdInteger) return false;
  port = reg.ReadInteger(name);
  return port >= 1 && port <= 65535;
}

// The string value, empty when it is missing or of another type.
String ReadText(TRegistry& reg, const char* name) {
  TRegDataType t = reg.GetDataType(name);
  return t == rdString || t == rdExpandString ? reg.ReadString(name) : String();
}

// The port of one sub-key when it is a Moxa port driven through 127.0.0.1.
bool ReadPortRecord(const String& subKey, TMoxaPortRecord& record) {
  // The record is filled step by step, so after a false return it may hold a name or one port
  // number; use it only when the result is true.
  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  String key = String(kPortsKey) + "\\" + subKey;
  // The service name is compared without regard to case, while the address below must match
  // exactly.
  if (!reg.OpenKeyReadOnly(key) || CompareText(ReadText(reg, "Service"), "nptdrv2") != 0) return false;
  reg.CloseKey();
  if (!reg.OpenKeyReadOnly(key + "\\Device Parameters") || ReadText(reg, "IPAddress1") != "127.0.0.1") return false;
  record.PortName = ReadText(reg, "PortName");
  if (!ReadPort(reg, "CommandPort", record.CommandPort) || !ReadPort(reg, "DataPort", record.DataPort)) {
    // a port the driver cannot be reached on is not offered
    LogFmt("Moxa port %key% skipped: it has no valid CommandPort and DataPort", {Variant(key)});
    return false;
  }
  return true;
}

}  // namespace ClientMoxaFormDetail

TFrm_ClientMoxa::TFrm_ClientMoxa(TComponent* AOwner) : TFrmBase(AOwner) {
  using namespace ClientFormParts;
  SetUpWindow(this, "Frm_ClientMoxa", "Moxa mappings", bsSingle, poMainFormCenter, 309, 237);
  SetBorderIcons(biSystemMenu);

  Panel1 = NewBottomPanel(this, this, "Panel1", 41);
  bttn_Close = NewButton(this, Panel1, "bttn_Close", "&Close", TRect(226, 8, 301, 33), mrCancel, false, true);
  bttn_Apply = NewButton(this, Panel1, "bttn_Apply", "&Apply", TRect(145, 8, 220, 33));
  bttn_Apply->OnClick = [this](TObject* s) { bttn_ApplyClick(s); };

  TabControl = new TTabControl(this);
  TabControl->SetName("TabControl");
  TabControl->SetBounds(8, 8, 293, 188);
  TabControl->OnChanging = [this](TObject* s, bool& allow) { TabControlChanging(s, allow); };
  TabControl->OnChange = [this](TObject* s) { TabControlChange(s); };
  TabControl->SetParent(this);

  chkbx_Enabled = NewCheckBox(this, TabControl, "chkbx_Enabled", "&Enabled", TRect(16, 40, 113, 57));
  chkbx_Enabled->Alignment = taLeftSide;
  chkbx_Enabled->OnClick = [this](TObject* s) { chkbx_EnabledClick(s); };

  Label1 = NewLabel(this, TabControl, "Label1", "A&ddress", TRect(16, 72, 76, 85));
  edt_RemoteAddress = new TEdit(this);
  edt_RemoteAddress->SetName("edt_RemoteAddress");
  edt_RemoteAddress->SetBounds(96, 68, 180, 21);
  edt_RemoteAddress->OnChange = [this](TObject* s) { edt_RemoteAddressChange(s); };
  edt_RemoteAddress->SetParent(TabControl);
  Label1->FocusControl = edt_RemoteAddress;

  Label2 = NewLabel(this, TabControl, "Label2", "&Port", TRect(16, 104, 76, 117));
  rdbttn_Port1 = new TRadioButton(this);
  rdbttn_Port1->SetName("rdbttn_Port1");
  rdbttn_Port1->SetCaption("Port &1");
  rdbttn_Port1->SetBounds(96, 102, 80, 17);
  rdbttn_Port1->OnClick = [this](TObject* s) { rdbttn_Port1Click(s); };
  rdbttn_Port1->SetParent(TabControl);
  rdbttn_Port2 = new TRadioButton(this);
  rdbttn_Port2->SetName("rdbttn_Port2");
  rdbttn_Port2->SetCaption("Port &2");
  rdbttn_Port2->SetBounds(96, 126, 80, 17);
  rdbttn_Port2->OnClick = [this](TObject* s) { rdbttn_Port2Click(s); };
  rdbttn_Port2->SetParent(TabControl);
  Label2->FocusControl = rdbttn_Port1;

  OnShow = [this](TObject* s) { FormShow(s); };

  bttn_Apply->SetEnabled(false);
  // The order matters: the tabs are made from the records, and the first display needs both.
  EnumerateMoxaPorts();
  FillTabs();
  ShowCurrentTab();
  DoCreate();
}

TFrm_ClientMoxa::~TFrm_ClientMoxa() {
  // Another instance may own the global by now, so it is cleared only when it points to this
  // window.
  if (Frm_ClientMoxa == this) Frm_ClientMoxa = nullptr;
  // each forwarder stops its thread and closes its sockets
  FForwarders.clear();
}

void TFrm_ClientMoxa::EnumerateMoxaPorts() {
  TStringList names;
  {
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // Without the key FPorts stays empty, so there are no tabs and CurrentRecord returns nullptr.
    if (!reg.OpenKeyReadOnly(ClientMoxaFormDetail::kPortsKey)) return;
    reg.GetKeyNames(&names);
  }
  for (int i = 0; i < names.Count(); ++i) {
    TMoxaPortRecord record;
    // A sub-key that throws is logged and passed over; the remaining ones are still read.
    try {
      if (ClientMoxaFormDetail::ReadPortRecord(names[i], record)) FPorts.push_back(record);
    } catch (const std::exception& e) {
      LogExceptionObject(&e, "TFrm_ClientMoxa.EnumerateMoxaPorts");
    }
  }
}

void TFrm_ClientMoxa::FillTabs() {
  TabControl->Tabs().Clear();
  // One tab per record in the same order, which CurrentRecord relies on; skipping or sorting here
  // would edit the wrong port.
  for (const TMoxaPortRecord& r : FPorts) TabControl->Tabs().Add(r.PortName);
}

TMoxaPortRecord* TFrm_ClientMoxa::CurrentRecord() {
  int i = TabControl->TabIndex();
  return i >= 0 && i < PortCount() ? &FPorts[size_t(i)] : nullptr;
}

int TFrm_ClientMoxa::ChosenPort() const {
  if (rdbttn_Port1->Checked()) return 1;
  if (rdbttn_Port2->Checked()) return 2;
  return 0;
}

bool TFrm_ClientMoxa::DiffersFrom(const TMoxaPortRecord& Record) const {
  return edt_RemoteAddress->Text() != Record.RemoteAddress || chkbx_Enabled->Checked() != Record.Enabled ||
         ChosenPort() != Record.PortIndex;
}

void TFrm_ClientMoxa::ShowCurrentTab() {
  TMoxaPortRecord* r = CurrentRecord();
  if (!r) return;
  // Setting the controls can fire their change handlers while they hold a mix of two records. The
  // flag makes those handlers do nothing, and TDone lowers it even when a setter throws.
  FUpdating = true;
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{FUpdating};
  // Both are cleared first because a PortIndex of 0 checks neither, and the previous tab's choice
  // would otherwise remain.
  rdbttn_Port1->SetChecked(false);
  rdbttn_Port2->SetChecked(false);
  if (r->PortIndex == 1) rdbttn_Port1->SetChecked(true);
  if (r->PortIndex == 2) rdbttn_Port2->SetChecked(true);
  edt_RemoteAddress->SetText(r->RemoteAddress);
  chkbx_Enabled->SetChecked(r->Enabled);
}

void TFrm_ClientMoxa::ControlsChanged() {
  if (FUpdating) return;
  TMoxaPortRecord* r = CurrentRecord();
  // This only ever enables: typing a change and undoing it leaves Apply enabled.
  if (r && DiffersFrom(*r)) bttn_Apply->SetEnabled(true);
}

// Must run while the tab index still names the tab being edited, hence the call from the changing
// event and not from the changed one.
void TFrm_ClientMoxa::StoreCurrentTab() {
  if (FUpdating) return;
  TMoxaPortRecord* r = CurrentRecord();
  if (!r || !DiffersFrom(*r)) return;
  // Once stored, the record equals the controls, so the button is what still shows that something
  // waits for Apply.
  bttn_Apply->SetEnabled(true);
  r->RemoteAddress = edt_RemoteAddress->Text();
  r->Enabled = chkbx_Enabled->Checked();
  r->PortIndex = ChosenPort();
}

void TFrm_ClientMoxa::RebuildForwarders() {
  // The old forwarders go first, because they hold the local ports that the new ones need.
  // Unchanged mappings are restarted too.
  FForwarders.clear();
  std::vector<String> failures;
  for (int i = PortCount() - 1; i >= 0; --i) {
    const TMoxaPortRecord& r = FPorts[size_t(i)];
    if (!r.Enabled) continue;
    // one port that cannot listen leaves the others running
    try {
      FForwarders.push_back(
          std::make_unique<TMoxaForwarder>(r.PortName, r.CommandPort, r.DataPort, r.RemoteAddress, r.PortIndex));
    } catch (const std::exception& e) {
      LogExceptionObject(&e, "TFrm_ClientMoxa.RebuildForwarders");
      failures.push_back(Format("Moxa mapping %s could not be started: %s", r.PortName.c_str(), e.what()));
    }
  }
  if (failures.empty()) return;
  String text;
  for (const String& f : failures) text += (text.empty() ? "" : "\n") + f;
  // Shown once after every enabled port was tried; two failures give one box with two lines.
  MessageDlg(text, mtError, {mbOK}, 0);
}

// A port counts as enabled only if a forwarder with its name exists. One that failed to start
// therefore comes back unchecked at the next showing, but keeps its address and port choice.
void TFrm_ClientMoxa::LoadFromForwarders() {
  for (int i = PortCount() - 1; i >= 0; --i) {
    TMoxaPortRecord& r = FPorts[size_t(i)];
    r.Enabled = false;
    for (int j = int(FForwarders.size()) - 1; j >= 0; --j) {
      const TMoxaForwarder& f = *FForwarders[size_t(j)];
      if (f.PortName != r.PortName) continue;
      r.Enabled = true;
      r.RemoteAddress = f.RemoteAddress;
      r.PortIndex = f.PortIndex;
      break;
    }
  }
}

void TFrm_ClientMoxa::FormShow(TObject*) {
  bttn_Apply->SetEnabled(false);
  LoadFromForwarders();
  ShowCurrentTab();
}

// The allow flag is left untouched, so this handler never holds back a tab change.
void TFrm_ClientMoxa::TabControlChanging(TObject*, bool&) { StoreCurrentTab(); }
void TFrm_ClientMoxa::TabControlChange(TObject*) { ShowCurrentTab(); }
void TFrm_ClientMoxa::chkbx_EnabledClick(TObject*) { ControlsChanged(); }
void TFrm_ClientMoxa::edt_RemoteAddressChange(TObject*) { ControlsChanged(); }
void TFrm_ClientMoxa::rdbttn_Port1Click(TObject*) { ControlsChanged(); }
void TFrm_ClientMoxa::rdbttn_Port2Click(TObject*) { ControlsChanged(); }

void TFrm_ClientMoxa::bttn_ApplyClick(TObject*) {
  // The visible tab has had no changing event yet, so its edits are fetched here before the
  // forwarders are built.
  StoreCurrentTab();
  RebuildForwarders();
  // Comes last, since storing may have enabled the button again; it is disabled even when some
  // forwarders failed.
  bttn_Apply->SetEnabled(false);
}
