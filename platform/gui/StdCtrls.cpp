// The class library's edit and memo over the "EDIT" window class.
#include "StdCtrls.h"

#include "Menus.h"
#include "StdCtrlsInternal.h"

// Wraps a native edit window in a control whose fields outlive that window. Setters store their
// value in a field and, while a window exists, also send it there as a message or style change;
// CreateParams and CreateWnd apply the fields to each new window, and DestroyWnd reads text,
// selection and modified flag back before the window goes. Change notifications from the window
// refresh the control's own copy of the text before OnChange runs. The memo adds line access on
// top, splitting and rejoining that one text at each call instead of storing lines.
const TResStringRec SScrollBarRange = {"SScrollBarRange", "Scrollbar property out of range"};

// CreateParams calls this for each edit window it prepares, so both registrations must tolerate
// being repeated.
void RegisterStdControlClasses() {
  qmstd::RegisterEditClass();
  qmstd::RegisterListBoxClass();
}

// ---------------------------------------------------------------- TCustomEdit

namespace {

// A cast would not do: taRightJustify is 1 and taCenter is 2, while ES_RIGHT is 2 and ES_CENTER is
// 1.
DWORD EditAlignmentStyle(TAlignment a) {
  if (a == taRightJustify) return ES_RIGHT;
  if (a == taCenter) return ES_CENTER;
  return ES_LEFT;
}

DWORD EditCaseStyle(TEditCharCase c) {
  if (c == ecUpperCase) return ES_UPPERCASE;
  if (c == ecLowerCase) return ES_LOWERCASE;
  return 0;
}

}  // namespace

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetParentColor(false);
  ControlStyle = csClickEvents | csSetCaption | csDoubleClicks;
}

// The window goes here and not in a base destructor, because virtual calls reach this class's
// overrides, and its fields are alive, only until this body ends.
TCustomEdit::~TCustomEdit() { DestroyHandle(); }

void TCustomEdit::CreateParams(TCreateParams& P) {
  RegisterStdControlClasses();
  TWinControl::CreateParams(P);
  CreateSubClass(P, "EDIT");
  P.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
  if (FReadOnly) P.Style |= ES_READONLY;
  P.Style |= EditAlignmentStyle(FAlignment) | EditCaseStyle(FCharCase);
  if (!FHideSelection) P.Style |= ES_NOHIDESEL;
  if (FPasswordChar) P.Style |= ES_PASSWORD;
  if (FOEMConvert) P.Style |= ES_OEMCONVERT;
}

void TCustomEdit::CreateWnd() {
  // Until SyncText has run, GetText must ask the new window and not trust the control's older
  // copy.
  FTextSynced = false;
  TWinControl::CreateWnd();
  HWND h = Handle();
  // the window may hold the text in another form than it was given (case,
  // line breaks)
  SyncText();
  SendMessage(h, WM_SETFONT, WPARAM(Font().Handle()), 0);
  SendMessage(h, EM_LIMITTEXT, WPARAM(FMaxLength), 0);
  if (FPasswordChar) SendMessage(h, EM_SETPASSWORDCHAR, WPARAM(FPasswordChar), 0);
  SendMessage(h, EM_SETMODIFY, FModified ? 1 : 0, 0);
  // Puts back the selection saved by DestroyWnd, or the one set while there was no window.
  SendMessage(h, EM_SETSEL, WPARAM(FSavedSelStart), LPARAM(FSavedSelStart + FSavedSelLength));
}

void TCustomEdit::SyncText() {
  // the control keeps what the window holds, so the text survives a new
  // window and setting the old text again is a change
  String t = GetWindowText(FHandle);
  // The qualified call stores the text through TControl's handler without virtual dispatch, so
  // overrides further down are not entered.
  TMessage m(WM_SETTEXT, 0, LPARAM(t.c_str()));
  TControl::DefaultHandler(m);
  FTextSynced = true;
}

// All of this has to be read before the base call, since SelStart, SelLength and the modified flag
// come from the live window.
void TCustomEdit::DestroyWnd() {
  SyncText();
  FModified = SendMessage(Handle(), EM_GETMODIFY) != 0;
  FSavedSelStart = SelStart();
  FSavedSelLength = SelLength();
  TWinControl::DestroyWnd();
  FTextSynced = false;
}

String TCustomEdit::GetText() const {
  if (HandleAllocated() && !FTextSynced) return GetWindowText(FHandle);
  return TWinControl::GetText();
}

void TCustomEdit::SetMaxLength(int v) {
  FMaxLength = v;
  if (HandleAllocated()) SendMessage(FHandle, EM_LIMITTEXT, WPARAM(v), 0);
}

void TCustomEdit::SetReadOnly(bool v) {
  FReadOnly = v;
  if (HandleAllocated()) SendMessage(FHandle, EM_SETREADONLY, v ? 1 : 0, 0);
}

void TCustomEdit::SetPasswordChar(char32_t v) {
  FPasswordChar = v;
  if (HandleAllocated()) SendMessage(FHandle, EM_SETPASSWORDCHAR, WPARAM(v), 0);
}

// Mask must cover the whole group of bits being chosen from, because a choice such as ES_LEFT is 0
// and only shows once the others are cleared. Going from right to centred: the mask 0x3 removes
// 0x2, then 0x1 is added. Without a window nothing is done, as CreateParams builds the style from
// the fields.
void TCustomEdit::ChangeEditStyle(DWORD Mask, DWORD Bits) {
  if (!HandleAllocated()) return;
  DWORD old = DWORD(GetWindowLongPtr(FHandle, GWL_STYLE));
  DWORD now = (old & ~Mask) | Bits;
  if (now == old) return;
  SetWindowLongPtr(FHandle, GWL_STYLE, LONG_PTR(now));
  SendMessage(FHandle, WM_STYLECHANGED, WPARAM(GWL_STYLE), 0);
}

void TCustomEdit::SetAlignment(TAlignment v) {
  if (FAlignment == v) return;
  FAlignment = v;
  ChangeEditStyle(ES_CENTER | ES_RIGHT, EditAlignmentStyle(v));
}

void TCustomEdit::SetHideSelection(bool v) {
  if (FHideSelection == v) return;
  FHideSelection = v;
  ChangeEditStyle(ES_NOHIDESEL, v ? 0 : DWORD(ES_NOHIDESEL));
}

void TCustomEdit::SetCharCase(TEditCharCase v) {
  if (FCharCase == v) return;
  FCharCase = v;
  ChangeEditStyle(ES_UPPERCASE | ES_LOWERCASE, EditCaseStyle(v));
}

void TCustomEdit::SetOEMConvert(bool v) {
  if (FOEMConvert == v) return;
  FOEMConvert = v;
  ChangeEditStyle(ES_OEMCONVERT, v ? DWORD(ES_OEMCONVERT) : 0);
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
  if (FBorderStyle == v) return;
  FBorderStyle = v;
  // The border is an extended style given in CreateParams, so it takes a new window.
  RecreateWnd();
}

int TCustomEdit::SelStart() {
  if (!HandleAllocated()) return FSavedSelStart;
  // EM_GETSEL writes both ends through these pointers as 32-bit values, so the variables must have
  // exactly that width.
  uint32_t a = 0, b = 0;
  SendMessage(FHandle, EM_GETSEL, WPARAM(&a), LPARAM(&b));
  return int(a);
}

int TCustomEdit::SelLength() {
  if (!HandleAllocated()) return FSavedSelLength;
  uint32_t a = 0, b = 0;
  SendMessage(FHandle, EM_GETSEL, WPARAM(&a), LPARAM(&b));
  return int(b - a);
}

// Moving the start collapses the selection, with or without a window, so set the start first and
// the length after it: start 3, then length 4, selects positions 3 up to but not including 7.
void TCustomEdit::SetSelStart(int v) {
  if (!HandleAllocated()) {
    FSavedSelStart = v;
    FSavedSelLength = 0;
    return;
  }
  SendMessage(FHandle, EM_SETSEL, WPARAM(v), LPARAM(v));
}

void TCustomEdit::SetSelLength(int v) {
  if (!HandleAllocated()) {
    FSavedSelLength = v;
    return;
  }
  int s = SelStart();
  SendMessage(FHandle, EM_SETSEL, WPARAM(s), LPARAM(s + v));
}

String TCustomEdit::SelText() {
  String t = Text();
  int s = SelStart(), n = SelLength();
  // Start and length count code points, not bytes, so a plain substr would cut UTF-8 text in the
  // wrong place.
  return Utf8Copy(t, size_t(s), size_t(n));
}

void TCustomEdit::SetSelText(const String& v) {
  // The replacement is carried out by the window, so one is created if needed. The 0 in the
  // message asks for a change that cannot be undone.
  HandleNeeded();
  SendMessage(FHandle, EM_REPLACESEL, 0, LPARAM(v.c_str()));
}

bool TCustomEdit::Modified() {
  if (HandleAllocated()) return SendMessage(FHandle, EM_GETMODIFY) != 0;
  return FModified;
}

void TCustomEdit::SetModified(bool v) {
  FModified = v;
  if (HandleAllocated()) SendMessage(FHandle, EM_SETMODIFY, v ? 1 : 0, 0);
}

bool TCustomEdit::CanUndo() { return HandleAllocated() && SendMessage(FHandle, EM_CANUNDO) != 0; }

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::DoEnter() {
  // A click keeps the caret it placed, and a multi-line edit keeps its selection; otherwise
  // entering selects the whole text.
  if (AutoSelect && !(ControlState & csLButtonDown) && !(GetWindowLongPtr(Handle(), GWL_STYLE) & ES_MULTILINE))
    SelectAll();
  TWinControl::DoEnter();
}

TCtlColorBrush::~TCtlColorBrush() {
  if (FBrush) DeleteObject(static_cast<void*>(FBrush));
}

// The brush stays owned by this object, and the receiver must not delete it. It is valid until the
// next call with another colour or until destruction.
LRESULT TCtlColorBrush::Answer(TControl* control, HDC dc) {
  SetTextColor(dc, ColorToRGB(control->Font().Color()));
  COLORREF c = ColorToRGB(control->Color());
  SetBkColor(dc, c);
  // The null test is needed besides the colour test: FColor starts as 0, which is also black, so a
  // black control would otherwise get no brush.
  if (!FBrush || FColor != c) {
    if (FBrush) DeleteObject(static_cast<void*>(FBrush));
    FBrush = CreateSolidBrush(c);
    FColor = c;
  }
  return LRESULT(FBrush);
}

void TCustomEdit::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CN_COMMAND:
      if (M.WParamHi() == EN_CHANGE) {
        // The copy is refreshed first so that an OnChange handler reading Text sees the new
        // contents. Changes reported during creation update the copy but raise no event.
        SyncText();
        if (!(ControlState & csCreating)) Change();
      }
      return;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC:
      M.Result = FCtlBrush.Answer(this, reinterpret_cast<HDC>(M.WParam));
      return;
    default:
      break;
  }
  TWinControl::Dispatch(M);
}

void TCustomEdit::CMFontChanged(TMessage& M) {
  TWinControl::CMFontChanged(M);
  if (HandleAllocated()) SendMessage(FHandle, WM_SETFONT, WPARAM(Font().Handle()), 1);
}

void TCustomEdit::CMColorChanged(TMessage& M) {
  TWinControl::CMColorChanged(M);
  if (HandleAllocated()) InvalidateRect(FHandle, nullptr, false);
}

void TCustomEdit::CMEnabledChanged(TMessage& M) {
  TWinControl::CMEnabledChanged(M);
  if (HandleAllocated()) InvalidateRect(FHandle, nullptr, false);
}

// ---------------------------------------------------------------- memo lines

namespace {

// Yields one piece more than there are breaks: an empty text gives one empty piece, and "a"
// followed by CR LF gives "a" and an empty piece. Callers trim that tail using Count. A lone CR or
// LF does not split.
std::vector<String> SplitLines(const String& text) {
  std::vector<String> out;
  size_t p = 0;
  while (true) {
    size_t q = text.find("\r\n", p);
    if (q == String::npos) {
      out.push_back(text.substr(p));
      break;
    }
    out.push_back(text.substr(p, q - p));
    p = q + 2;
  }
  return out;
}

String JoinLines(const std::vector<String>& lines) {
  String s;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) s += "\r\n";
    s += lines[i];
  }
  return s;
}

}  // namespace

// The memo's text lists its lines separated by CR LF; an empty text has no
// lines and a text ending in a line break has no empty last line.
int TMemoStrings::Count() const {
  String t = FMemo->Text();
  if (t.empty()) return 0;
  int n = int(SplitLines(t).size());
  // A text of just CR LF splits into two empty pieces and counts as one empty line.
  if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) --n;
  return n;
}

String TMemoStrings::Get(int Index) const {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
  // Each access splits the whole text again, so a loop over all lines costs far more than one
  // pass.
  return SplitLines(FMemo->Text())[size_t(Index)];
}

void TMemoStrings::Put(int Index, const String& S) {
  int n = Count();
  if (Index < 0 || Index >= n) Error("List index out of bounds (%d)", Index);
  auto lines = SplitLines(FMemo->Text());
  // Drops the empty piece after a final break; the break itself is added again below if the text
  // had one.
  lines.resize(size_t(n));
  lines[size_t(Index)] = S;
  FMemo->SetText(JoinLines(lines) + (FMemo->Text().ends_with("\r\n") ? "\r\n" : ""));
}

void TMemoStrings::Insert(int Index, const String& S) {
  int n = Count();
  if (Index < 0 || Index > n) Error("List index out of bounds (%d)", Index);
  String t = FMemo->Text();
  auto lines = n ? SplitLines(t) : std::vector<String>();
  lines.resize(size_t(n));
  lines.insert(lines.begin() + Index, S);
  // The result ends in a break even if the text did not: inserting "b" at 1 into "a" gives two
  // lines, each closed by CR LF.
  FMemo->SetText(JoinLines(lines) + "\r\n");
}

void TMemoStrings::Delete(int Index) {
  int n = Count();
  if (Index < 0 || Index >= n) Error("List index out of bounds (%d)", Index);
  auto lines = SplitLines(FMemo->Text());
  lines.resize(size_t(n));
  lines.erase(lines.begin() + Index);
  // Removing the sole line must leave an empty text, since a remaining break would count as one
  // empty line.
  FMemo->SetText(lines.empty() ? String() : JoinLines(lines) + "\r\n");
}

void TMemoStrings::Clear() { FMemo->SetText(String()); }

void TMemoStrings::SetText(const String& v) {
  // line breaks of any kind are kept as CR LF by the window
  String t;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\r' || v[i] == '\n') {
      // Takes CR LF as one break; without the skip, its LF would add a second one.
      if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') ++i;
      t += "\r\n";
    } else {
      t += v[i];
    }
  }
  FMemo->SetText(t);
}

// ---------------------------------------------------------------- TCustomMemo

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner) {
  SetBounds(0, 0, 185, 89);
  AutoSelect = false;
  FLines = std::make_unique<TMemoStrings>(this);
}

TCustomMemo::~TCustomMemo() { DestroyHandle(); }

void TCustomMemo::CreateParams(TCreateParams& P) {
  TCustomEdit::CreateParams(P);
  // The base class sets ES_AUTOHSCROLL for every edit, so it is taken out here and returned below
  // only when lines must not wrap.
  P.Style &= ~DWORD(ES_AUTOHSCROLL | ES_PASSWORD);
  P.Style |= ES_MULTILINE;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) P.Style |= WS_HSCROLL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) P.Style |= WS_VSCROLL;
  // In a multi-line edit this style turns wrapping off, so a horizontal scroll bar overrides
  // FWordWrap.
  if (!FWordWrap || FScrollBars == ssHorizontal || FScrollBars == ssBoth) P.Style |= ES_AUTOHSCROLL;
  if (WantReturns) P.Style |= ES_WANTRETURN;
}

void TCustomMemo::SetScrollBars(TScrollStyle v) {
  if (FScrollBars == v) return;
  FScrollBars = v;
  RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool v) {
  if (FWordWrap == v) return;
  FWordWrap = v;
  RecreateWnd();
}

TPoint TCustomMemo::CaretPos() {
  HandleNeeded();
  uint32_t a = 0, b = 0;
  SendMessage(FHandle, EM_GETSEL, WPARAM(&a), LPARAM(&b));
  // the caret is at the end of the selection that EM_GETSEL reports
  int line = int(SendMessage(FHandle, EM_LINEFROMCHAR, WPARAM(b), 0));
  int start = int(SendMessage(FHandle, EM_LINEINDEX, WPARAM(line), 0));
  return {int(b) - start, line};
}

void TCustomMemo::SetCaretPos(TPoint p) {
  HandleNeeded();
  int start = int(SendMessage(FHandle, EM_LINEINDEX, WPARAM(p.Y), 0));
  // A line number past the end has no start index and is answered with -1; the end of the text is
  // used instead.
  if (start < 0) start = int(SendMessage(FHandle, WM_GETTEXTLENGTH));
  SendMessage(FHandle, EM_SETSEL, WPARAM(start + p.X), LPARAM(start + p.X));
}

void TCustomMemo::Dispatch(TMessage& M) {
  if (M.Msg == WM_GETDLGCODE) {
    TCustomEdit::Dispatch(M);
    // The inherited answer is kept except for these two bits, which WantTabs and WantReturns alone
    // decide.
    M.Result &= ~LRESULT(DLGC_WANTALLKEYS | DLGC_WANTTAB);
    if (WantTabs) M.Result |= DLGC_WANTTAB;
    if (WantReturns) M.Result |= DLGC_WANTALLKEYS;
    return;
  }
  // An unwanted Tab or Enter can still arrive as a character, so it is swallowed here before it
  // gets into the text.
  if (M.Msg == WM_CHAR && ((M.WParam == '\t' && !WantTabs) || (M.WParam == '\r' && !WantReturns))) {
    M.Result = 0;
    return;
  }
  TCustomEdit::Dispatch(M);
}
