/*
 * Builds message boxes and a one-line text prompt out of ordinary forms and runs them modally. The
 * MessageDlg family turns a button set into an ordered list with a default and an Escape button,
 * while ShowMessageBox decodes the same from MB_ flags; both end in a TMessageDialog, which lays
 * itself out in its constructor. Before a box or prompt is shown, the question goes to the hooks
 * held in two globals, and a hook that is set answers in place of the user. A hook must therefore
 * be installed before the call it is to answer.
 */
#include "Dialogs.h"

#include <algorithm>

namespace {

// This hook sees just text, caption and flags. The other one receives the whole TMessageBoxInfo
// and is preferred when both are set.
std::function<int(const String&, const String&, UINT)> g_dialogsPlainHook;
TMessageBoxHook g_dialogsHook;

// Layout in pixels at 96 dots per inch.
constexpr int kDlgMargin = 12;
constexpr int kDlgIconSize = 32;
constexpr int kDlgButtonHeight = 25;
constexpr int kDlgButtonMinWidth = 75;
constexpr int kDlgButtonGap = 6;

// Component names indexed by TMsgDlgBtn, so their order must follow the enumeration, as must the
// caption and result tables below.
const char* const kDlgButtonNames[] = {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll",
                                       "YesToAll", "Help"};

// Text measured in a font as a label would draw it, wrapped at maxWidth.
TSize DialogsMeasure(TFont& font, const String& text, int maxWidth, UINT flags) {
  HDC dc = GetDC(nullptr);
  TCanvas c;
  c.SetHandle(dc);
  c.Font().Assign(&font);
  TRect r(0, 0, maxWidth, 0);
  // DT_CALCRECT makes DrawText grow r to fit the text instead of drawing. Empty text is measured
  // as one blank so that it still has the height of a line.
  DrawText(c.Handle(), text.empty() ? String(" ") : text, -1, r, flags | DT_CALCRECT);
  // The canvas must let go of the device context before it is released.
  c.SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
  return {r.Width(), r.Height()};
}

// The standard icons of the dialog types, drawn here: a yellow triangle with
// "!", a red disc with a cross, blue discs with "i" and "?".
class TDialogsIcon : public TGraphicControl {
public:
  TDialogsIcon(TComponent* AOwner, TMsgDlgType type) : TGraphicControl(AOwner), FType(type) {
    SetBounds(0, 0, kDlgIconSize, kDlgIconSize);
  }
  String ClassName() const override { return "TDialogsIcon"; }

protected:
  void Paint() override {
    TCanvas& c = Canvas();
    c.Pen().SetColor(clBlack);
    if (FType == mtWarning) {
      c.Brush().SetColor(TColor(0x00D7FF));  // yellow
      c.Polygon({{15, 1}, {30, 29}, {1, 29}});
      Sign("!", clBlack, 8);
      return;
    }
    // Colours are written blue, green, red: 0x0000C0 is a red and 0xC06000 a blue with some green.
    TColor back = FType == mtError ? TColor(0x0000C0) : TColor(0xC06000);
    c.Brush().SetColor(back);
    c.Ellipse(1, 1, 31, 31);
    if (FType == mtError) {
      c.Pen().SetColor(clWhite);
      c.Pen().SetWidth(3);
      c.MoveTo(10, 10);
      c.LineTo(21, 21);
      c.MoveTo(21, 10);
      c.LineTo(10, 21);
      // Puts the pen back to one pixel, since Paint sets its colour at the start but not its
      // width.
      c.Pen().SetWidth(1);
    } else {
      Sign(FType == mtInformation ? "i" : "?", clWhite, 4);
    }
  }

private:
  // Draws a sign over the shape already painted; the clear brush keeps the text from filling its
  // background. It is centred across the icon, so a sign 8 wide starts at 12, while the caller
  // gives the height because the triangle's middle lies lower than the disc's.
  void Sign(const String& s, TColor color, int top) {
    TCanvas& c = Canvas();
    c.Brush().SetStyle(bsClear);
    c.Font().SetName("DejaVu Sans");
    c.Font().SetHeight(-20);
    c.Font().SetStyle(fsBold);
    c.Font().SetColor(color);
    TSize sz = c.TextExtent(s);
    c.TextOut((kDlgIconSize - sz.cx) / 2, top, s);
  }
  TMsgDlgType FType;
};

// Describes a dialog in MB_ flags for the hooks. The icon table follows the order of TMsgDlgType,
// with 0 for a custom box. A list of buttons that matches no pattern keeps type 0, which is MB_OK.
UINT DialogsFlagsOf(TMsgDlgType type, const std::vector<TMsgDlgBtn>& kinds, int def) {
  static const UINT icons[] = {MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION, MB_ICONQUESTION, 0};
  UINT flags = icons[type];
  auto is = [&](std::initializer_list<TMsgDlgBtn> l) { return std::equal(kinds.begin(), kinds.end(), l.begin(), l.end()); };
  if (is({mbOK, mbCancel})) flags |= MB_OKCANCEL;
  else if (is({mbAbort, mbRetry, mbIgnore})) flags |= MB_ABORTRETRYIGNORE;
  else if (is({mbYes, mbNo, mbCancel})) flags |= MB_YESNOCANCEL;
  else if (is({mbYes, mbNo})) flags |= MB_YESNO;
  else if (is({mbRetry, mbCancel})) flags |= MB_RETRYCANCEL;
  auto at = std::find(kinds.begin(), kinds.end(), TMsgDlgBtn(def));
  // The index of the default button goes into the bits of MB_DEFBUTTON1 to 3: the second button
  // gives 0x100, the third 0x200. ShowMessageBox reads it back with the opposite shift.
  if (at != kinds.end() && at - kinds.begin() < 3) flags |= UINT(at - kinds.begin()) << 8;
  return flags;
}

}  // namespace

namespace {
// Answers a box through the tests' hooks; false when none is set.
bool DialogsAnswerByHook(TMessageBoxInfo& info, int& answer) {
  // When neither hook is set, answer stays untouched and must not be read.
  if (g_dialogsHook) answer = g_dialogsHook(info);
  else if (g_dialogsPlainHook) answer = g_dialogsPlainHook(info.Text, info.Caption, info.Flags);
  else return false;
  return true;
}
}  // namespace

// The hook stays in force for all later boxes until it is replaced; an empty function removes it.
void SetMessageDialogHook(TMessageBoxHook hook) { g_dialogsHook = std::move(hook); }
void SetMessageBoxHook(std::function<int(const String&, const String&, UINT)> hook) {
  g_dialogsPlainHook = std::move(hook);
}

String MsgDlgCaption(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    default: return Application()->Title;
  }
}

String MsgDlgButtonCaption(TMsgDlgBtn Button) {
  static const char* const captions[] = {"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All",
                                         "N&o to All", "Yes to &All", "&Help"};
  return captions[Button];
}

// Help maps to mrNone, so pressing it does not end the modal box.
TModalResult MsgDlgButtonResult(TMsgDlgBtn Button) {
  static const TModalResult results[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll,
                                         mrNoToAll, mrYesToAll, mrNone};
  return results[Button];
}

// ---------------------------------------------------------------- TMessageDialog

TMessageDialog::TMessageDialog(const String& Msg, const String& Caption, TMsgDlgType DlgType,
                               const std::vector<TMsgDlgBtn>& Buttons, int DefaultButton, int CancelButton)
    : TForm(nullptr), FMessage(Msg), FDlgType(DlgType), FKinds(Buttons), FDefault(DefaultButton),
      FCancel(CancelButton) {
  SetBorderStyle(bsDialog);
  SetText(Caption);
  Position = poScreenCenter;
  for (TMsgDlgBtn b : Buttons) FButtonSet.Include(b);

  // the text wraps at a bounded width: half the screen, within reason; a line
  // without blanks breaks inside it rather than widening the box
  int maxText = std::clamp(Screen()->Width() / 2, 240, 560);
  // These flags must agree with the label set up below: no accelerators, so an & is shown as it
  // is, and wrapping at words. Otherwise the measured size would not fit what is drawn.
  UINT textFlags = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS;
  String shown;
  shown.reserve(Msg.size());
  // Drops the carriage return of each CR LF pair, leaving the line feed; a lone carriage return
  // stays.
  for (size_t i = 0; i < Msg.size(); ++i)
    if (!(Msg[i] == '\r' && i + 1 < Msg.size() && Msg[i + 1] == '\n')) shown += Msg[i];
  TSize text = DialogsMeasure(Font(), shown, maxText, textFlags);
  // Keeps the buttons on the screen under a very long text: with a work area 1080 high the text
  // gets at most 920 and the rest is cut off.
  int maxTextHeight = std::max(60, Screen()->WorkAreaRect().Height() - 160);
  text.cy = std::min(text.cy, maxTextHeight);

  int x = kDlgMargin;
  int contentHeight = text.cy;
  // With an icon the text starts at 12 + 32 + 12 = 56, without one at the margin of 12.
  if (DlgType != mtCustom) {
    auto* icon = new TDialogsIcon(this, DlgType);
    icon->SetBounds(kDlgMargin, kDlgMargin, kDlgIconSize, kDlgIconSize);
    icon->SetParent(this);
    x += kDlgIconSize + kDlgMargin;
    contentHeight = std::max(contentHeight, kDlgIconSize);
  }
  FLabel = new TLabel(this);
  FLabel->SetName("Message");
  FLabel->SetShowAccelChar(false);
  FLabel->SetAutoSize(false);
  FLabel->SetWordWrap(true);
  FLabel->SetCaption(shown);
  // a single line stands level with the icon's middle
  int labelTop = kDlgMargin + (DlgType != mtCustom && text.cy < kDlgIconSize ? (kDlgIconSize - text.cy) / 2 : 0);
  // Beside an icon, text 16 high starts at 12 + (32 - 16) / 2 = 20; text of 32 or more starts at
  // the margin.
  FLabel->SetBounds(x, labelTop, text.cx + 1, text.cy);
  FLabel->SetParent(this);

  // The widths are collected before any button is placed, as the box's width depends on the whole
  // row. Two buttons of the minimum width make a row of 75 + 6 + 75 = 156.
  std::vector<int> widths;
  int rowWidth = 0;
  for (TMsgDlgBtn b : Buttons) {
    int w = std::max(kDlgButtonMinWidth, DialogsMeasure(Font(), MsgDlgButtonCaption(b), 1000, DT_SINGLELINE).cx + 16);
    widths.push_back(w);
    rowWidth += w + (rowWidth ? kDlgButtonGap : 0);
  }
  // The wider of text and button row decides. Text 100 wide beside an icon needs 56 + 100 + 12 =
  // 168, a row of 156 needs 180, so the box is 180 wide and the row starts at 12.
  int clientWidth = std::max(x + text.cx + kDlgMargin, rowWidth + 2 * kDlgMargin);
  clientWidth = std::max(clientWidth, 160);
  int buttonTop = kDlgMargin + contentHeight + 2 * kDlgMargin;
  HandleNeeded();  // the client size needs the frame the window has
  SetClientSize(clientWidth, buttonTop + kDlgButtonHeight + kDlgMargin);

  int bx = (clientWidth - rowWidth) / 2;
  for (size_t i = 0; i < Buttons.size(); ++i) {
    TMsgDlgBtn kind = Buttons[i];
    auto* button = new TButton(this);
    button->SetName(kDlgButtonNames[kind]);
    button->SetCaption(MsgDlgButtonCaption(kind));
    button->ModalResult = MsgDlgButtonResult(kind);
    button->SetBounds(bx, buttonTop, widths[i], kDlgButtonHeight);
    button->SetParent(this);
    if (kind == mbHelp)
      button->OnClick = [this](TObject*) {
        // no help viewer here: the context is kept for the caller, the box stays
        (void)HelpContext;
      };
    bx += widths[i] + kDlgButtonGap;
    // FButtons runs parallel to FKinds, and Button() depends on equal indexes.
    FButtons.push_back(button);
  }
  if (FCancel != kNoDialogButton)
    if (TButton* c = Button(TMsgDlgBtn(FCancel))) c->Cancel = true;
  // A default that the box does not contain gives way to the first button.
  if (FDefault != kNoDialogButton && Button(TMsgDlgBtn(FDefault))) SetDefaultButton(TMsgDlgBtn(FDefault));
  else if (!FButtons.empty()) SetDefaultButton(FKinds.front());
}

// Gives null for a kind the box does not have; callers use that as the test for its presence.
TButton* TMessageDialog::Button(TMsgDlgBtn b) const {
  for (size_t i = 0; i < FKinds.size(); ++i)
    if (FKinds[i] == b) return FButtons[i];
  return nullptr;
}

// A kind that is not in the box leaves the present default alone. Before the box is visible just
// the choice is recorded, and DoShow gives that button the focus.
void TMessageDialog::SetDefaultButton(TMsgDlgBtn b) {
  TButton* target = Button(b);
  if (!target) return;
  for (TButton* x : FButtons) x->SetDefault(x == target);
  FDefault = b;
  if (Showing()) SetActiveControl(target);
}

void TMessageDialog::DoShow() {
  if (TButton* b = FDefault != kNoDialogButton ? Button(TMsgDlgBtn(FDefault)) : nullptr) SetActiveControl(b);
  TForm::DoShow();
}

// A box made by ShowMessageBox hands the hooks its caller's own flags; for the others they are
// worked out from the buttons. An answer from a hook is stored as the modal result, as if a button
// had been pressed, and no window opens.
int TMessageDialog::ShowModal() {
  UINT flags = BoxKind == TMessageBoxInfo::bkMessageBox ? BoxFlags : DialogsFlagsOf(FDlgType, FKinds, FDefault);
  TMessageBoxInfo info{.Kind = BoxKind, .Text = FMessage, .Caption = Text(), .DlgType = FDlgType,
                       .Buttons = FButtonSet, .DefaultButton = FDefault, .CancelButton = FCancel, .Flags = flags,
                       .HelpContext = HelpContext, .Value = String()};
  int answer;
  if (!DialogsAnswerByHook(info, answer)) return TForm::ShowModal();
  SetModalResult(answer);
  return answer;
}

// ---------------------------------------------------------------- message dialogs

namespace {

// A set has no order, so the buttons come out in the order of the enumeration, which is also their
// order from left to right: Cancel and OK given in any order appear as OK, Cancel.
std::vector<TMsgDlgBtn> DialogsKinds(TMsgDlgButtons set) {
  std::vector<TMsgDlgBtn> kinds;
  for (int b = mbYes; b <= mbHelp; ++b)
    if (set.Contains(TMsgDlgBtn(b))) kinds.push_back(TMsgDlgBtn(b));
  return kinds;
}

// The button that Escape stands for: a box of Yes and No answers No, a box of OK alone answers OK.
int DialogsStandardCancel(TMsgDlgButtons set) {
  if (set.Contains(mbCancel)) return mbCancel;
  if (set.Contains(mbNo)) return mbNo;
  if (set.Contains(mbOK)) return mbOK;
  return kNoDialogButton;
}

// OK or Yes is preferred wherever it stands in the list; failing both, the first button is taken.
int DialogsStandardDefault(const std::vector<TMsgDlgBtn>& kinds) {
  for (TMsgDlgBtn b : {mbOK, mbYes})
    if (std::find(kinds.begin(), kinds.end(), b) != kinds.end()) return b;
  return kinds.empty() ? kNoDialogButton : kinds.front();
}

// Takes ownership of d and deletes it once the answer is there, so the caller must not use the
// pointer afterwards.
int DialogsRun(TMessageDialog* d, int helpCtx, int x, int y) {
  std::unique_ptr<TMessageDialog> owned(d);
  d->HelpContext = helpCtx;
  // A negative x leaves the box centred and y is ignored. Otherwise the position must be switched
  // to poDesigned, or centring would override the bounds.
  if (x >= 0) {
    d->Position = poDesigned;
    d->SetBounds(x, y, d->Width(), d->Height());
  }
  return d->ShowModal();
}

}  // namespace

// The dialog has no owner, so whoever receives it must delete it; MessageDlg leaves that to
// DialogsRun.
TMessageDialog* CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  std::vector<TMsgDlgBtn> kinds = DialogsKinds(Buttons);
  return new TMessageDialog(Msg, MsgDlgCaption(DlgType), DlgType, kinds, DialogsStandardDefault(kinds),
                            DialogsStandardCancel(Buttons));
}

TMessageDialog* CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                    TMsgDlgBtn DefaultButton) {
  std::vector<TMsgDlgBtn> kinds = DialogsKinds(Buttons);
  // A default button missing from the set is replaced by the standard choice.
  int def = Buttons.Contains(DefaultButton) ? int(DefaultButton) : DialogsStandardDefault(kinds);
  return new TMessageDialog(Msg, MsgDlgCaption(DlgType), DlgType, kinds, def, DialogsStandardCancel(Buttons));
}

int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  return DialogsRun(CreateMessageDialog(Msg, DlgType, Buttons), HelpCtx, -1, -1);
}

int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, TMsgDlgBtn DefaultButton) {
  return DialogsRun(CreateMessageDialog(Msg, DlgType, Buttons, DefaultButton), HelpCtx, -1, -1);
}

int MessageDlgPos(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y) {
  return DialogsRun(CreateMessageDialog(Msg, DlgType, Buttons), HelpCtx, X, Y);
}

// The custom type means no icon, and the application's title as caption.
void ShowMessage(const String& Msg) { MessageDlg(Msg, mtCustom, {mbOK}, 0); }

int ShowMessageBox(const String& Text, const String& Caption, UINT Flags) {
  std::vector<TMsgDlgBtn> kinds;
  switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL: kinds = {mbOK, mbCancel}; break;
    case MB_ABORTRETRYIGNORE: kinds = {mbAbort, mbRetry, mbIgnore}; break;
    case MB_YESNOCANCEL: kinds = {mbYes, mbNo, mbCancel}; break;
    case MB_YESNO: kinds = {mbYes, mbNo}; break;
    case MB_RETRYCANCEL: kinds = {mbRetry, mbCancel}; break;
    default: kinds = {mbOK}; break;
  }
  TMsgDlgType type = mtCustom;
  switch (Flags & MB_ICONMASK) {
    case MB_ICONERROR: type = mtError; break;
    case MB_ICONQUESTION: type = mtConfirmation; break;
    case MB_ICONWARNING: type = mtWarning; break;
    case MB_ICONINFORMATION: type = mtInformation; break;
    default: break;
  }
  // A default index beyond the last button is cut back: MB_DEFBUTTON3 on a box of two selects the
  // second. The list has at least one entry here, so size() - 1 does not wrap.
  size_t defIndex = std::min<size_t>((Flags & MB_DEFMASK) >> 8, kinds.size() - 1);
  // Escape answers Cancel where there is one, OK on a box of OK alone; a box
  // of Yes and No, or of Abort, Retry and Ignore, must be answered
  int cancel = kNoDialogButton;
  if (std::find(kinds.begin(), kinds.end(), mbCancel) != kinds.end()) cancel = mbCancel;
  else if (kinds.size() == 1) cancel = mbOK;
  TMessageDialog d(Text, Caption, type, kinds, kinds[defIndex], cancel);
  // Both fields have to be set before ShowModal, which passes them to the hooks.
  d.BoxKind = TMessageBoxInfo::bkMessageBox;
  d.BoxFlags = Flags;
  if (cancel == kNoDialogButton) d.SetBorderIcons(0);  // no close box either
  int answer = d.ShowModal();
  // A box that closed without a button's result counts as cancelled; other answers pass through
  // unchanged.
  return answer == mrNone ? IDCANCEL : answer;
}

// ---------------------------------------------------------------- input query

bool InputQuery(const String& ACaption, const String& APrompt, String& Value) {
  // The form owns the controls created below and frees them when it goes out of scope, so they are
  // not deleted by hand. It is built even when a hook gives the answer.
  TForm f(nullptr);
  f.SetBorderStyle(bsDialog);
  f.SetText(ACaption);
  f.Position = poScreenCenter;
  // Unlike the message text, the prompt is measured without DT_NOPREFIX: an & marks an
  // accelerator, which FocusControl below directs to the edit field.
  TSize prompt = DialogsMeasure(f.Font(), APrompt, std::clamp(Screen()->Width() / 2, 240, 560),
                                DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS);
  int clientWidth = std::max(prompt.cx + 2 * kDlgMargin, 300);
  auto* label = new TLabel(&f);
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  label->SetCaption(APrompt);
  label->SetBounds(kDlgMargin, kDlgMargin, prompt.cx + 1, prompt.cy);
  label->SetParent(&f);
  auto* edit = new TEdit(&f);
  edit->SetName("Value");
  edit->SetBounds(kDlgMargin, kDlgMargin + prompt.cy + 6, clientWidth - 2 * kDlgMargin, 23);
  edit->SetParent(&f);
  edit->SetText(Value);
  label->FocusControl = edit;
  int buttonTop = edit->Top() + edit->Height() + kDlgMargin + 4;
  // Centres the two buttons with their gap: in a box 300 wide they start at (300 - 150 - 6) / 2 =
  // 72.
  int bx = (clientWidth - 2 * kDlgButtonMinWidth - kDlgButtonGap) / 2;
  auto* ok = new TButton(&f);
  ok->SetName("OK");
  ok->SetCaption(MsgDlgButtonCaption(mbOK));
  ok->ModalResult = mrOk;
  ok->SetDefault(true);
  ok->SetBounds(bx, buttonTop, kDlgButtonMinWidth, kDlgButtonHeight);
  ok->SetParent(&f);
  auto* cancel = new TButton(&f);
  cancel->SetName("Cancel");
  cancel->SetCaption(MsgDlgButtonCaption(mbCancel));
  cancel->ModalResult = mrCancel;
  cancel->Cancel = true;
  cancel->SetBounds(bx + kDlgButtonMinWidth + kDlgButtonGap, buttonTop, kDlgButtonMinWidth, kDlgButtonHeight);
  cancel->SetParent(&f);
  f.HandleNeeded();
  f.SetClientSize(clientWidth, buttonTop + kDlgButtonHeight + kDlgMargin);
  // The focus and the selection are set when the form is shown, so typing replaces the suggested
  // value. The handler refers to local variables, which is fine because ShowModal returns before
  // they go.
  f.OnShow = [&](TObject*) {
    f.SetActiveControl(edit);
    edit->SelectAll();
  };

  TMessageBoxInfo info{.Kind = TMessageBoxInfo::bkInputQuery, .Text = APrompt, .Caption = ACaption,
                       .Buttons = mbOKCancel, .DefaultButton = mbOK, .CancelButton = mbCancel, .Flags = MB_OKCANCEL,
                       .Value = Value};
  int answer;
  String entered;
  if (DialogsAnswerByHook(info, answer)) {
    // A hook may have changed Value in info, which then stands for what the user typed.
    entered = info.Value;
  } else {
    answer = f.ShowModal();
    entered = edit->Text();
  }
  // Value is written only after OK; on any other answer the caller's text stays as it was.
  if (answer != mrOk) return false;
  Value = entered;
  return true;
}

// Returns the default when the prompt is cancelled, so the caller cannot tell that from a default
// that was accepted.
String InputBox(const String& ACaption, const String& APrompt, const String& ADefault) {
  String value = ADefault;
  return InputQuery(ACaption, APrompt, value) ? value : ADefault;
}
