// The base of the client's windows and its confirmation box helper.
#pragma once

#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"

class TFrmBase : public TForm {
public:
  explicit TFrmBase(TComponent* AOwner);
  ~TFrmBase() override;
  String ClassName() const override { return "TFrmBase"; }

  // Keeps the window in front of the form that opened it: a top-level window is
  // owned by the active form while it is shown modally.
  int ShowModal() override;
  // The control of this process under a screen point: the window there, or the
  // first of its parents that is a control of the class library; none: nullptr.
  static TWinControl* FindControlAtPoint(TPoint ScreenPoint);
};

// The standard message dialog whose Escape button (Cancel, else No) is also the
// default and focused one, centred on the main window; answers its modal result.
int MessageDlgCancelDefault(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
