#include "OpenVpnLogForm.h"

#include "ui/ClientFormParts.h"

TFrm_OpenVpnLog* Frm_OpenVpnLog = nullptr;

TFrm_OpenVpnLog::TFrm_OpenVpnLog(TComponent* AOwner) : TFrmBase(AOwner) {
  SetName("Frm_OpenVpnLog");
  SetCaption("OpenVPN Log");
  SetBounds(0, 0, 569, 474);
  mm_OpenVpnLog = new TMemo(this);
  mm_OpenVpnLog->SetName("mm_OpenVpnLog");
  mm_OpenVpnLog->SetAlign(alClient);
  mm_OpenVpnLog->SetReadOnly(true);
  mm_OpenVpnLog->SetScrollBars(ssBoth);
  mm_OpenVpnLog->SetWordWrap(false);
  mm_OpenVpnLog->SetColor(clBlack);
  mm_OpenVpnLog->SetParentFont(false);
  mm_OpenVpnLog->Font().SetName("Fixedsys");
  mm_OpenVpnLog->Font().SetHeight(-12);
  mm_OpenVpnLog->Font().SetColor(clWhite);
  mm_OpenVpnLog->SetParent(this);
  // the keys scroll, select and copy the log as soon as the window is up
  OnShow = [this](TObject*) { ClientFormParts::TakeKeyboardOnShow(this, mm_OpenVpnLog); };
  // Escape closes the log as it closes the history and test report windows;
  // the memo, a multi-line edit, would otherwise swallow it
  KeyPreview = true;
  OnKeyDown = [this](TObject*, Word& Key, TShiftState Shift) {
    if (Key == VK_ESCAPE && !(Shift & (ssShift | ssAlt | ssCtrl))) {
      Key = 0;
      Close();
    }
  };
  DoCreate();
}

void TFrm_OpenVpnLog::AddLine(const String& Line) {
  // Replacing the empty selection at the end adds the line alone: the lines
  // already there are neither copied nor laid out again, however long the log.
  // (positions past the end are the end)
  mm_OpenVpnLog->Perform(EM_SETSEL, WPARAM(INT32_MAX), LPARAM(INT32_MAX));
  mm_OpenVpnLog->SetSelText(Line + "\r\n");
}

void TFrm_OpenVpnLog::ClearLog() { mm_OpenVpnLog->Clear(); }

TFrm_OpenVpnLog::~TFrm_OpenVpnLog() {
  if (Frm_OpenVpnLog == this) Frm_OpenVpnLog = nullptr;
}
