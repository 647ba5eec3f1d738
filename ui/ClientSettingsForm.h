// The settings dialog: the relay servers (one entry per line, with a context
// menu that can reset them to the machine's default list), the extra OpenVPN
// options and two switches. Saving writes what changed to the registry.
#pragma once

#include "platform/gui/ActnList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "ui/uBaseForm.h"

class TFrm_ClientSettings : public TFrmBase {
public:
  explicit TFrm_ClientSettings(TComponent* AOwner);
  ~TFrm_ClientSettings() override;
  String ClassName() const override { return "TFrm_ClientSettings"; }

  // Shows the settings; on Save (mrOk) writes them back and saves them, which
  // may raise when the registry cannot be written. Answers the modal result.
  int ShowModal() override;

  void FormShow(TObject* Sender);
  void Reset1Click(TObject* Sender);

  TGroupBox* GroupBox1;
  TLabel* Label1;
  TMemo* mm_RelayServerAddresses;
  TGroupBox* GroupBox2;
  TLabel* Label2;
  TMemo* mm_ExtraParams;
  TGroupBox* GroupBox3;
  TCheckBox* chkbx_ShowConnDetails;
  TCheckBox* chkbx_MinimizeToSystemTray;
  TButton* bttn_Save;
  TButton* bttn_Cancel;
  TPopupMenu* PopupMenu1;
  TActionList* ActionList1;
};

// The window the program made at start-up (null before and after it).
extern TFrm_ClientSettings* Frm_ClientSettings;
