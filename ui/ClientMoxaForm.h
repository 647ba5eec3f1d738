// The Moxa mappings window: the machine's Moxa Real COM ports that talk to
// 127.0.0.1, one tab each, and for every port the user enables a forwarder that
// relays the port's local command and data ports to a device server at the
// connected site. The ports are read from the registry once, when the window is
// made; forwarders run from Apply until the next Apply or the end.
#pragma once

#include <memory>
#include <vector>

#include "engine/uMoxaForwarder.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "ui/uBaseForm.h"

struct TMoxaPortRecord {
  int CommandPort = 0;
  int DataPort = 0;
  String PortName;
  String RemoteAddress;
  int PortIndex = 0;  // 0 none chosen, 1 port 1, 2 port 2
  bool Enabled = false;
};

class TFrm_ClientMoxa : public TFrmBase {
public:
  explicit TFrm_ClientMoxa(TComponent* AOwner);
  ~TFrm_ClientMoxa() override;
  String ClassName() const override { return "TFrm_ClientMoxa"; }

  int PortCount() const { return int(FPorts.size()); }
  const std::vector<TMoxaPortRecord>& Ports() const { return FPorts; }
  const std::vector<std::unique_ptr<TMoxaForwarder>>& Forwarders() const { return FForwarders; }

  void FormShow(TObject* Sender);
  void TabControlChanging(TObject* Sender, bool& AllowChange);
  void TabControlChange(TObject* Sender);
  void chkbx_EnabledClick(TObject* Sender);
  void edt_RemoteAddressChange(TObject* Sender);
  void rdbttn_Port1Click(TObject* Sender);
  void rdbttn_Port2Click(TObject* Sender);
  void bttn_ApplyClick(TObject* Sender);

  TTabControl* TabControl;
  TCheckBox* chkbx_Enabled;
  TLabel* Label1;
  TEdit* edt_RemoteAddress;
  TLabel* Label2;
  TRadioButton* rdbttn_Port1;
  TRadioButton* rdbttn_Port2;
  TPanel* Panel1;
  TButton* bttn_Close;
  TButton* bttn_Apply;

private:
  void EnumerateMoxaPorts();
  void FillTabs();
  void ShowCurrentTab();
  void ControlsChanged();
  void StoreCurrentTab();
  void RebuildForwarders();
  void LoadFromForwarders();
  // The record of the current tab; nullptr when the tab index is not valid.
  TMoxaPortRecord* CurrentRecord();
  // 1 when port 1 is checked, else 2 when port 2 is, else 0.
  int ChosenPort() const;
  bool DiffersFrom(const TMoxaPortRecord& Record) const;

  std::vector<TMoxaPortRecord> FPorts;
  std::vector<std::unique_ptr<TMoxaForwarder>> FForwarders;
  bool FUpdating = false;
};

// The window the program made at start-up (null before and after it).
extern TFrm_ClientMoxa* Frm_ClientMoxa;
