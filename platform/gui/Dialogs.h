// Message boxes and small modal dialogs made of the standard controls: the
// message dialog behind Application()->MessageBox, MessageDlg,
// CreateMessageDialog and ShowMessage (an icon, the wrapped text, a row of
// buttons with a default and an Escape button), and InputQuery/InputBox.
// Tests answer every one of them through a hook instead of showing it.
#pragma once

#include <initializer_list>
#include <vector>

#include "Forms.h"
#include "StdCtrls.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };

// A set of dialog buttons: MessageDlg(..., {mbYes, mbNo}, 0).
class TMsgDlgButtons {
public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn b : buttons) FBits |= 1u << unsigned(b);
  }
  constexpr bool Contains(TMsgDlgBtn b) const { return (FBits >> unsigned(b)) & 1u; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TMsgDlgButtons& Include(TMsgDlgBtn b) {
    FBits |= 1u << unsigned(b);
    return *this;
  }
  constexpr bool operator==(const TMsgDlgButtons&) const = default;

private:
  uint32_t FBits = 0;
};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// No button of that role (TMessageBoxInfo, TMessageDialog).
constexpr int kNoDialogButton = -1;

// What a box shows, as the message-box hook sees it.
struct TMessageBoxInfo {
  enum TKind { bkMessageBox, bkMessageDlg, bkInputQuery };
  TKind Kind = bkMessageDlg;
  String Text;     // the message; InputQuery: the prompt
  String Caption;
  TMsgDlgType DlgType = mtCustom;  // MessageBox: from its icon flag
  TMsgDlgButtons Buttons;
  int DefaultButton = kNoDialogButton;  // a TMsgDlgBtn
  int CancelButton = kNoDialogButton;   // the button Escape presses
  // MessageBox: its flags; the others: the nearest MB_ flags of type and buttons.
  UINT Flags = 0;
  int HelpContext = 0;
  String Value;  // InputQuery: the text in the edit; the hook may change it
};
// Answers with a modal result (the same numbers as the ID answers: IDOK is mrOk).
using TMessageBoxHook = std::function<int(TMessageBoxInfo& Box)>;
// Answers every box, dialog and input query instead of showing it (tests). It
// goes before the plain hook of SetMessageBoxHook, which sees the text, caption
// and flags.
void SetMessageDialogHook(TMessageBoxHook hook);

// The standard message dialog. Its buttons are named after their kind ("Yes",
// "OK", ...); the default button has the focus when it shows.
class TMessageDialog : public TForm {
public:
  TMessageDialog(const String& Msg, const String& Caption, TMsgDlgType DlgType, const std::vector<TMsgDlgBtn>& Buttons,
                 int DefaultButton, int CancelButton);
  String ClassName() const override { return "TMessageDialog"; }
  const String& Message() const { return FMessage; }
  TMsgDlgType DlgType() const { return FDlgType; }
  TMsgDlgButtons ButtonSet() const { return FButtonSet; }
  // The button of a kind; nullptr when the dialog has none.
  TButton* Button(TMsgDlgBtn b) const;
  const std::vector<TButton*>& Buttons() const { return FButtons; }
  // The default button's kind, and the Escape button's (kNoDialogButton: none).
  int DefaultButtonKind() const { return FDefault; }
  int CancelButtonKind() const { return FCancel; }
  // Makes a button of the dialog the default and focused one.
  void SetDefaultButton(TMsgDlgBtn b);
  TLabel* MessageLabel() const { return FLabel; }
  int HelpContext = 0;
  // The kind of box the hook is told (MessageBox and its flags, or a dialog).
  TMessageBoxInfo::TKind BoxKind = TMessageBoxInfo::bkMessageDlg;
  UINT BoxFlags = 0;
  // Shown modally, or answered by the message-box hooks when one is set.
  int ShowModal() override;

protected:
  // The default button takes the focus when the dialog shows.
  void DoShow() override;

private:
  String FMessage;
  TMsgDlgType FDlgType;
  TMsgDlgButtons FButtonSet;
  std::vector<TButton*> FButtons;
  std::vector<TMsgDlgBtn> FKinds;
  int FDefault, FCancel;
  TLabel* FLabel = nullptr;
};

// The caption of a dialog type ("Warning", "Error", "Information", "Confirm";
// mtCustom: the application's title) and of a button kind ("&Yes", "OK", ...).
String MsgDlgCaption(TMsgDlgType DlgType);
String MsgDlgButtonCaption(TMsgDlgBtn Button);
TModalResult MsgDlgButtonResult(TMsgDlgBtn Button);

// A new message dialog (the caller owns it): buttons in the order of
// TMsgDlgBtn; the default is OK, else Yes, else the first; Escape presses
// Cancel, else No, else OK; none of them: Escape does nothing.
TMessageDialog* CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
TMessageDialog* CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                    TMsgDlgBtn DefaultButton);
// Shows the dialog centred on the screen and answers its modal result.
int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, TMsgDlgBtn DefaultButton);
// The same with the dialog's top-left corner at a screen point (-1: centred).
int MessageDlgPos(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y);
// The message with an OK button under the application's title.
void ShowMessage(const String& Msg);

// What Application()->MessageBox shows: MB_OK, MB_OKCANCEL,
// MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO or MB_RETRYCANCEL buttons, the
// MB_DEFBUTTON default and the MB_ICON icon; answers IDOK, IDCANCEL, IDYES, ...
int ShowMessageBox(const String& Text, const String& Caption, UINT Flags);

// Asks for a line of text: true with Value changed on OK, false on Cancel.
bool InputQuery(const String& ACaption, const String& APrompt, String& Value);
// The entered text, or ADefault when cancelled.
String InputBox(const String& ACaption, const String& APrompt, const String& ADefault);
