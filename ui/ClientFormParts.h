// Builders for the standard controls that the client's windows lay out in
// code: each control is owned by Owner (the window), named, placed at Bounds
// (96 dpi pixels) inside Parent.
#pragma once

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TqcGrid;
class TqcGridColumn;
class TqcGridLevel;
class TqcGridTableView;
class TQM1RttiCustomDataSource;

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
// A grid of the native look filling the rest of Parent, with one level (named
// after the grid with "Level1") showing a table view over Source: no deleting
// or inserting, the focused row kept selected when the focus leaves, columns
// filling the width.
TqcGridTableView* NewGridTableView(TComponent* Owner, TWinControl* Parent, const char* GridName, const char* ViewName,
                                   TQM1RttiCustomDataSource* Source, TqcGrid** Grid = nullptr);
// A column of the view showing the bound property of Source's items.
TqcGridColumn* NewColumn(TqcGridTableView* View, TQM1RttiCustomDataSource* Source, const char* Name,
                         const String& Caption, const char* Property);
// Makes the window a captioned one whose client area has that size (the
// handle first, so that the size counts the border style).
void SetUpWindow(TForm* Form, const char* Name, const String& Caption, TFormBorderStyle Border, TPosition Position,
                 int ClientWidth, int ClientHeight);

// Control takes the keyboard when Form comes up, unless a control of the form
// already has it (one the user moved to, or one the form chose itself): typed
// keys reach the window's main control without a click on it first. Called
// from the form's OnShow, when the control can take the focus.
void TakeKeyboardOnShow(TCustomForm* Form, TWinControl* Control);

// Overwrites a secret's bytes before the string lets them go, so a freed
// buffer never keeps a password.
void WipeSecret(String& Secret);
// Overwrites a password edit's text in place (same length) before emptying it,
// and drops its undo copy.
void WipeSecretEdit(TEdit* Edit);

}  // namespace ClientFormParts
