// The memo: its properties, the view that paints it without a window, the
// inner memo window with its helper, and the editor.
#include "editors/qcMemo.h"

#include <algorithm>

#include "controls/qcInnerScrollBars.h"
#include "editors/qcTextEditInnerHelper.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

namespace qcMemoDetail {

// Limits and selections are in characters, while a String's size is in bytes.
int CharCount(const String& S) { return int(Utf8Length(S)); }

// A negative index counts as 0 and a count of zero or less gives an empty string, so the size_t
// casts do not wrap.
String CopyChars(const String& S, int AIndex, int ACount) {
  if (ACount <= 0) return String();
  return Utf8Copy(S, size_t(std::max(AIndex, 0)), size_t(ACount));
}

// Messages after which the memo's scroll state may differ.
bool ChangesScrollState(const TMessage& M) {
  switch (M.Msg) {
    case WM_SETTEXT: case WM_CHAR: case WM_KEYDOWN: case WM_VSCROLL: case WM_HSCROLL: case WM_MOUSEWHEEL:
    case WM_SIZE: case WM_WINDOWPOSCHANGED: case WM_NCCALCSIZE: case WM_SETFONT: case WM_LBUTTONDOWN:
    case WM_CUT: case WM_PASTE: case WM_CLEAR: case WM_UNDO: case EM_SETSEL: case EM_SETRECT: case EM_SETRECTNP:
    case EM_SCROLL: case EM_LINESCROLL: case EM_SCROLLCARET: case EM_REPLACESEL: case EM_UNDO: case EM_FMTLINES:
    case EM_SETMARGINS: case CM_ENABLEDCHANGED:
      return true;
    case WM_MOUSEMOVE:  // selecting past the edge scrolls
      return (M.WParam & MK_LBUTTON) != 0;
    default:
      return false;
  }
}

// Any other alignment is drawn as left.
int HorzFlag(TAlignment A) {
  if (A == taRightJustify) return qctoRight;
  if (A == taCenter) return qctoCenterHorz;
  return qctoLeft;
}

// Holds the inner memo's change notices for the scope.
class TChangeLock {
public:
  // A count and not a flag, so that locks can nest. The memo must outlive the lock, whose
  // destructor writes to it.
  explicit TChangeLock(TqcCustomInnerMemo* AMemo) : FMemo(AMemo) { ++FMemo->ChangeLockCount; }
  ~TChangeLock() {
    if (FMemo->ChangeLockCount > 0) --FMemo->ChangeLockCount;
  }
  // A copy would release the same hold twice.
  TChangeLock(const TChangeLock&) = delete;
  TChangeLock& operator=(const TChangeLock&) = delete;

private:
  TqcCustomInnerMemo* FMemo;
};

}  // namespace qcMemoDetail

const TTypeInfo* TypeInfo_TScrollStyle() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
  return &AInfo;
}

// ================================================================ properties

const TClassInfo& TqcCustomMemoProperties::StaticClassInfo() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomMemoProperties> p;
    return p.Build("TqcCustomMemoProperties", &TqcCustomTextEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcMemoProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcMemoProperties;
    TPublisher<T> p;
    p.Enum("Alignment", TypeInfo_TAlignment(), &T::HorzAlignment, &T::SetHorzAlignment);
    // The alignment is stored only when its horizontal part was set explicitly.
    p.StoredWhen([](const T& A) { return A.Alignment()->IsHorzAssigned(); });
    for (const char* AName : {"CharCase", "HideSelection", "MaxLength", "OEMConvert", "ReadOnly"})
      TqcCustomTextEditProperties::PublishText(p, AName);
    // AutoSelect is off by default in a memo.
    p.Bool("AutoSelect", &T::AutoSelect, &T::SetAutoSelect, 0);
    // The value arrives as a plain integer and is checked against the enumeration before it is
    // cast.
    p.Enum("ScrollBars", TypeInfo_TScrollStyle(), &T::ScrollBars, [](T& A, int64_t V) {
      A.SetScrollBars(TScrollStyle(qcEditCheckEnumValue(TypeInfo_TScrollStyle(), V)));
    }, ssNone);
    p.Bool("WantReturns", &T::WantReturns, &T::SetWantReturns, 1);
    p.Bool("WantTabs", &T::WantTabs, &T::SetWantTabs, 0);
    p.Bool("WordWrap", &T::WordWrap, &T::SetWordWrap, 1);
    return p.Build("TqcMemoProperties", &TqcCustomMemoProperties::StaticClassInfo());
  }();
  return AInfo;
}

// AutoSelect must start as false because that is the default published above; with another start
// value the two would disagree about what counts as unchanged.
TqcCustomMemoProperties::TqcCustomMemoProperties(TPersistent* AOwner) : TqcCustomTextEditProperties(AOwner) {
  Alignment()->SetVert(taTopJustify);
  SetAutoSelect(false);
}

TqcCustomEditClass TqcCustomMemoProperties::ContainerClass() { return qcEditClass<TqcMemo>(); }

TqcCustomEditViewDataClass TqcCustomMemoProperties::GetViewDataClass() const {
  return qcEditViewDataClass<TqcCustomMemoViewData>();
}

TqcContainerViewInfoClass TqcCustomMemoProperties::GetViewInfoClass() const {
  return qcContainerViewInfoClass<TqcCustomMemoViewInfo>();
}

// A source of another class has no memo settings, so only the inherited part is taken from it.
// Otherwise the guard spans the inherited Assign and the four setters, each of which may call
// Changed.
void TqcCustomMemoProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomMemoProperties*>(Source);
  if (!ASource) {
    TqcCustomTextEditProperties::Assign(Source);
    return;
  }
  TUpdateGuard<TqcCustomMemoProperties> AUpdate(*this);
  TqcCustomTextEditProperties::Assign(Source);
  SetScrollBars(ASource->ScrollBars());
  SetWantReturns(ASource->WantReturns());
  SetWantTabs(ASource->WantTabs());
  SetWordWrap(ASource->WordWrap());
}

// The form without the flag gives the short text: the first line, cut to the length limit.
void TqcCustomMemoProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText) const {
  GetDisplayText(AEditValue, DisplayText, false);
}

void TqcCustomMemoProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText, bool AFullText) const {
  TqcCustomTextEditProperties::GetDisplayText(AEditValue, DisplayText);
  if (AFullText) return;
  // The cut is at the first CR or LF, whichever comes first, so a CR LF pair leaves neither
  // behind: "ab", CR LF, "cd" gives "ab". The length limit is applied after that, in characters.
  size_t ABreak = DisplayText.find_first_of("\r\n");
  if (ABreak != String::npos) DisplayText.resize(ABreak);
  if (qcMemoDetail::CharCount(DisplayText) > qcMemoShortDisplayTextLength)
    DisplayText = qcMemoDetail::CopyChars(DisplayText, 0, qcMemoShortDisplayTextLength);
}

// Setting the present value again does not call Changed; the setters below keep the same rule.
void TqcCustomMemoProperties::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  Changed();
}

void TqcCustomMemoProperties::SetWantReturns(bool Value) {
  if (FWantReturns == Value) return;
  FWantReturns = Value;
  Changed();
}

void TqcCustomMemoProperties::SetWantTabs(bool Value) {
  if (FWantTabs == Value) return;
  FWantTabs = Value;
  Changed();
}

void TqcCustomMemoProperties::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  Changed();
}

// ================================================================ view

int TqcCustomMemoViewData::GetDrawTextFlags() const {
  auto* AProperties = static_cast<TqcCustomMemoProperties*>(Properties());
  // The text starts at the top whatever the alignment says, and only the horizontal part follows
  // the properties.
  int AFlags = qcMemoDetail::HorzFlag(HorzAlignment) | qctoTop | qctoLeftInside | qctoTopInside | qctoExpandTabs;
  if (AProperties && AProperties->IsWrapping()) AFlags |= qctoWordBreak;
  return AFlags;
}

void TqcCustomMemoViewData::Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                      TMouseButton AButton, TShiftState AShift, TqcCustomEditViewInfo* AViewInfo,
                                      bool AIsMouseEvent) {
  // The inherited calculation runs first, because the lines below replace the drawing flags it may
  // have set.
  TqcCustomTextEditViewData::Calculate(ACanvas, ABounds, P, AButton, AShift, AViewInfo, AIsMouseEvent);
  auto* AInfo = dynamic_cast<TqcCustomTextEditViewInfo*>(AViewInfo);
  if (!AInfo) return;
  // Every line from the top, wrapped only while the memo wraps.
  AInfo->MultiLineText = true;
  AInfo->DrawTextFlags = GetDrawTextFlags();
  // Rows laid out with earlier flags must not be reused.
  AInfo->IsTextRowsCalculated = false;
}

// ================================================================ inner memo helper

template class TqcInnerTextEditHelper<TqcCustomInnerMemo>;

// A multi-line edit window breaks lines at CR LF, so a text with single CR or LF characters is
// converted before it gets there.
String TqcCustomInnerMemoHelper::WindowText(const String& Value) {
  return TqcCustomInnerMemo::NormalizeLineBreaks(TqcInnerTextEditHelper::WindowText(Value));
}

// ================================================================ inner memo

TqcCustomInnerMemo::TqcCustomInnerMemo(TqcCustomMemo* AContainer)
    : TMemo(nullptr), FHelper(std::make_unique<TqcCustomInnerMemoHelper>(this)), FContainer(AContainer) {
  // The container is the control the user tabs to, so its inner window is no tab stop of its own.
  SetTabStop(false);
  ControlStyle |= csDoubleClicks;
  SetBorderStyle(bsNone);
  SetParentColor(true);
  SetParentFont(false);
  AutoSelect = false;
  if (!(AContainer->ComponentState() & csDesigning)) SetCursor(crArrow);
  // SetBounds does nothing until this point, so the setters above cannot move the memo.
  FConstructing = false;
}

// Changes are no longer reported, and the raised flag makes UpdateScrollBars return at once if a
// message sent during the teardown reaches it. The bars are freed while the memo's window still
// exists.
TqcCustomInnerMemo::~TqcCustomInnerMemo() {
  OnChange = nullptr;
  FUpdatingBars = true;
  qcFreeInnerScrollBar(FHScrollBar, this);
  qcFreeInnerScrollBar(FVScrollBar, this);
  DestroyHandle();
}

// A bar can be freed from elsewhere; dropping the pointer keeps later updates away from it.
void TqcCustomInnerMemo::Notification(TComponent* AComponent, TOperation Operation) {
  TMemo::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FHScrollBar) FHScrollBar = nullptr;
  if (AComponent == FVScrollBar) FVScrollBar = nullptr;
}

void TqcCustomInnerMemo::UpdateScrollBars() {
  // Creating or moving a bar can send messages that come back here through WndProc, and the flag
  // stops that loop. Without a window there is no scroll state to read.
  if (FUpdatingBars || !HandleAllocated() || !qcIsScrollBarInfoAvailable()) return;
  if (ComponentState() & csDestroying) return;
  // Bars are made when first wanted: most memos (cells, no scroll bars) never
  // show one.
  const bool AHorz = ScrollBars() == ssHorizontal || ScrollBars() == ssBoth;
  const bool AVert = ScrollBars() == ssVertical || ScrollBars() == ssBoth;
  // A bar that exists is still updated when it is no longer wanted, so that it can follow the
  // change.
  if (!FHScrollBar && !FVScrollBar && !AHorz && !AVert) return;
  TqcEditFlagScope AScope(FUpdatingBars, true);
  auto make = [this](TScrollBarKind AKind) {
    TqcScrollBar* ABar = qcCreateInnerScrollBar(
        this, AKind, FContainer->LookAndFeel(),
        [this](TqcScrollBar* AScrolled, TScrollCode ACode, int APos) { BarScrolled(AScrolled, ACode, APos); });
    // The bar is a child of the container, beside the memo and not inside it, where the memo would
    // scroll and paint over it.
    ABar->SetParent(FContainer);
    return ABar;
  };
  if (AHorz && !FHScrollBar) FHScrollBar = make(sbHorizontal);
  if (AVert && !FVScrollBar) FVScrollBar = make(sbVertical);
  qcUpdateInnerScrollBar(this, FContainer, FHScrollBar);
  qcUpdateInnerScrollBar(this, FContainer, FVScrollBar);
}

// A line step on the vertical bar scrolls one line; everything else goes to the
// memo's window as if its own bar had been used.
void TqcCustomInnerMemo::BarScrolled(TqcScrollBar* ABar, TScrollCode ACode, int APos) {
  if (!HandleAllocated()) return;
  // The position travels in the high word of WParam, which has 16 bits, so a larger one is sent as
  // 65535 instead of wrapping round.
  const bool vertical = ABar->Kind() == sbVertical;
  if (vertical && (ACode == scLineUp || ACode == scLineDown))
    SendMessage(Handle(), EM_LINESCROLL, 0, ACode == scLineUp ? -1 : 1);
  else
    Perform(vertical ? UINT(WM_VSCROLL) : UINT(WM_HSCROLL), MAKEWPARAM(int(ACode), std::clamp(APos, 0, 0xFFFF)), 0);
  // While the thumb is being dragged the bar is left alone, so that the update does not pull it
  // from under the mouse.
  if (ACode != scTrack) UpdateScrollBars();
}

// A handler may free the memo while it works on the message, so no member is touched until the
// watch has been asked. The corner between the bars is filled after the memo has painted its own
// non-client area.
void TqcCustomInnerMemo::WndProc(TMessage& Message) {
  TqcDestroyWatch AWatch(this);
  TMemo::WndProc(Message);
  if (AWatch.Gone()) return;
  if (Message.Msg == WM_NCPAINT) qcFillInnerScrollBarCorner(this, FHScrollBar, FVScrollBar);
  if (qcMemoDetail::ChangesScrollState(Message)) UpdateScrollBars();
}

// Brings each kind of line break into CR LF form. A CR LF pair is one break, a lone CR or LF is
// one, and LF followed by CR counts as two. A text whose breaks are all CR LF comes back
// unchanged, so repeated calls do no harm.
String TqcCustomInnerMemo::NormalizeLineBreaks(const String& AText) {
  if (AText.find_first_of("\r\n") == String::npos) return AText;
  String R;
  R.reserve(AText.size() + AText.size() / 8);
  for (size_t i = 0; i < AText.size(); ++i) {
    char C = AText[i];
    if (C == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') {
      R += "\r\n";
      ++i;
    } else if (C == '\n' && i + 1 < AText.size() && AText[i + 1] == '\r') {
      R += "\r\n\r\n";
      ++i;
    } else if (C == '\r' || C == '\n') {
      R += "\r\n";
    } else {
      R += C;
    }
  }
  return R;
}

// While bounds are locked a request is dropped, not kept for later. Negative sizes become 0.
void TqcCustomInnerMemo::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (FConstructing || BoundsLockCount > 0) return;
  TMemo::SetBounds(ALeft, ATop, std::max(AWidth, 0), std::max(AHeight, 0));
}

// The container draws the border, so the window must have none.
void TqcCustomInnerMemo::CreateParams(TCreateParams& Params) {
  TMemo::CreateParams(Params);
  Params.Style &= ~(WS_BORDER | WS_DLGFRAME);
  Params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

// In a cell the text has to start at the very edge, so both margins are 0. This runs again after a
// font change, which can alter the margins of an edit window.
void TqcCustomInnerMemo::SetInplaceMargins() {
  if (HandleAllocated() && FContainer->IsInplace())
    SendMessage(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
}

// Runs each time the window is made, for example after the scroll bars change, since margins and
// bars belong to the old window.
void TqcCustomInnerMemo::CreateWnd() {
  TMemo::CreateWnd();
  SetInplaceMargins();
  FHelper->HandleCreated();
  UpdateScrollBars();
}

void TqcCustomInnerMemo::CMFontChanged(TMessage& Message) {
  TMemo::CMFontChanged(Message);
  SetInplaceMargins();
}

// A notice that arrives while the count is above zero is dropped and not sent afterwards.
void TqcCustomInnerMemo::Change() {
  if (ChangeLockCount == 0) TMemo::Change();
}

// The container sees the key first and sets it to 0 when it has used it. FEnterInserts is decided
// here, where the Shift state is known, because KeyPress gets only the character. FKeyHandled
// tells Dispatch that the key is spent.
void TqcCustomInnerMemo::KeyDown(Word& Key, TShiftState Shift) {
  FKeyHandled = false;
  if (Key == VK_RETURN) FEnterInserts = FContainer->IsEnterWanted(Shift);
  TqcDestroyWatch AWatch(this);
  FContainer->InnerKeyDown(Key, Shift);
  if (AWatch.Gone()) return;
  if (Key != 0) TMemo::KeyDown(Key, Shift);
  else FKeyHandled = true;
}

// An unwanted Tab, and the line break of an Enter that is not to insert, are dropped before the
// container sees them as text. Whatever is left passes the container, which may set it to 0 or
// free the memo.
void TqcCustomInnerMemo::KeyPress(char32_t& Key) {
  if (Key == U'\t' && !WantTabs) Key = 0;
  // The line break of an Enter the memo does not want went to the container.
  if ((Key == U'\r' || Key == U'\n') && !FEnterInserts) Key = 0;
  if (Key == 0) return;
  TqcDestroyWatch AWatch(this);
  FContainer->InnerKeyPress(Key);
  if (AWatch.Gone()) return;
  // Ctrl+Enter types LF; either way the window breaks the line.
  if (Key == U'\r' && !WantReturns) Key = U'\n';
  if (Key != 0) TMemo::KeyPress(Key);
  else FKeyHandled = true;
}

// The release of a Tab the memo does not want is dropped, to match KeyPress.
void TqcCustomInnerMemo::KeyUp(Word& Key, TShiftState Shift) {
  if (Key == VK_TAB && !WantTabs) Key = 0;
  if (Key == 0) return;
  TqcDestroyWatch AWatch(this);
  FContainer->InnerKeyUp(Key, Shift);
  if (AWatch.Gone()) return;
  if (Key != 0) TMemo::KeyUp(Key, Shift);
}

// In a cell the host decides what is selected on entry, so AutoSelect is off for this one call and
// then restored.
void TqcCustomInnerMemo::DoEnter() {
  bool AAutoSelect = AutoSelect;
  if (FContainer->IsInplace()) AutoSelect = false;
  TMemo::DoEnter();
  AutoSelect = AAutoSelect;
}

void TqcCustomInnerMemo::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN: {
      // Text and selection are noted before the key is processed. If both are the same afterwards
      // and nobody claimed the key, the memo had no use for it.
      String AText = Text();
      int AStart = SelStart(), ALength = SelLength();
      Word AKey = Word(Message.WParam);
      TShiftState AShift = KeyDataToShiftState(Message.LParam);
      FKeyHandled = false;
      TqcDestroyWatch AWatch(this);
      TMemo::Dispatch(Message);
      if (AWatch.Gone()) return;
      // A key neither the editor nor the memo used (Up on the first line)
      // goes on to the host.
      if (!FKeyHandled && !(AKey == VK_RETURN && FEnterInserts) && Text() == AText && SelStart() == AStart &&
          SelLength() == ALength && FContainer->OnAfterKeyDown)
        FContainer->OnAfterKeyDown(FContainer, AKey, AShift);
      return;
    }
    case WM_GETDLGCODE: {
      TMemo::Dispatch(Message);
      Message.Result |= DLGC_WANTCHARS | DLGC_WANTARROWS;
      // Tab is claimed so that the editor can decide about it, but with Ctrl held it stays with
      // the dialog.
      if (!(GetKeyState(VK_CONTROL) & 0x8000)) Message.Result |= DLGC_WANTTAB;
      if (FContainer->IsInplace()) Message.Result |= DLGC_WANTALLKEYS;
      return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      TqcDestroyWatch AWatch(this);
      TMemo::Dispatch(Message);
      // Focus handlers may free the memo or start its destruction; the container is then not told.
      if (AWatch.Gone() || (ComponentState() & csDestroying)) return;
      if (Message.Msg == WM_SETFOCUS && AutoSelect && !FContainer->IsInplace()) SelectAll();
      FContainer->InnerFocusChanged();
      return;
    }
    default:
      // The helper gets the normal dispatch as a callback. When it returns false, the message
      // still has to take the normal way.
      if (!qcInnerEditEditorMessage(FContainer, ReadOnly(), Message, [&] { TMemo::Dispatch(Message); }))
        TMemo::Dispatch(Message);
  }
}

// ================================================================ the editor

const TClassInfo& TqcCustomMemo::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomMemo> p;
    return p.Build("TqcCustomMemo", &TqcCustomTextEdit::StaticClassInfo());
  }();
  return AInfo;
}

// The inner edit is deferred and made in the body: during the base constructor, virtual calls
// would not yet reach this class, and GetInnerControlClass would not give the memo. AutoSize goes
// off before the bounds are set, so that the height can stay at 89.
TqcCustomMemo::TqcCustomMemo(TComponent* AOwner, bool AIsInplace)
    : TqcCustomTextEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcMemoProperties>(), TDeferInnerEdit{}) {
  CreateTextInnerEdit();
  SetAutoSize(false);
  SetBounds(Left(), Top(), 185, 89);
}

TqcCustomMemo::~TqcCustomMemo() = default;

// Null when there is no inner edit or its helper is not the memo's, which callers must allow for.
TqcCustomInnerMemo* TqcCustomMemo::InnerMemo() const {
  auto* AHelper = dynamic_cast<TqcCustomInnerMemoHelper*>(InnerEdit());
  return AHelper ? static_cast<TqcCustomInnerMemo*>(AHelper->GetControl()) : nullptr;
}

// Needs an existing inner memo, because the pointer is not tested here.
TStrings& TqcCustomMemo::Lines() const { return InnerMemo()->Lines(); }

// The edit works with the helper's interface, so the factory returns the helper and not the
// window. The cast holds because the class is offered only by memo editors.
TqcInnerEditClass TqcCustomMemo::GetInnerControlClass() const {
  return [](TqcCustomEdit* AEdit) -> IqcCustomInnerEdit* {
    auto* AInner = new TqcCustomInnerMemo(static_cast<TqcCustomMemo*>(AEdit));
    return AInner->Helper();
  };
}

// In a cell plain Enter and Ctrl+Enter are opposites: with WantReturns the plain one breaks the
// line and the other goes to the host, and without it the reverse. Outside a cell Ctrl+Enter
// breaks the line in both settings, and plain Enter only with WantReturns.
bool TqcCustomMemo::IsEnterWanted(TShiftState Shift) const {
  bool ACtrl = (Shift & ssCtrl) != 0;
  bool AWantReturns = ActiveProperties()->WantReturns();
  if (IsInplace()) return AWantReturns ? !ACtrl : ACtrl;
  return AWantReturns || ACtrl;
}

void TqcCustomMemo::AdjustInnerEditPosition() {
  TqcCustomInnerMemo* AMemo = InnerMemo();
  TqcCustomEditViewInfo* AViewInfo = EditViewInfo();
  // Moving the memo can lead back to this method, and the flag ends that.
  if (!AMemo || !AViewInfo || FInAdjustInnerEditPosition) return;
  TqcEditFlagScope AGuard(FInAdjustInnerEditPosition, true);
  TRect R = AViewInfo->ClientRect;
  // Leaves one pixel on each side: a client area of 185 by 89 gives a memo of 183 by 87. In an
  // area too small for that the edges would cross, so the size is set to 0 instead.
  InflateRect(R, -1, -1);
  if (R.Right < R.Left) R.Right = R.Left;
  if (R.Bottom < R.Top) R.Bottom = R.Top;
  if (AMemo->BoundsRect() != R) AMemo->SetBounds(R.Left, R.Top, R.Width(), R.Height());
}

void TqcCustomMemo::PropertiesChanged(TObject* Sender) {
  if (IsEditorDestroying()) return;
  if (TqcCustomInnerMemo* AMemo = InnerMemo()) {
    TqcCustomMemoProperties* AProperties = ActiveProperties();
    // Compared first, because setting the scroll bars makes the window anew and would cost the
    // focus for nothing.
    if (AMemo->ScrollBars() != AProperties->ScrollBars()) {
      // The window is made again: a focused memo takes the focus back.
      bool AFocused = AMemo->HandleAllocated() && GetFocus() == AMemo->Handle();
      AMemo->SetScrollBars(AProperties->ScrollBars());
      if (AFocused && AMemo->CanFocus()) AMemo->SetFocus();
    }
    AMemo->WantReturns = AProperties->WantReturns();
    AMemo->WantTabs = AProperties->WantTabs();
    AMemo->SetWordWrap(AProperties->WordWrap());
  }
  TqcCustomTextEdit::PropertiesChanged(Sender);
}

void TqcCustomMemo::DoEditKeyDown(Word& Key, TShiftState Shift) {
  // Ctrl+A is used up even when there is no text. Ctrl with Alt is left out, since AltGr reports
  // itself as that pair.
  if (Key == 'A' && (Shift & ssCtrl) && !(Shift & ssAlt)) {
    if (Lines().Count() > 0) SelectAll();
    Key = 0;
    return;
  }
  // Keys the memo acts on itself: the line break it wants, a wanted Tab, and
  // the moves between lines that a single-line editor would give away.
  if (Key == VK_RETURN && IsEnterWanted(Shift)) return;
  if (Key == VK_TAB && ActiveProperties()->WantTabs() && !(Shift & ssCtrl)) return;
  // These keys skip the text editor's handling and go straight to the base editor.
  if (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN) {
    TqcCustomEdit::DoEditKeyDown(Key, Shift);
    return;
  }
  TqcCustomTextEdit::DoEditKeyDown(Key, Shift);
}

// Line breaks and Tab are text in a memo, so they count as changes even though they are control
// characters.
bool TqcCustomMemo::CanKeyPressModifyEdit(char32_t Key) {
  if (Key == U'\r' || Key == U'\n' || Key == U'\t') return true;
  return TqcCustomTextEdit::CanKeyPressModifyEdit(Key);
}

// Without a limit the inherited paste does it all. With one, the room is the limit less the
// characters that stay: for a limit of 10, 8 characters present and 3 of them selected, 10 - (8 -
// 3) = 5 may come in. With no room the paste does nothing, and the selection stays too.
void TqcCustomMemo::PasteText(const String& Text) {
  IqcInnerTextEdit* AInner = InnerTextEdit();
  int AMaxLength = ActiveProperties()->MaxLength();
  if (!AInner || AMaxLength <= 0) {
    TqcCustomTextEdit::PasteText(Text);
    return;
  }
  // What would pass MaxLength is dropped, counted in characters after the line
  // breaks took their CR LF form; the text around the selection stays whole.
  String AText = TqcCustomInnerMemo::NormalizeLineBreaks(Text);
  String ACurrent = AInner->GetText();
  int ACount = qcMemoDetail::CharCount(ACurrent);
  int AStart = std::clamp(AInner->GetSelStart(), 0, ACount);
  int ALength = std::clamp(AInner->GetSelLength(), 0, ACount - AStart);
  int ARoom = AMaxLength - (ACount - ALength);
  if (ARoom <= 0) return;
  if (qcMemoDetail::CharCount(AText) > ARoom) {
    // CR LF counts as two characters, so the cut can fall between them: "ab", CR LF, "cd" cut to 3
    // ends in a lone CR, which is taken off to leave "ab".
    AText = qcMemoDetail::CopyChars(AText, 0, ARoom);
    // Half a line break is none.
    if (!AText.empty() && AText.back() == '\r') AText.pop_back();
  }
  TqcCustomTextEdit::PasteText(AText);
}

// Loading fills Lines directly in the inner memo, so the text is made the edit value once loading
// is done. Empty lines leave the edit value as it was loaded.
void TqcCustomMemo::Loaded() {
  TqcCustomTextEdit::Loaded();
  if (InnerMemo() && Lines().Count() > 0) SetEditValue(Variant(Lines().Text()));
}

// ================================================================ published editor

const TClassInfo& TqcMemo::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcMemo> p;
    p.Bool("Enabled", &TqcMemo::Enabled, [](TqcMemo& E, bool V) { E.SetEnabled(V); }, 1);
    p.Obj("Lines", [](const TqcMemo& E) { return &E.Lines(); },
          [](TqcMemo& E, TObject* V) {
            // The strings are copied into the memo's own list; an object of another class is
            // ignored.
            if (auto* AStrings = dynamic_cast<TStrings*>(V)) E.Lines().Assign(AStrings);
          },
          &TStrings::StaticClassInfo());
    p.Bool("ParentColor", &TqcMemo::ParentColor, &TqcMemo::SetParentColor, 0);
    p.Bool("ParentFont", &TqcMemo::ParentFont, &TqcMemo::SetParentFont, 1);
    p.Obj("Properties", [](const TqcMemo& E) { return E.Properties(); },
          [](TqcMemo& E, TObject* V) { E.SetProperties(dynamic_cast<TqcMemoProperties*>(V)); },
          &TqcMemoProperties::StaticClassInfo());
    p.Bool("ShowHint", [](const TqcMemo& E) { return E.ShowHint; }, [](TqcMemo& E, bool V) { E.ShowHint = V; }, 0);
    p.Obj("Style", [](const TqcMemo& E) { return E.Style(); },
          [](TqcMemo& E, TObject* V) { E.SetStyle(dynamic_cast<TqcContainerStyle*>(V)); },
          &TqcContainerStyle::StaticClassInfo());
    p.Bool("TabStop", &TqcMemo::TabStop, &TqcMemo::SetTabStop, 1);
    p.Bool("Visible", &TqcMemo::Visible, [](TqcMemo& E, bool V) { E.SetVisible(V); }, 1);
    return p.Build("TqcMemo", &TqcCustomMemo::StaticClassInfo());
  }();
  return AInfo;
}

// The settings are copied, and Value stays the caller's. Null is ignored, and so is the call while
// a repository item supplies the properties.
void TqcMemo::SetProperties(TqcMemoProperties* Value) {
  if (!RepositoryItem() && Value) OwnProperties()->Assign(Value);
}

void qcInitializeMemo() {
  qcRegisterEditProperties<TqcMemoProperties>("TqcMemoProperties",
                           "Memo|Represents an edit control that allows editing memo data");
}

void qcFinalizeMemo() {
  // An exception from the unregistering is swallowed here, so that it cannot cut short the
  // caller's remaining clean-up.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcMemoProperties>());
  } catch (...) {
  }
}
