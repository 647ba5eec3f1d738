// Builders for the standard controls that the client's windows lay out in
// code: each control is owned by Owner (the window), named, placed at Bounds
// (96 dpi pixels) inside Parent.
#pragma once

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace ClientFormParts {

// A label of the given size (not sized to its text).
TLabel* NewLabel(TComponent* Owner, TWinControl* Parent, const char* Name, const String& Caption, TRect Bounds);
// A push button; Result is its modal result, Default makes Enter press it,
// Cancel makes Escape press it.
TButton* NewButton(TComponent* Owner, TWinControl* Parent, const char* Name, const String& Caption, TRect Bounds,
                   TModalResult Result = mrNone, bool Default = false, bool Cancel = false);
TCheckBox* NewCheckBox(TComponent* Owner, TWinControl* Parent, const char* Name, const String& Caption, TRect Bounds);
TGroupBox* NewGroupBox(TComponent* Owner, TWinControl* Parent, const char* Name, const String& Caption, TRect Bounds);
// A borderless panel along the window's bottom edge, for its buttons.
TPanel* NewBottomPanel(TComponent* Owner, TWinControl* Parent, const char* Name, int Height);
// Makes the window a captioned one whose client area has that size (the
// handle first, so that the size counts the border style).
void SetUpWindow(TForm* Form, const char* Name, const String& Caption, TFormBorderStyle Border, TPosition Position,
                 int ClientWidth, int ClientHeight);

}  // namespace ClientFormParts
