// The modeless window that shows the OpenVPN output of the current site
// connection: white fixed-pitch text on black, one memo filling the window.
#pragma once

#include "platform/gui/StdCtrls.h"
#include "ui/uBaseForm.h"

class TFrm_OpenVpnLog : public TFrmBase {
public:
  explicit TFrm_OpenVpnLog(TComponent* AOwner);
  ~TFrm_OpenVpnLog() override;
  String ClassName() const override { return "TFrm_OpenVpnLog"; }

  // Appends one line at the end of the log.
  void AddLine(const String& Line);
  // Empties the log (a new site connection starts).
  void ClearLog();

  TMemo* mm_OpenVpnLog;
};

// The window the program made at start-up (null before and after it).
extern TFrm_OpenVpnLog* Frm_OpenVpnLog;
