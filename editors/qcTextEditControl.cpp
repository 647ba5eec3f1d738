// The text editor: the inner edit window that does the typing and hands keys,
// focus and clipboard actions to its editor, and the editor control with
// clipboard operations, completion of typed text from the lookup items and
// navigation through them.
#include <algorithm>
#include <cstring>

#include "controls/qcVariants.h"
#include "editors/qcTextEdit.h"
#include "editors/qcTextEditInnerHelper.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/ControlTypeInfo.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

namespace qcTextEditControl {

// Holds the inner edit's change notices for the scope.
class TInnerChangeLock {
public:
  // A null edit is accepted and makes the lock do nothing, so callers may pass InnerTextEdit()
  // before checking it.
  explicit TInnerChangeLock(IqcInnerTextEdit* AEdit) : FEdit(AEdit) {
    if (FEdit) FEdit->LockInnerChange(true);
  }
  ~TInnerChangeLock() {
    if (FEdit) FEdit->LockInnerChange(false);
  }
  // A copy would release in its destructor a lock it never took, so copying is ruled out.
  TInnerChangeLock(const TInnerChangeLock&) = delete;
  TInnerChangeLock& operator=(const TInnerChangeLock&) = delete;

private:
  IqcInnerTextEdit* FEdit;
};

// The text up to its first NUL.
String UpToNul(const String& S) {
  size_t ANul = S.find('\0');
  return ANul == String::npos ? S : S.substr(0, ANul);
}

// Index and count are in characters, not bytes. The count is tested before the cast because a
// negative one, such as CharCount("") - 1, would become a huge size_t; it yields an empty string
// instead.
String CopyChars(const String& S, int AIndex, int ACount) {
  if (ACount <= 0) return String();
  return Utf8Copy(S, size_t(std::max(AIndex, 0)), size_t(ACount));
}

int CharCount(const String& S) { return int(Utf8Length(S)); }

// The selection of an edit, asked of its window once.
void GetSelection(TCustomEdit* AEdit, int& AStart, int& ALength) {
  // Without a window there is nothing to send EM_GETSEL to, so the control's own getters answer.
  if (!AEdit->HandleAllocated()) {
    AStart = AEdit->SelStart();
    ALength = AEdit->SelLength();
    return;
  }
  uint32_t A = 0, B = 0;
  // One message gives both ends of the selection, so start and length belong together: ends 2 and
  // 5 become start 2, length 3.
  SendMessage(AEdit->Handle(), EM_GETSEL, WPARAM(&A), LPARAM(&B));
  AStart = int(A);
  ALength = int(B - A);
}

// The type name a stream of a form shows for the published input-method mode.
const TTypeInfo* ImeModeTypeInfo() {
  // Built on the first call and kept for the life of the program, so the returned pointer stays
  // valid for whoever stores it.
  static const TTypeInfo AInfo =
      MakeEnumTypeInfo("TImeMode", {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha", "imHira",
                                    "imSKata", "imKata", "imChinese", "imSHanguel", "imHanguel"});
  return &AInfo;
}

}  // namespace qcTextEditControl

// ================================================================ inner edit helper

template class TqcInnerTextEditHelper<TqcCustomInnerTextEdit>;

// Only eemPassword masks the text; any other mode shows it as typed.
void TqcCustomInnerTextEditHelper::SetEchoMode(TqcEditEchoMode Value) {
  FEdit->SetEchoModePassword(Value == eemPassword);
}

// Routes clipboard, menu and hover messages of an inner edit to its editor, so that the editor's
// validation and modified state apply instead of the window's built-in handling. True means the
// message is finished and must not be dispatched again; AInherited runs the edit's default
// handling where that is still wanted.
bool qcInnerEditEditorMessage(TqcCustomTextEdit* AContainer, bool AReadOnly, TMessage& Message,
                              const std::function<void()>& AInherited) {
  switch (Message.Msg) {
    case WM_CUT:
      // Cutting in a read-only editor falls back to copying. AsUserAction matters because
      // SetDisplayText asks DoEditing for permission only inside a user action.
      AContainer->AsUserAction([&] {
        if (AReadOnly) AContainer->CopyToClipboard();
        else AContainer->CutToClipboard();
      });
      return true;
    case WM_COPY:
      AContainer->CopyToClipboard();
      return true;
    case WM_PASTE:
      // A read-only editor still reports the message as handled; otherwise the caller would
      // dispatch it and the window would paste by itself.
      if (!AReadOnly) AContainer->AsUserAction([&] { AContainer->PasteFromClipboard(); });
      return true;
    case WM_CLEAR:
      if (!AReadOnly) AContainer->AsUserAction([&] { AContainer->ClearSelection(); });
      return true;
    case WM_CONTEXTMENU:
      // Without a popup menu on the editor the edit shows its own. With one, the message goes to
      // the editor's window under that window's handle.
      if (AContainer->PopupMenu == nullptr) AInherited();
      else if (AContainer->HandleAllocated())
        SendMessage(AContainer->Handle(), WM_CONTEXTMENU, WPARAM(AContainer->Handle()), Message.LParam);
      return true;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      AInherited();
      // The edit handles the pointer change first, then the editor hears of it, with itself as the
      // LParam.
      AContainer->Perform(Message.Msg, Message.WParam, LPARAM(AContainer));
      return true;
    default:
      return false;
  }
}

// ================================================================ inner edit

TqcCustomInnerTextEdit::TqcCustomInnerTextEdit(TqcCustomTextEdit* AContainer)
    : TCustomEdit(nullptr), FHelper(std::make_unique<TqcCustomInnerTextEditHelper>(this)), FContainer(AContainer) {
  SetTabStop(false);
  ControlStyle |= csDoubleClicks;
  SetBorderStyle(bsNone);
  SetParentColor(true);
  // UpdateInnerEditAppearance assigns the font from the editor's style, so the parent's font is
  // not followed.
  SetParentFont(false);
  AutoSelect = false;
  // SetBounds does nothing while this flag is set, so it is cleared last.
  FConstructing = false;
}

TqcCustomInnerTextEdit::~TqcCustomInnerTextEdit() {
  // Cleared before the window goes, so that a change notice during teardown finds no handler.
  OnChange = nullptr;
  // The window is destroyed here, while this class's overrides still apply; once the base
  // destructor runs, virtual calls no longer reach them.
  DestroyHandle();
}

void TqcCustomInnerTextEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Bounds that arrive while locked are dropped, not remembered: whoever holds the lock has to set
  // them again afterwards. Negative sizes, as from an editor narrower than its borders, become 0.
  if (FConstructing || BoundsLockCount > 0) return;
  TCustomEdit::SetBounds(ALeft, ATop, std::max(AWidth, 0), std::max(AHeight, 0));
}

void TqcCustomInnerTextEdit::SetEchoModePassword(bool Value) {
  FEchoModePassword = Value;
  char32_t AChar = Value ? U'*' : 0;
  // The mask is set only when it differs from the present one; 0 stands for no mask.
  if (PasswordChar() != AChar) SetPasswordChar(AChar);
}

void TqcCustomInnerTextEdit::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  // Frame styles are stripped so that the edit sits flush inside the editor, and ES_AUTOHSCROLL
  // lets text wider than the window scroll along with the caret.
  Params.Style &= ~(WS_BORDER | WS_DLGFRAME);
  Params.Style |= ES_AUTOHSCROLL;
  Params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

void TqcCustomInnerTextEdit::SetMargins() {
  // MAKELONG(0, 1) gives a left margin of 0 and a right margin of 1 pixel.
  if (HandleAllocated())
    SendMessage(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, LPARAM(MAKELONG(0, 1)));
}

void TqcCustomInnerTextEdit::CreateWnd() {
  TCustomEdit::CreateWnd();
  // The margins are kept by the window, so they can be set only after it exists and must be set
  // again for each new one.
  SetMargins();
  FHelper->HandleCreated();
}

void TqcCustomInnerTextEdit::Change() {
  // A change under the lock is dropped, not delivered later. Code that sets text under
  // TInnerChangeLock must raise any notice itself, as InternalSetDisplayValue does with DoChange.
  if (ChangeLockCount == 0) TCustomEdit::Change();
}

// Binary search for the first character whose left edge is not left of X. With three characters at
// 0, 8 and 16 and X = 10, the middle 1 (at 8) moves Lo to 2, the middle 2 (at 16) moves Hi to 2,
// and the answer is 2. It relies on positions growing with the index. Without a window the answer
// is 0.
int TqcCustomInnerTextEdit::CharIndexAtX(int X) {
  if (!HandleAllocated()) return 0;
  int ALength = int(Utf8Length(Text()));
  // A caret right of the last character is at the length (EM_POSFROMCHAR
  // answers -1 there).
  int Lo = 0, Hi = ALength;
  while (Lo < Hi) {
    int AMid = (Lo + Hi) / 2;
    LRESULT APos = SendMessage(Handle(), EM_POSFROMCHAR, WPARAM(AMid), 0);
    // The low word is sign-extended because text scrolled out to the left has negative positions.
    // An answer of -1 counts as far right, which steers the search back to the left.
    int AX = APos == -1 ? INT32_MAX : int(int16_t(LOWORD(APos)));
    if (AX < X) Lo = AMid + 1;
    else Hi = AMid;
  }
  return Lo;
}

void TqcCustomInnerTextEdit::KeyDown(Word& Key, TShiftState Shift) {
  FKeyHandled = false;
  // The editor's key handling can run code that frees this edit; after that no member may be
  // touched, not even FKeyHandled.
  TqcDestroyWatch AWatch(this);
  // The editor sees the key before the edit and consumes it by setting Key to 0. FKeyHandled
  // carries that fact back to InnerKeyDownMessage, which is still waiting for Dispatch to return.
  FContainer->InnerKeyDown(Key, Shift);
  if (AWatch.Gone()) return;
  if (Key != 0) TCustomEdit::KeyDown(Key, Shift);
  else FKeyHandled = true;
}

void TqcCustomInnerTextEdit::KeyPress(char32_t& Key) {
  // A tab character is dropped before the editor sees it, so it cannot end up in the text.
  if (Key == U'\t') Key = 0;
  if (Key == 0) return;
  TqcDestroyWatch AWatch(this);
  FContainer->InnerKeyPress(Key);
  if (AWatch.Gone()) return;
  // A single-line edit beeps on a carriage return, so it is withheld in place, when BeepOnEnter is
  // off, or when DoEditKeyDown has already used the Enter key. EnterHandled counts for one
  // character and is then cleared.
  if (Key == U'\r' && (FContainer->IsInplace() || !FContainer->BeepOnEnter || FContainer->EnterHandled)) {
    FContainer->EnterHandled = false;
    Key = 0;
  }
  if (Key != 0) TCustomEdit::KeyPress(Key);
  else FKeyHandled = true;
}

void TqcCustomInnerTextEdit::KeyUp(Word& Key, TShiftState Shift) {
  // The release of Tab is ignored by editor and edit alike.
  if (Key == VK_TAB) Key = 0;
  if (Key == 0) return;
  TqcDestroyWatch AWatch(this);
  FContainer->InnerKeyUp(Key, Shift);
  if (AWatch.Gone()) return;
  if (Key != 0) TCustomEdit::KeyUp(Key, Shift);
}

void TqcCustomInnerTextEdit::DoEnter() {
  // The editor decides about selecting on entry.
  bool AAutoSelect = AutoSelect;
  // In place, Activate makes the selection, so the base must not select on entry as well; the
  // property gets its old value back afterwards.
  if (FContainer->IsInplace()) AutoSelect = false;
  TCustomEdit::DoEnter();
  AutoSelect = AAutoSelect;
}

// True only if the host really used the key: the editor is in place, its properties name the key
// as a host shortcut, the parent has a window, and that window answers WM_KEYDOWN with a nonzero
// result. The message is sent, not posted, so the answer is known before the edit acts on the key.
bool TqcCustomInnerTextEdit::HostTakesShortCut(TMessage& Message, Word AKey, TShiftState AShift) {
  if (!FContainer->IsInplace() || !FContainer->GetActiveProperties()->IsHostShortCut(AKey, AShift)) return false;
  TWinControl* AHost = FContainer->Parent();
  if (!AHost || !AHost->HandleAllocated()) return false;
  Message.Result = SendMessage(AHost->Handle(), WM_KEYDOWN, Message.WParam, Message.LParam);
  return Message.Result != 0;
}

void TqcCustomInnerTextEdit::InnerKeyDownMessage(TMessage& Message) {
  Word AKey = Word(Message.WParam);
  TShiftState AShift = KeyDataToShiftState(Message.LParam);
  {
    // A shortcut of the host (a grid's menus) that the host takes is done with.
    TqcDestroyWatch AWatch(this);
    // The host may close the editor as part of its shortcut, so a destroyed edit ends the handling
    // just as a taken key does.
    if (HostTakesShortCut(Message, AKey, AShift) || AWatch.Gone()) return;
    Message.Result = 0;
  }
  // Text and selection are noted before the dispatch, because the only sign that the edit itself
  // used a key is a difference afterwards.
  String AText = Text();
  int AStart = 0, ALength = 0;
  qcTextEditControl::GetSelection(this, AStart, ALength);
  FKeyHandled = false;
  TqcDestroyWatch AWatch(this);
  TCustomEdit::Dispatch(Message);
  if (AWatch.Gone()) return;
  // A key that neither the editor nor the edit used (Left at the start, Up
  // in a single line) goes on to the host.
  if (FKeyHandled || !FContainer->OnAfterKeyDown || Text() != AText) return;
  int ANewStart = 0, ANewLength = 0;
  qcTextEditControl::GetSelection(this, ANewStart, ANewLength);
  // Left with the caret at 0 leaves start 0 and length 0 as they were, so the host is told; with
  // the caret at 3 it moves to 2 and the host hears nothing.
  if (ANewStart == AStart && ANewLength == ALength) FContainer->OnAfterKeyDown(FContainer, AKey, AShift);
}

void TqcCustomInnerTextEdit::InnerCharMessage(TMessage& Message) {
  String AText = Text();
  int AStart = 0, ALength = 0;
  qcTextEditControl::GetSelection(this, AStart, ALength);
  // KeyPress sets this when the editor consumed the character, which includes writing a completion
  // of its own. Only a text change made by the edit itself may then end the completion below.
  FKeyHandled = false;
  TqcDestroyWatch AWatch(this);
  TCustomEdit::Dispatch(Message);
  if (AWatch.Gone()) return;
  if (FImeCharsPending > 0 && --FImeCharsPending == 0 && FContainer->TypedTextSelected()) {
    SetSelStart(AStart);
    SetSelLength(ALength);
  }
  // Text typed over a proposed completion ends the completion.
  if (!FKeyHandled && Text() != AText) FContainer->ResetLookupSelection();
}

void TqcCustomInnerTextEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
      InnerKeyDownMessage(Message);
      return;
    case WM_CHAR:
      InnerCharMessage(Message);
      return;
    case WM_IME_CHAR:
      // One code point per message here.
      FImeLeadByte = char32_t(Message.WParam);
      // InnerCharMessage counts this down with the next WM_CHAR.
      FImeCharsPending = 1;
      TCustomEdit::Dispatch(Message);
      return;
    case WM_GETDLGCODE: {
      TCustomEdit::Dispatch(Message);
      Message.Result |= DLGC_WANTCHARS;
      // Tab is asked for unless Ctrl is down, which leaves Ctrl+Tab to the form. The high bit of
      // GetKeyState means the key is held.
      if (!(GetKeyState(VK_CONTROL) & 0x8000)) Message.Result |= DLGC_WANTTAB;
      // In place the editor needs Enter, Esc and the arrows too, which dialog handling would
      // otherwise keep for itself.
      if (FContainer->IsInplace()) Message.Result |= DLGC_WANTALLKEYS;
      return;
    }
    case WM_ERASEBKGND:
      // A nonzero result tells Windows the background is done, which avoids an erase before each
      // paint.
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      Message.Result = 0;
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // Focus handlers may free the edit, so the editor is told of the change only if the edit
      // survived and is not being destroyed.
      TqcDestroyWatch AWatch(this);
      TCustomEdit::Dispatch(Message);
      if (!AWatch.Gone() && !(ComponentState() & csDestroying)) FContainer->InnerFocusChanged();
      return;
    }
    case WM_SIZE:
      TCustomEdit::Dispatch(Message);
      // The margins are applied again after each resize.
      SetMargins();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // With automatic dragging a press starts a drag and never reaches the edit, so the caret
      // does not move. Design mode is excluded.
      if (FContainer->DragMode == dmAutomatic && !(FContainer->ComponentState() & csDesigning)) {
        FContainer->BeginDrag(false);
        return;
      }
      TCustomEdit::Dispatch(Message);
      return;
    default:
      if (!qcInnerEditEditorMessage(FContainer, ReadOnly(), Message, [&] { TCustomEdit::Dispatch(Message); }))
        TCustomEdit::Dispatch(Message);
  }
}

// ================================================================ the editor

const TClassInfo& TqcCustomTextEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    // Publishes no properties of its own; it only links this class into the chain of class
    // information.
    TPublisher<TqcCustomTextEdit> p;
    return p.Build("TqcCustomTextEdit", &TqcCustomEdit::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomTextEdit::TqcCustomTextEdit(TComponent* AOwner, bool AIsInplace)
    : TqcCustomEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcTextEditProperties>()) {
  ConstructText();
}

TqcCustomTextEdit::TqcCustomTextEdit(TComponent* AOwner, bool AIsInplace,
                                     TqcCustomEditPropertiesClass APropertiesClass)
    : TqcCustomEdit(AOwner, AIsInplace, APropertiesClass) {
  ConstructText();
}

TqcCustomTextEdit::TqcCustomTextEdit(TComponent* AOwner, bool AIsInplace,
                                     TqcCustomEditPropertiesClass APropertiesClass, TDeferInnerEdit)
    : TqcCustomEdit(AOwner, AIsInplace, APropertiesClass) {
  // Leaves the inner edit out. Until CreateTextInnerEdit is called the editor can hold no text:
  // CurrentText is empty and InternalSetDisplayValue returns at once.
  ConstructText(false);
}

void TqcCustomTextEdit::ConstructText(bool ACreateInnerEdit) {
  SetParentColor(false);
  SetBounds(Left(), Top(), 121, 21);
  // Lookup data is optional. When the properties name no class FLookupData stays null, so each use
  // has to test it first.
  if (TqcTextEditLookupDataClass AClass = ActiveProperties()->GetLookupDataClass()) {
    FLookupData.reset(AClass(this));
    FLookupData->SetEdit(this);
    // Moving through the items reports back here, and LookupKeyChanged turns the new key into
    // text. The lambda holds a bare pointer to the editor, which the destructor therefore
    // disconnects.
    FLookupData->OnCurrentKeyChanged = [this](TObject* Sender) { LookupKeyChanged(Sender); };
  }
  if (ACreateInnerEdit) CreateTextInnerEdit();
}

void TqcCustomTextEdit::CreateTextInnerEdit() {
  // A second call finds the edit and does nothing.
  if (InnerEdit()) return;
  CreateInnerEdit();
  if (InnerControl()) InnerControl()->SetColor(clWindow);
}

TqcCustomTextEdit::~TqcCustomTextEdit() {
  // FLookupData is freed after this body has run; a key change raised then must not call into an
  // editor that is half gone.
  if (FLookupData) FLookupData->OnCurrentKeyChanged = nullptr;
}

TqcCustomEditPropertiesClass TqcCustomTextEdit::GetPropertiesClass() const {
  return qcFindEditPropertiesClass(Properties()->ClassInfo());
}

TqcInnerEditClass TqcCustomTextEdit::GetInnerControlClass() const {
  return [](TqcCustomEdit* AEdit) -> IqcCustomInnerEdit* {
    // The cast is unchecked, so this factory may only be given a TqcCustomTextEdit. The returned
    // helper is owned by the inner edit and lives as long as it does.
    auto* AInner = new TqcCustomInnerTextEdit(static_cast<TqcCustomTextEdit*>(AEdit));
    return AInner->Helper();
  };
}

// The inner edit is the one place where the text is kept; without it the text reads as empty.
String TqcCustomTextEdit::CurrentText() {
  IqcInnerTextEdit* AInner = InnerTextEdit();
  return AInner ? AInner->GetText() : String();
}

String TqcCustomTextEdit::Text() const { return const_cast<TqcCustomTextEdit*>(this)->CurrentText(); }

String TqcCustomTextEdit::GetText() const { return Text(); }

void TqcCustomTextEdit::GetDisplayValue(String& Text) { Text = CurrentText(); }

String TqcCustomTextEdit::ReplaceRange(const String& AText, int AStart, int ALength, const String& AWith) {
  int ACount = qcTextEditControl::CharCount(AText);
  // The start is clamped first because the limit of the length depends on it. Replacing 2
  // characters from 1 in "abcd" by "X" gives "aXd"; a start of 9 becomes 4 with length 0, so the
  // new text is appended.
  AStart = std::clamp(AStart, 0, ACount);
  ALength = std::clamp(ALength, 0, ACount - AStart);
  return qcTextEditControl::CopyChars(AText, 0, AStart) + AWith +
         qcTextEditControl::CopyChars(AText, AStart + ALength, ACount - AStart - ALength);
}

// ---------------------------------------------------------------- selection

int TqcCustomTextEdit::SelStart() {
  TqcEditEditingStyle AStyle = ActiveProperties()->GetEditingStyle();
  // A list that cannot be typed into reports no selection unless a completion is marked. Code in
  // this class that needs the real position asks InnerTextEdit() directly.
  if (AStyle == esNoEdit || (AStyle == esFixedList && !FTypedTextSelected) || !InnerTextEdit()) return 0;
  return InnerTextEdit()->GetSelStart();
}

int TqcCustomTextEdit::SelLength() {
  TqcEditEditingStyle AStyle = ActiveProperties()->GetEditingStyle();
  // The same rule as in SelStart, so that the two answers fit together.
  if (AStyle == esNoEdit || (AStyle == esFixedList && !FTypedTextSelected) || !InnerTextEdit()) return 0;
  return InnerTextEdit()->GetSelLength();
}

String TqcCustomTextEdit::SelText() {
  IqcInnerTextEdit* AInner = InnerTextEdit();
  if (!AInner) return String();
  // Reads the inner selection without regard to the editing style; the clipboard methods need
  // this, since SelLength may answer 0 right after SelectAll.
  return qcTextEditControl::CopyChars(AInner->GetText(), AInner->GetSelStart(), AInner->GetSelLength());
}

void TqcCustomTextEdit::SetSelStart(int Value) {
  if (ActiveProperties()->GetEditingStyle() == esNoEdit || !InnerTextEdit()) return;
  InnerTextEdit()->SetSelStart(Value);
}

void TqcCustomTextEdit::SetSelLength(int Value) {
  if (ActiveProperties()->GetEditingStyle() == esNoEdit || !InnerTextEdit()) return;
  InnerTextEdit()->SetSelLength(Value);
}

void TqcCustomTextEdit::SelectAll() {
  // Skips the style test of SetSelStart, so it works with esNoEdit too, where CopyToClipboard uses
  // it.
  if (IqcInnerTextEdit* AInner = InnerTextEdit()) {
    AInner->SetSelStart(0);
    AInner->SetSelLength(qcTextEditControl::CharCount(AInner->GetText()));
  }
}

// Redraws when the flag changes. Code that assigns FTypedTextSelected directly has to see to the
// drawing itself.
void TqcCustomTextEdit::SetTypedTextSelected(bool Value) {
  if (FTypedTextSelected == Value) return;
  FTypedTextSelected = Value;
  if (IsEditorDestroying() || IsDestroying()) return;
  UpdateDrawValue();
}

// ---------------------------------------------------------------- display text and value

bool TqcCustomTextEdit::SetDisplayText(const String& Text) {
  // The text is cleaned, then checked, and only then is permission to edit asked, so invalid text
  // does not start an edit. On false the text has not been touched.
  Variant AValue(qcTextEditText::Sanitize(Text));
  if (!ActiveProperties()->IsDisplayValueValid(AValue, IsEditFocused())) return false;
  if (IsUserAction() && !DoEditing()) return false;
  InternalSetDisplayValue(AValue);
  return true;
}

void TqcCustomTextEdit::InternalSetDisplayValue(const Variant& Value) {
  IqcInnerTextEdit* AInner = InnerTextEdit();
  if (!AInner) return;
  String ANew = Value.IsNull() || Value.IsEmpty() ? String() : VarToStr(Value);
  // Kept so that the edit's content can be compared before and after; setting the same text again
  // as a user marks nothing as modified.
  String AOld = AInner->GetText();
  {
    // The lock covers only the assignment and ends before the notices below.
    qcTextEditControl::TInnerChangeLock ALock(AInner);
    AInner->SetText(ANew);
  }
  // Text set by code becomes the edit value at once and leaves the editor unmodified. Text set by
  // the user only marks it as modified and raises the change notice; the value follows later.
  if (!IsUserAction()) {
    SynchronizeEditValue();
    SetModifiedAfterEnter(false);
  } else if (AInner->GetText() != AOld) {
    SetEditModified(true);
    DoChange();
  }
  UpdateDrawValue();
}

void TqcCustomTextEdit::SetDisplayValue(const Variant& Value) {
  String AText = Value.IsNull() || Value.IsEmpty() ? String() : VarToStr(Value);
  // Text that is not among the lookup items is announced before it is set.
  if (FLookupData && !AText.empty() && FLookupData->FindItem(AText) < 0)
    ActiveProperties()->DoNewLookupDisplayText(AText);
  // The completion mark is carried across the base call, so that setting a value does not change
  // it.
  bool ATyped = FTypedTextSelected;
  TqcCustomEdit::SetDisplayValue(Value);
  FTypedTextSelected = ATyped;
}

void TqcCustomTextEdit::SynchronizeDisplayValue() {
  // Carries the edit value over into the text, the opposite way of SynchronizeEditValue. The
  // change lock keeps this from counting as typing.
  IqcInnerTextEdit* AInner = InnerTextEdit();
  if (!AInner) return;
  Variant ADisplay;
  PrepareDisplayValue(EditValue(), ADisplay, IsEditFocused());
  {
    qcTextEditControl::TInnerChangeLock ALock(AInner);
    AInner->SetText(ADisplay.IsNull() || ADisplay.IsEmpty() ? String() : VarToStr(ADisplay));
  }
  UpdateDrawValue();
}

void TqcCustomTextEdit::SynchronizeEditValue() {
  Variant ANew(CurrentText());
  // The comparison is made before the call because TakeTextValue overwrites the edit value it
  // compares with.
  TakeTextValue(ANew, !qcVarIsExactMatch(ANew, EditValue()));
}

// The value and the modified flags are set in any case; the events follow only if the caller found
// a change.
void TqcCustomTextEdit::TakeTextValue(const Variant& ANew, bool AChanged) {
  SetEditValueField(ANew);
  if (IsUserAction()) SetEditModified(true);
  else SetModifiedAfterEnter(false);
  if (!AChanged) return;
  // A value-changed handler may free the editor.
  TqcDestroyWatch AWatch(this);
  DoEditValueChanged();
  if (AWatch.Gone()) return;
  if (!ActiveProperties()->IsEditValueChangedOnEdit()) DoChange();
}

void TqcCustomTextEdit::UpdateDrawValue() {
  TqcCustomTextEditViewInfo* AViewInfo = TextViewInfo();
  if (!AViewInfo || DeferViewWhileHidden()) return;
  // The view shows the display text, which the properties may derive from the text in the edit.
  String AText = CurrentText();
  ActiveProperties()->DisplayValueToDisplayText(AText);
  TqcEditEditingStyle AStyle = ActiveProperties()->GetEditingStyle();
  // The view draws a selection of its own only where typed text marks a list item by incremental
  // search; otherwise start and length count as 0.
  bool ASelection = (AStyle == esFixedList || AStyle == esNoEdit) && FTypedTextSelected &&
                    ActiveProperties()->IncrementalSearch() && InnerTextEdit();
  int AStart = ASelection ? InnerTextEdit()->GetSelStart() : 0;
  int ALength = ASelection ? InnerTextEdit()->GetSelLength() : 0;
  // A refresh that changes nothing of the text (a pointer move) repaints nothing.
  if (AViewInfo->Text == AText && AViewInfo->HasSelection == ASelection && AViewInfo->SelStart == AStart &&
      AViewInfo->SelLength == ALength)
    return;
  AViewInfo->Text = AText;
  // The rows belong to the old text and have to be worked out again.
  AViewInfo->IsTextRowsCalculated = false;
  AViewInfo->HasSelection = ASelection;
  AViewInfo->SelStart = AStart;
  AViewInfo->SelLength = ALength;
  if (HandleAllocated()) qcInvalidateWinControlRect(this, AViewInfo->ClientRect, false);
}

void TqcCustomTextEdit::UpdateInnerEditAppearance() {
  TqcCustomTextEditViewInfo* AViewInfo = TextViewInfo();
  IqcInnerTextEdit* AInner = InnerTextEdit();
  if (!AViewInfo || !AInner || IsEditorDestroying()) return;
  // Colours, font and alignment are set under the change lock, so that no change notice comes out
  // of them.
  qcTextEditControl::TInnerChangeLock ALock(AInner);
  TWinControl* AControl = AInner->GetControl();
  if (AControl->Color() != AViewInfo->BackgroundColor()) AControl->SetColor(AViewInfo->BackgroundColor());
  if (TFont* AFont = EditStyle() ? EditStyle()->Font() : nullptr) {
    TFont& AInnerFont = AControl->Font();
    if (AInnerFont.Name() != AFont->Name() || AInnerFont.Size() != AFont->Size() ||
        AInnerFont.Style() != AFont->Style())
      AInnerFont.Assign(AFont);
  }
  // Done after Assign, so the view's text colour has the last word over whatever the style's font
  // brought along.
  if (AControl->Font().Color() != AViewInfo->TextColor) AControl->Font().SetColor(AViewInfo->TextColor);
  TqcCustomTextEditProperties* AProperties = ActiveProperties();
  TAlignment AAlignment = AProperties->Alignment()->Horz();
  // The alignment can depend on focus, which is why it is worked out on each refresh and not only
  // when the properties change.
  if (AProperties->UseLeftAlignmentOnEditing() && IsEditFocused()) AAlignment = taLeftJustify;
  AInner->SetAlignment(AAlignment);
}

void TqcCustomTextEdit::CheckValueBounds() {
  // Equal bounds, such as 0 and 0, count as no range and are not checked.
  TqcCustomTextEditProperties* AProperties = ActiveProperties();
  if (InnerTextEdit() && AProperties->IsValueBoundsDefined() && AProperties->MinValue() != AProperties->MaxValue())
    ValidateValueBounds();
}

void TqcCustomTextEdit::InitializeViewData(TqcCustomEditViewData* AViewData) {
  TqcCustomEdit::InitializeViewData(AViewData);
}

bool TqcCustomTextEdit::RefreshContainer(const TPoint& P, int Button, TShiftState Shift, bool IsMouseEvent) {
  TqcDestroyWatch AWatch(this);
  bool AResult = TqcCustomEdit::RefreshContainer(P, Button, Shift, IsMouseEvent);
  // A base result of false skips the updates; after destruction only the local result may be used.
  if (AWatch.Gone() || !AResult) return AResult;
  UpdateDrawValue();
  UpdateInnerEditAppearance();
  return AResult;
}

void TqcCustomTextEdit::RestoreInnerEdit() {
  TqcCustomEdit::RestoreInnerEdit();
  // The restored procedure learns of the focus it missed.
  if (InnerControl() && InnerControl()->HandleAllocated() && GetFocus() == InnerControl()->Handle())
    SendMessage(InnerControl()->Handle(), WM_SETFOCUS, 0, 0);
}

void TqcCustomTextEdit::PropertiesChanged(TObject* Sender) {
  if (IsEditorDestroying()) return;
  TqcCustomTextEditProperties* AProperties = ActiveProperties();
  // The lookup data takes up the new properties first, since the validity checks below may depend
  // on its items.
  if (FLookupData) FLookupData->PropertiesChanged();
  IqcInnerTextEdit* AInner = InnerTextEdit();
  if (AInner) {
    UpdateDrawValue();
    TAlignment AAlignment = AProperties->Alignment()->Horz();
    if (AProperties->UseLeftAlignmentOnEditing() && IsEditFocused()) AAlignment = taLeftJustify;
    AInner->SetAlignment(AAlignment);
    // In place, selecting is left to Activate, so the edit's own setting is not touched.
    if (!IsInplace()) AInner->SetAutoSelect(AProperties->AutoSelect());
    AInner->SetCharCase(AProperties->CharCase());
    AInner->SetEchoMode(AProperties->EchoMode());
    AInner->SetHideSelection(AProperties->HideSelection());
    // Negative limits become 0; PasteText likewise applies a limit only above 0.
    AInner->SetMaxLength(std::max(AProperties->MaxLength(), 0));
    AInner->SetOEMConvert(AProperties->OEMConvert());
    AInner->SetReadOnly(AProperties->ReadOnly());
    TqcEditEditingStyle AStyle = AProperties->GetEditingStyle();
    if (!InnerEditSyncLocked()) {
      if (AStyle != esEditList && AStyle != esFixedList) {
        // Text the user has already changed is kept; otherwise it is formatted anew from the edit
        // value.
        if (!EditModified()) SynchronizeDisplayValue();
      } else {
        Variant ADisplay(CurrentText());
        if (EditModified() && !AProperties->IsDisplayValueValid(ADisplay, IsEditFocused())) {
          // The typed text does not fit the new properties and falls back to that of the edit
          // value. The user's edit still counts as modified, so both flags are noted first and put
          // back after.
          bool AModified = EditModified(), AAfterEnter = ModifiedAfterEnter();
          SynchronizeDisplayValue();
          SetModifiedAfterEnter(AAfterEnter);
          if (AModified) SetEditModified(true);
        } else if (!EditModified()) {
          SynchronizeDisplayValue();
        }
      }
    }
    UpdateDrawValue();
  }
  TqcCustomEdit::PropertiesChanged(Sender);
}

// ---------------------------------------------------------------- lookup

void TqcCustomTextEdit::LookupKeyChanged(TObject* Sender) {
  (void)Sender;
  if (!FLookupData) return;
  String ANew = FLookupData->GetDisplayText(FLookupData->GetCurrentKey());
  String AOld = CurrentText();
  bool AChanged = ANew != AOld;
  // Only a real change needs permission to edit; if that is refused, text and selection stay.
  if (AChanged && !DoEditing()) return;
  // SetDisplayValue may alter the modified flags, so they are saved around it and restored even
  // when it throws. The change is then recorded explicitly below.
  SaveModifiedState();
  try {
    SetDisplayValue(Variant(ANew));
  } catch (...) {
    RestoreModifiedState();
    throw;
  }
  RestoreModifiedState();
  if (AChanged) {
    SetEditModified(true);
    // Tells GoLookup, further up the call chain, that its move produced new text.
    FLookupTextChanged = true;
  }
  // With everything selected, the next typed character starts a new entry.
  SelectAll();
  UpdateDrawValue();
  ShortRefreshContainer(false);
}

void TqcCustomTextEdit::SelectLookupItem(int AIndex) {
  if (!FLookupData) return;
  FLookupData->SetCurrentKey(AIndex);
  // Called directly so that text and selection are refreshed even if the key was already current.
  // A second run finds equal text and marks nothing.
  LookupKeyChanged(FLookupData.get());
}

void TqcCustomTextEdit::TakeLookupText() {
  TqcCustomTextEditProperties* AProperties = ActiveProperties();
  // The order counts: validation, which may have visible effects, runs only if posting is both
  // wanted and possible.
  if (AProperties->ImmediatePost && CanPostEditValue() && ValidateEdit(true)) {
    TqcEditFlagScope AInPost(FInPost, true);
    PostEditValue();
  }
}

bool TqcCustomTextEdit::GoLookup(TqcEditLookupDataGoDirection ADirection) {
  // Go reports through LookupKeyChanged, which sets this again. FLookupData must not be null here;
  // both callers test it.
  FLookupTextChanged = false;
  // Holds the change events until the new text has been posted, so handlers see the finished
  // state.
  TqcEditChangeEventsLock ALock(this);
  TqcDestroyWatch AWatch(this);
  AsUserAction([&] { FLookupData->Go(ADirection, false); });
  if (AWatch.Gone()) return false;
  bool AChanged = FLookupTextChanged;
  if (AChanged) TakeLookupText();
  if (AWatch.Gone()) return AChanged;
  ALock.Release();
  return AChanged;
}

// ---------------------------------------------------------------- keys

void TqcCustomTextEdit::DoEditKeyDown(Word& Key, TShiftState Shift) {
  TqcCustomTextEditProperties* AProperties = ActiveProperties();
  TqcEditEditingStyle AStyle = AProperties->GetEditingStyle();
  if (AStyle == esFixedList && (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_DELETE)) {
    // A fixed list has no caret to move and nothing to delete, so these keys only end the
    // completion. The host is told before Key is cleared, while it can still read which key it
    // was.
    ResetLookupSelection();
    if (OnAfterKeyDown) OnAfterKeyDown(this, Key, Shift);
    Key = 0;
    return;
  }
  // The base may clear Key, and the test for Enter needs the original.
  Word AKey = Key;
  TqcDestroyWatch AWatch(this);
  TqcCustomEdit::DoEditKeyDown(Key, Shift);
  if (AWatch.Gone()) return;
  if (AKey == VK_RETURN && Key == 0) {
    SelectAll();
    // Makes the inner edit swallow the carriage return that follows this key.
    EnterHandled = true;
    return;
  }
  if (Key == 0) return;
  // Home and End walk the items only in a fixed list; elsewhere they move the caret.
  bool ALookupKey = Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN ||
                    (AStyle == esFixedList && (Key == VK_END || Key == VK_HOME));
  // Without lookup items the keys are the host's (a grid moves its focus).
  if (ALookupKey && FLookupData && AProperties->UseLookupData() && !FLookupData->IsEmpty()) {
    // If editing is refused the key is still consumed below, so it neither changes the item nor
    // moves the host's focus.
    if (DoEditing()) {
      TqcEditLookupDataGoDirection ADirection = egdNext;
      bool ACtrl = (Shift & ssCtrl) != 0;
      switch (Key) {
        case VK_PRIOR: ADirection = ACtrl ? egdFirst : egdPageUp; break;
        case VK_NEXT: ADirection = ACtrl ? egdLast : egdPageDown; break;
        case VK_END: ADirection = egdLast; break;
        case VK_HOME: ADirection = egdFirst; break;
        case VK_UP: ADirection = egdPrior; break;
        default: ADirection = egdNext; break;
      }
      GoLookup(ADirection);
    }
    Key = 0;
    return;
  }
  // A single-line edit has no use for the vertical keys.
  if (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN) {
    if (OnAfterKeyDown) OnAfterKeyDown(this, Key, Shift);
    Key = 0;
    return;
  }
  if ((Key == VK_LEFT || Key == VK_RIGHT) && !(Shift & (ssShift | ssCtrl)) && InnerTextEdit() &&
      InnerTextEdit()->GetSelLength() > 0) {
    int AStart = InnerTextEdit()->GetSelStart();
    // The selection collapses to the side of the arrow: with start 2 and length 3, Left puts the
    // caret at 2 and Right at 5.
    int APos = Key == VK_LEFT ? AStart : AStart + InnerTextEdit()->GetSelLength();
    InnerTextEdit()->SetSelStart(APos);
    ResetLookupSelection();
    Key = 0;
  }
}

bool TqcCustomTextEdit::CanKeyPressModifyEdit(char32_t Key) {
  // Ctrl+X in a read-only editor copies: it changes nothing, so it asks nothing.
  if (Key == 24) return !ActiveProperties()->ReadOnly();
  // 8 is Backspace and 22 is Ctrl+V. Other control characters, such as Ctrl+C, change nothing and
  // need no permission to edit.
  return Key == 8 || Key == 22 || Key >= 32;
}

bool TqcCustomTextEdit::IsValidChar(char32_t Key) {
  return TqcCustomEdit::IsValidChar(Key) || ActiveProperties()->IsValidCharAccepted(Key);
}

void TqcCustomTextEdit::DoEditKeyPress(char32_t& Key) {
  TqcCustomEdit::DoEditKeyPress(Key);
  if (Key == 0) return;
  TqcCustomTextEditProperties* AProperties = ActiveProperties();
  TqcEditEditingStyle AStyle = AProperties->GetEditingStyle();
  IqcInnerTextEdit* AInner = InnerTextEdit();
  if (!AInner) return;
  bool AWasSelected = FTypedTextSelected;
  TqcDestroyWatch AWatch(this);
  // Each return inside the lambda leaves only the lambda. Key is captured by reference: 0 means
  // the editor did the work, anything else goes on to the inner edit.
  AsUserAction([&] {
    if (AStyle == esFixedList && !AProperties->IncrementalSearch() && Key == 8) {
      ResetLookupSelection();
      Key = 0;
      return;
    }
    bool AHasItems = FLookupData && AProperties->UseLookupData() && !FLookupData->IsEmpty();
    // With nothing to complete from, the edit handles the character as plain typing.
    if (!AHasItems) return;
    String AText = AInner->GetText();
    int AStart = AInner->GetSelStart(), ALength = AInner->GetSelLength();
    String ATyped, ATail;
    bool AFound = false;
    if (Key == 8) {
      if (AStyle == esEditList && !AText.empty() && !FTypedTextSelected) {
        // The first Backspace in an edit list deletes nothing: it selects from the caret to the
        // end and marks that as the proposed rest. In "Apple" with the caret at 2 it selects
        // "ple"; the next Backspace shortens the typed part.
        AInner->SetSelLength(qcTextEditControl::CharCount(AText) - AStart);
        SetTypedTextSelected(true);
        Key = 0;
        return;
      }
      if (!FTypedTextSelected) return;
      ATyped = qcTextEditControl::CopyChars(AText, 0, AStart);
      // Drops the last typed character: "Apple" with the selection at 3 has "App" typed and
      // becomes "Ap". With nothing typed the count is -1, which CopyChars turns into an empty
      // string.
      ATyped = qcTextEditControl::CopyChars(ATyped, 0, qcTextEditControl::CharCount(ATyped) - 1);
      AFound = FLookupData->Locate(ATyped, ATail, false);
      if (!AFound && AStyle == esFixedList) {
        Key = 0;
        return;
      }
    } else if (Key >= 32) {
      String AChar;
      AppendUtf8(AChar, Key);
      // A selection is replaced together with everything after it: "Apple" with "ple" selected and
      // "r" typed gives "Apr". Without one, a fixed list starts over with the character, and the
      // other styles insert it at the caret.
      if (ALength > 0) ATyped = qcTextEditControl::CopyChars(AText, 0, AStart) + AChar;
      else if (AStyle == esFixedList) ATyped = AChar;
      else ATyped = ReplaceRange(AText, AStart, 0, AChar);
      AFound = FLookupData->Locate(ATyped, ATail, true);
      // Without incremental search an unmatched sequence is tried again as its last character
      // alone, so a letter can jump to another item.
      if (!AFound && AStyle == esFixedList && !AProperties->IncrementalSearch()) {
        ATyped = AChar;
        AFound = FLookupData->Locate(ATyped, ATail, true);
      }
      if (!AFound) {
        // List styles refuse a character that leads to no item. Other styles keep Key, and the
        // edit inserts it.
        if (AStyle == esEditList || AStyle == esFixedList) Key = 0;
        ResetLookupSelection();
        return;
      }
    } else {
      return;
    }
    // The typed part and the proposed rest: the rest is selected, so the next
    // character replaces it.
    String ANew = ATyped + ATail;
    // The text can stay the same while the typed part grows: in "Apple" with "ple" selected,
    // typing "p" gives "App" and "le", and only the start moves from 2 to 3. That counts as a
    // change too.
    bool AChanged = ANew != AText || AInner->GetSelStart() != qcTextEditControl::CharCount(ATyped);
    TqcEditChangeEventsLock ALock(this);
    if (ANew != AText && !SetDisplayText(ANew)) {
      // A refused text also uses up the key, or the edit would insert the character after all.
      Key = 0;
      ALock.Release();
      return;
    }
    if (AWatch.Gone()) return;
    int ATypedLength = qcTextEditControl::CharCount(ATyped);
    AInner->SetSelStart(ATypedLength);
    // The length is that of the proposed rest: "Apple" with 3 characters typed gets a selection of
    // 2.
    AInner->SetSelLength(qcTextEditControl::CharCount(ANew) - ATypedLength);
    FTypedTextSelected = AFound && !ATail.empty();
    // A running incremental search stays marked even when the item is typed to its end and no rest
    // is left.
    if (AStyle == esFixedList && AProperties->IncrementalSearch() && AWasSelected) FTypedTextSelected = true;
    if (AChanged && AFound) {
      // Posting may reset the mark and the selection, so both are set again afterwards from the
      // lengths noted before.
      bool ASelected = FTypedTextSelected;
      TakeLookupText();
      if (AWatch.Gone()) return;
      FTypedTextSelected = ASelected;
      if (FTypedTextSelected) {
        AInner->SetSelStart(ATypedLength);
        AInner->SetSelLength(qcTextEditControl::CharCount(ANew) - ATypedLength);
      }
    }
    // The text is already in place; passing the character on would insert it twice.
    Key = 0;
    ALock.Release();
    if (!AWatch.Gone()) UpdateDrawValue();
  });
}

bool TqcCustomTextEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TqcCustomEdit::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  TqcCustomTextEditProperties* AProperties = ActiveProperties();
  // While the list is open the wheel is left alone here.
  if (!FLookupData || !AProperties->UseLookupData() || FLookupData->IsEmpty() || FLookupData->IsListVisible())
    return false;
  if (IsInplace() && !AProperties->InplacePostFlag()) return false;
  // The wheel counts as used even when editing is refused.
  if (!DoEditing()) return true;
  // A turn towards the user, -120, goes to the next item; 120 goes to the previous one.
  GoLookup(WheelDelta < 1 ? egdNext : egdPrior);
  return true;
}

// ---------------------------------------------------------------- clipboard

void TqcCustomTextEdit::CopyToClipboard() {
  TqcCustomTextEditProperties* AProperties = ActiveProperties();
  // A password never leaves the editor.
  if (AProperties->EchoMode() == eemPassword) return;
  TqcEditEditingStyle AStyle = AProperties->GetEditingStyle();
  // Where no part of the text can be selected, the whole text is copied.
  if (AStyle == esFixedList || AStyle == esNoEdit) SelectAll();
  String AText = SelText();
  // An empty selection leaves the clipboard as it was.
  if (!AText.empty()) ClipboardSetText(AText);
}

void TqcCustomTextEdit::CutToClipboard() {
  TqcCustomTextEditProperties* AProperties = ActiveProperties();
  if (AProperties->EchoMode() == eemPassword) return;
  TqcEditEditingStyle AStyle = AProperties->GetEditingStyle();
  // Only the user is kept from cutting here; a call from code still works.
  if (IsUserAction() && AStyle == esNoEdit) return;
  if (AStyle == esFixedList || AStyle == esNoEdit) SelectAll();
  IqcInnerTextEdit* AInner = InnerTextEdit();
  if (!AInner) return;
  int AStart = AInner->GetSelStart(), ALength = AInner->GetSelLength();
  if (ALength <= 0) return;
  // The clipboard is filled before the text is changed. If SetDisplayText then refuses, the text
  // stays and the copy is still there.
  ClipboardSetText(SelText());
  if (SetDisplayText(ReplaceRange(AInner->GetText(), AStart, ALength, String()))) {
    // The caret goes to where the removed text began.
    AInner->SetSelStart(AStart);
    AInner->SetSelLength(0);
  }
}

void TqcCustomTextEdit::ClearSelection() {
  TqcEditEditingStyle AStyle = ActiveProperties()->GetEditingStyle();
  // Follows the rules of CutToClipboard without touching the clipboard, and so needs no test for a
  // password.
  if (IsUserAction() && AStyle == esNoEdit) return;
  if (AStyle == esFixedList || AStyle == esNoEdit) SelectAll();
  IqcInnerTextEdit* AInner = InnerTextEdit();
  if (!AInner) return;
  int AStart = AInner->GetSelStart(), ALength = AInner->GetSelLength();
  if (ALength <= 0) return;
  if (SetDisplayText(ReplaceRange(AInner->GetText(), AStart, ALength, String()))) {
    AInner->SetSelStart(AStart);
    AInner->SetSelLength(0);
  }
}

void TqcCustomTextEdit::PasteFromClipboard() {
  String AText;
  if (ClipboardGetText(AText)) PasteText(AText);
}

void TqcCustomTextEdit::PasteText(const String& Text) {
  TqcCustomTextEditProperties* AProperties = ActiveProperties();
  TqcEditEditingStyle AStyle = AProperties->GetEditingStyle();
  if (IsUserAction() && AStyle == esNoEdit) return;
  IqcInnerTextEdit* AInner = InnerTextEdit();
  if (!AInner) return;
  // In these styles a paste replaces the whole text; SetDisplayText then decides whether the
  // result is acceptable.
  if (AStyle == esFixedList || AStyle == esNoEdit) SelectAll();
  String APasted = qcTextEditText::Sanitize(qcTextEditControl::UpToNul(Text));
  String ACurrent = AInner->GetText();
  int ACount = qcTextEditControl::CharCount(ACurrent);
  // The selection is clamped to the text so that the room worked out below is right.
  int AStart = std::clamp(AInner->GetSelStart(), 0, ACount);
  int ALength = std::clamp(AInner->GetSelLength(), 0, ACount - AStart);
  int AMaxLength = AProperties->MaxLength();
  // With a limit of 10, 8 characters and 3 of them selected, the room is 10 - (8 - 3) = 5, so 7
  // pasted characters are cut to the first 5. Only user pastes in free editing are cut this way.
  if (IsUserAction() && AStyle == esEditing && AMaxLength > 0) {
    // Only what fits goes in; the text around the selection stays whole.
    int ARoom = AMaxLength - (ACount - ALength);
    int APastedCount = qcTextEditControl::CharCount(APasted);
    if (ARoom <= 0) return;
    if (APastedCount > ARoom) APasted = qcTextEditControl::CopyChars(APasted, 0, ARoom);
  }
  String ANew = ReplaceRange(ACurrent, AStart, ALength, APasted);
  if (SetDisplayText(ANew)) {
    // The caret is placed by the cut text, not by what the clipboard held.
    AInner->SetSelStart(AStart + qcTextEditControl::CharCount(APasted));
    AInner->SetSelLength(0);
  }
}

// ---------------------------------------------------------------- activation and messages

void TqcCustomTextEdit::Activate(TqcCustomEditData*& AEditData) {
  TqcDestroyWatch AWatch(this);
  TqcCustomEdit::Activate(AEditData);
  if (AWatch.Gone()) return;
  // Without AutoSelect the caret stays at the start of the text.
  SetSelStart(0);
  if (ActiveProperties()->AutoSelect()) SelectAll();
}

void TqcCustomTextEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CLEAR:
      // Taken only inside a user action; a bare WM_CLEAR to the editor is ignored.
      if (IsUserAction() && !ActiveProperties()->ReadOnly()) ClearSelection();
      return;
    case WM_GETTEXTLENGTH:
      // The length is in bytes of UTF-8, to match the buffer size WM_GETTEXT expects, not in
      // characters.
      Message.Result = LRESULT(CurrentText().size());
      return;
    case WM_GETTEXT: {
      // A size of 0 has to be caught here, since the subtraction below would wrap around.
      if (Message.WParam == 0 || Message.LParam == 0) {
        Message.Result = 0;
        return;
      }
      String AText = CurrentText();
      // One byte is kept for the closing NUL. "aé" has 3 bytes; with a buffer of 3 the count
      // starts at 2, byte 2 is the second half of "é", so the count drops to 1 and only "a" is
      // copied.
      size_t ACount = std::min(size_t(Message.WParam) - 1, AText.size());
      // Whole characters only, so the copy stays valid text.
      while (ACount > 0 && ACount < AText.size() && (static_cast<unsigned char>(AText[ACount]) & 0xC0) == 0x80)
        --ACount;
      char* ABuffer = reinterpret_cast<char*>(Message.LParam);
      std::memcpy(ABuffer, AText.data(), ACount);
      ABuffer[ACount] = 0;
      Message.Result = LRESULT(ACount);
      return;
    }
    case WM_SETTEXT: {
      // A WM_SETTEXT that arrives while one is being handled goes to the base, which keeps the two
      // from calling each other without end.
      if (FInSetText) {
        TqcCustomEdit::Dispatch(Message);
        return;
      }
      TqcEditFlagScope AFlag(FInSetText, true);
      const char* AText = reinterpret_cast<const char*>(Message.LParam);
      // A null pointer sets an empty text. The result is 1 only if the editor accepted it.
      Message.Result = SetDisplayText(AText ? String(AText) : String()) ? 1 : 0;
      return;
    }
    default:
      TqcCustomEdit::Dispatch(Message);
  }
}

// ================================================================ published editor

const TClassInfo& TqcTextEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcTextEdit;
    TPublisher<C> p;
    p.Ordinal("Anchors", TypeInfo_TAnchors(), &C::Anchors, &C::SetAnchors, akLeft | akTop);
    p.Bool("AutoSize", &TqcTextEdit::AutoSize, &TqcTextEdit::SetAutoSize, 1);
    p.Bool("BeepOnEnter", [](const TqcTextEdit& E) { return E.BeepOnEnter; },
           [](TqcTextEdit& E, bool V) { E.BeepOnEnter = V; }, 1);
    // No setter: the object is changed in place and cannot be exchanged.
    p.Obj("Constraints", [](const C& E) { return &const_cast<C&>(E).Constraints(); }, nullptr,
          &TPersistent::StaticClassInfo());
    p.Int("DragCursor", [](const C& E) { return int(E.DragCursor); }, [](C& E, int64_t V) { E.DragCursor = TCursor(V); },
          crDrag);
    // A streamed value arrives as a plain integer and passes through qcEditCheckEnumValue before
    // it is cast to the enum; DragMode and ImeMode do the same.
    p.Enum("DragKind", TypeInfo_TDragKind(), [](const C& E) { return int(E.DragKind); },
           [](C& E, int64_t V) {
             E.SetDragKind(TDragKind(qcEditCheckEnumValue(TypeInfo_TDragKind(), V)));
           },
           dkDrag);
    p.Enum("DragMode", TypeInfo_TDragMode(), [](const C& E) { return int(E.DragMode); },
           [](C& E, int64_t V) {
             E.SetDragMode(TDragMode(qcEditCheckEnumValue(TypeInfo_TDragMode(), V)));
           },
           dmManual);
    p.Bool("Enabled", &TqcTextEdit::Enabled, [](TqcTextEdit& E, bool V) { E.SetEnabled(V); }, 1);
    p.Enum("ImeMode", qcTextEditControl::ImeModeTypeInfo(), [](const C& E) { return int(E.ImeMode); },
           [](C& E, int64_t V) { E.ImeMode = TImeMode(qcEditCheckEnumValue(qcTextEditControl::ImeModeTypeInfo(), V)); },
           imDontCare);
    p.Str("ImeName", &C::ImeName);
    p.Bool("ParentColor", &TqcTextEdit::ParentColor, &TqcTextEdit::SetParentColor, 0);
    p.Bool("ParentFont", &TqcTextEdit::ParentFont, &TqcTextEdit::SetParentFont, 1);
    p.Bool("ParentShowHint", &C::ParentShowHint, &C::ParentShowHint, 1);
    // An object that is not a TComponent turns into null and so clears the menu.
    p.Obj("PopupMenu", [](const C& E) { return E.PopupMenu; },
          [](C& E, TObject* V) { E.PopupMenu = dynamic_cast<TComponent*>(V); }, &TComponent::StaticClassInfo());
    // An object of another type turns into null, which SetProperties ignores.
    p.Obj("Properties", [](const TqcTextEdit& E) { return E.Properties(); },
          [](TqcTextEdit& E, TObject* V) { E.SetProperties(dynamic_cast<TqcTextEditProperties*>(V)); },
          &TqcTextEditProperties::StaticClassInfo());
    p.Bool("ShowHint", [](const TqcTextEdit& E) { return E.ShowHint; }, [](TqcTextEdit& E, bool V) { E.ShowHint = V; },
           0);
    p.Obj("Style", [](const TqcTextEdit& E) { return E.Style(); },
          [](TqcTextEdit& E, TObject* V) { E.SetStyle(dynamic_cast<TqcContainerStyle*>(V)); },
          &TqcContainerStyle::StaticClassInfo());
    p.Int("TabOrder", &C::TabOrder, &C::SetTabOrder);
    p.Bool("TabStop", &TqcTextEdit::TabStop, &TqcTextEdit::SetTabStop, 1);
    p.Str("Text", [](const TqcTextEdit& E) { return E.Text(); },
          [](TqcTextEdit& E, const String& V) { E.SetText(V); });
    p.Bool("Visible", &TqcTextEdit::Visible, [](TqcTextEdit& E, bool V) { E.SetVisible(V); }, 1);
    return p.Build("TqcTextEdit", &TqcCustomTextEdit::StaticClassInfo());
  }();
  return AInfo;
}

void TqcTextEdit::SetProperties(TqcTextEditProperties* Value) {
  // The settings are copied by Assign and the pointer is not kept. With a repository item in place
  // the call does nothing.
  if (!RepositoryItem() && Value) OwnProperties()->Assign(Value);
}
