/*
 * Drives a row of record navigator buttons for a grid. TqcNavigatorViewInfo turns the visible
 * buttons into a layout, paints it and handles the mouse; a click goes to ClickButton, then to the
 * OnButtonClick handler, and from there to the record source through DoAction. Changes travel the
 * other way: a setter or a finished action calls Changed, which asks the owner to refresh. The
 * layout is a snapshot with raw pointers to the buttons, so Calculate must run before painting or
 * hit testing, and again after a button's state changes. The notifier at the top refreshes several
 * owners that share one source.
 */
#include "grid/qcNavigator.h"

#include <algorithm>

void TqcNavigatorControlNotifier::AddNavigator(IqcNavigatorOwner* ANavigator) {
  // Null and repeated owners are ignored, so one RemoveNavigator is enough to take an owner out.
  if (ANavigator && std::find(FNavigators.begin(), FNavigators.end(), ANavigator) == FNavigators.end())
    FNavigators.push_back(ANavigator);
}

void TqcNavigatorControlNotifier::RemoveNavigator(IqcNavigatorOwner* ANavigator) {
  FNavigators.erase(std::remove(FNavigators.begin(), FNavigators.end(), ANavigator), FNavigators.end());
}

void TqcNavigatorControlNotifier::RefreshNavigatorButtons() {
  // The loop walks a copy because a refresh may add or remove owners. Each pointer is looked up in
  // the live list before it is used, so an owner that left earlier in the pass is skipped; one
  // that joins during the pass waits for the next refresh.
  std::vector<IqcNavigatorOwner*> navigators = FNavigators;
  for (IqcNavigatorOwner* n : navigators)
    if (std::find(FNavigators.begin(), FNavigators.end(), n) != FNavigators.end()) n->RefreshNavigator();
}

#include "controls/qcGraphics.h"
#include "controls/qcLookAndFeelPainters.h"
#include "controls/qcThemeManager.h"
#include "controls/qcUxTheme.h"
#include "editors/qcEditPaintUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/UxTheme.h"
#include "platform/rtl/TypInfo.h"

namespace qcNavigatorDetail {

// Indexed by the NBDI_ values, so the order must match that enum: entry 9 is "Post edit" and
// NBDI_POST is 9.
const char* const DefaultHints[qcNavigatorButtonCount] = {
    "First record", "Prior page",    "Prior record",  "Next record",   "Next page",
    "Last record",  "Insert record", "Delete record", "Edit record",   "Post edit",
    "Cancel edit",  "Refresh data",  "Save Bookmark", "Goto Bookmark", "Filter data",
};
// Property names under which StaticClassInfo publishes the buttons, in the same NBDI_ order as the
// hints.
const char* const ButtonNames[qcNavigatorButtonCount] = {
    "First", "PriorPage", "Prior",  "Next",    "NextPage",     "Last",         "Insert", "Delete",
    "Edit",  "Post",      "Cancel", "Refresh", "SaveBookmark", "GotoBookmark", "Filter",
};

constexpr int GlyphWidth = 12, GlyphHeight = 11;
// Milliseconds: the wait before a held button starts to repeat, the gap between repeats, and the
// rest time before a hint shows.
constexpr UINT RepeatFirstInterval = 400, RepeatInterval = 100, HintPause = 500;
// The toolbar button's theme states.
enum : int { TS_NORMAL = 1, TS_HOT = 2, TS_PRESSED = 3, TS_DISABLED = 4 };

std::unique_ptr<TCustomImageList>& StandardGlyphs() {
  // Created on the first call and returned by reference, so that qcFinalizeNavigator can release
  // the list through the same variable.
  static std::unique_ptr<TCustomImageList> AGlyphs;
  return AGlyphs;
}

TqcLookAndFeelPainterClass PainterOf(IqcNavigatorOwner* AOwner) {
  // A missing owner and an owner without a look and feel both fall back to the standard painter.
  TqcLookAndFeel* ALookAndFeel = AOwner ? AOwner->GetNavigatorLookAndFeel() : nullptr;
  return ALookAndFeel ? ALookAndFeel->Painter() : qcPainter<TqcStandardLookAndFeelPainter>();
}

// The margins around a glyph: left/top and right/bottom.
void ContentMargins(TqcLookAndFeelPainterClass APainter, TRect& AMargins) {
  if (APainter->LookAndFeelStyle() == lfsNative) {
    TMargins m;
    auto AGetMargins = qcUxThemeFunctions().GetThemeMargins;
    if (HTHEME ATheme = OpenTheme(totToolBar); ATheme && AGetMargins)
      AGetMargins(ATheme, nullptr, TP_BUTTON, TS_NORMAL, TMT_CONTENTMARGINS, nullptr, &m);
    AMargins = TRect(m.cxLeftWidth, m.cyTopHeight, m.cxRightWidth, m.cyBottomHeight);
  } else if (APainter->LookAndFeelStyle() == lfsUltraFlat) {
    // The rectangle carries four separate margins, not coordinates: 1 on the left and top, 2 on
    // the right and bottom.
    AMargins = TRect(1, 1, 2, 2);
  } else {
    int b = APainter->ButtonBorderSize();
    AMargins = TRect(b, b, b, b);
  }
}

}  // namespace qcNavigatorDetail

using namespace qcNavigatorDetail;

// ================================================================ TqcNavigatorButton

const TClassInfo& TqcNavigatorButton::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcNavigatorButton;
    // The defaults given here repeat the member initialisers in the header (enabled, image -1,
    // visible); change both together.
    TPublisher<T> p;
    p.Bool("Enabled", &T::Enabled, &T::SetEnabled, 1);
    p.Str("Hint", &T::Hint, &T::SetHint);
    p.StoredWhen(&T::IsHintStored);
    p.Int("ImageIndex", &T::ImageIndex, &T::SetImageIndex, -1);
    p.Bool("Visible", &T::Visible, &T::SetVisible, 1);
    return p.Build("TqcNavigatorButton", &TPersistent::StaticClassInfo());
  }();
  return AInfo;
}

// Copies the four settings but not FButtons or FIndex, so the target keeps its collection and its
// place in the row. FHint is copied raw: an empty hint stays empty and the target goes on showing
// its own default.
void TqcNavigatorButton::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcNavigatorButton*>(Source);
  if (ASource == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  FEnabled = ASource->FEnabled;
  FHint = ASource->FHint;
  FImageIndex = ASource->FImageIndex;
  FVisible = ASource->FVisible;
  Changed();
}

String TqcNavigatorButton::Hint() const {
  if (!FHint.empty()) return FHint;
  return FButtons ? FButtons->GetButtonHint(FIndex) : String();
}

void TqcNavigatorButton::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Changed();
}

void TqcNavigatorButton::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  // A hidden button takes no room and is not drawn, so its image can change without a refresh.
  if (FVisible) Changed();
}

void TqcNavigatorButton::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed();
}

void TqcNavigatorButton::Changed() {
  // A button made without a collection has nobody to tell.
  if (FButtons) FButtons->Changed();
}

// ================================================================ TqcCustomNavigatorButtons

TqcCustomNavigatorButtons::TqcCustomNavigatorButtons(IqcNavigatorOwner* AOwner) : FOwner(AOwner) {
  // A virtual call from a constructor runs this class's version, so an override of CreateButtons
  // in a derived class is not reached from here.
  CreateButtons();
}

TqcCustomNavigatorButtons::~TqcCustomNavigatorButtons() { DestroyButtons(); }

void TqcCustomNavigatorButtons::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomNavigatorButtons*>(Source);
  if (ASource == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // Each button's Assign reports a change, so one call here refreshes the owner many times. The
  // owner and OnButtonClick of the source are not copied.
  for (int i = 0; i < std::min(ButtonCount(), ASource->ButtonCount()); ++i) Buttons(i)->Assign(ASource->Buttons(i));
  FConfirmDelete = ASource->FConfirmDelete;
  // Only the pointer is taken: both collections then use the same image list, and neither of them
  // deletes it.
  SetImages(ASource->FImages);
}

void TqcCustomNavigatorButtons::CreateButtons() {
  // Clearing first keeps a second call from appending another fifteen buttons. The old button
  // objects die here, so a layout that points to them has to be calculated again.
  FButtons.clear();
  for (int i = 0; i < qcNavigatorButtonCount; ++i) FButtons.push_back(std::make_unique<TqcNavigatorButton>(this, i));
}

void TqcCustomNavigatorButtons::DestroyButtons() { FButtons.clear(); }

bool TqcCustomNavigatorButtons::IsButtonEnabled(int AButtonIndex) {
  (void)AButtonIndex;
  // Without an owner the buttons count as active; the control buttons add the record source's
  // conditions to this.
  return FOwner == nullptr || FOwner->GetNavigatorActive();
}

String TqcCustomNavigatorButtons::GetButtonHint(int AButtonIndex) {
  // An index outside 0 to 14 gives an empty hint instead of reading past the table.
  return AButtonIndex >= 0 && AButtonIndex < qcNavigatorButtonCount ? DefaultHints[AButtonIndex] : "";
}

void TqcCustomNavigatorButtons::ClickButton(int AButtonIndex) {
  bool ADone = false;
  // The handler gets ADone by reference; leaving it false lets the built-in action follow.
  if (OnButtonClick) OnButtonClick(this, AButtonIndex, ADone);
  if (!ADone) DoButtonClick(AButtonIndex);
}

bool TqcCustomNavigatorButtons::IsButtonShownEnabled(int AButtonIndex) {
  return Buttons(AButtonIndex)->Enabled() && IsButtonEnabled(AButtonIndex);
}

void TqcCustomNavigatorButtons::Changed() {
  if (FOwner) FOwner->RefreshNavigator();
}

void TqcCustomNavigatorButtons::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  FImages = Value;
  Changed();
}

// ================================================================ TqcNavigatorControlButtons

const TClassInfo& TqcNavigatorControlButtons::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcNavigatorControlButtons;
    TPublisher<T> p;
    for (int i = 0; i < qcNavigatorButtonCount; ++i)
      p.Obj(ButtonNames[i], [i](const T& A) -> TqcNavigatorButton* { return A.Buttons(i); },
            [i](T& A, TObject* V) {
              // A published button is not replaced, since the collection owns it; the incoming
              // button's settings are copied into it.
              if (auto* B = dynamic_cast<TqcNavigatorButton*>(V)) A.Buttons(i)->Assign(B);
            },
            &TqcNavigatorButton::StaticClassInfo());
    p.Bool("ConfirmDelete", &T::ConfirmDelete, &T::SetConfirmDelete, 1);
    return p.Build("TqcNavigatorControlButtons", &TPersistent::StaticClassInfo());
  }();
  return AInfo;
}

IqcNavigator* TqcNavigatorControlButtons::Navigator() const {
  // A navigator that was set wins. Otherwise the owner itself is used if it also implements
  // IqcNavigator; with no owner, or one that does not, the result is null.
  return FNavigator ? FNavigator : dynamic_cast<IqcNavigator*>(Owner());
}

void TqcNavigatorControlButtons::DoButtonClick(int AButtonIndex) {
  if (IqcNavigator* ANavigator = Navigator()) {
    ANavigator->DoAction(AButtonIndex);
    // The action may have moved the record or started an edit, so the enabled states are worked
    // out again through the owner's refresh.
    Changed();
  }
}

// Without a record source no button is enabled. Otherwise the owner must be active and the source
// must allow the action: on the first record IsBof turns off First, PriorPage and Prior, while
// Next depends on IsEof alone.
bool TqcNavigatorControlButtons::IsButtonEnabled(int AButtonIndex) {
  IqcNavigator* n = Navigator();
  if (n == nullptr || !TqcCustomNavigatorButtons::IsButtonEnabled(AButtonIndex)) return false;
  switch (AButtonIndex) {
    case NBDI_FIRST: case NBDI_PRIORPAGE: case NBDI_PRIOR: return !n->IsBof();
    case NBDI_NEXT: case NBDI_NEXTPAGE: case NBDI_LAST: return !n->IsEof();
    case NBDI_INSERT: return n->CanInsert();
    case NBDI_DELETE: return n->CanDelete();
    // Edit and the pair Post and Cancel exclude each other: IsEditing decides which side is
    // available, and both sides need CanEdit.
    case NBDI_EDIT: return n->CanEdit() && !n->IsEditing();
    case NBDI_POST: case NBDI_CANCEL: return n->CanEdit() && n->IsEditing();
    case NBDI_GOTOBOOKMARK: return n->IsBookmarkAvailable();
    default: return true;  // refresh, save bookmark, filter
  }
}

void TqcNavigatorControlButtons::ReleaseBookmark() {
  if (IqcNavigator* n = Navigator())
    if (n->IsBookmarkAvailable()) n->ClearBookmark();
}

// ================================================================ glyphs

TCustomImageList* qcNavigatorStandardGlyphs() {
  auto& AGlyphs = StandardGlyphs();
  // Built once and then shared. After qcFinalizeNavigator the next call builds a new list, so a
  // pointer from an earlier call must not be kept past that point.
  if (!AGlyphs) {
    AGlyphs = std::make_unique<TImageList>(GlyphWidth, GlyphHeight);
    TBitmap ABitmap;
    ABitmap.LoadFromResourceName(nullptr, "QCNAVIGATORBUTTONS");
    // Pixels of this colour in the bitmap become the transparent part of the glyphs.
    AGlyphs->AddMasked(&ABitmap, RGB(128, 128, 0));
  }
  return AGlyphs.get();
}

void qcFinalizeNavigator() { StandardGlyphs().reset(); }

// ================================================================ TqcNavigatorViewInfo

TqcNavigatorViewInfo::TqcNavigatorViewInfo(IqcNavigatorOwner* AOwner) : FOwner(AOwner) {
  FRepeatTimer = std::make_unique<TTimer>(nullptr);
  FRepeatTimer->SetEnabled(false);
  // The handlers capture this; the timers are members, so they are destroyed together with the
  // object they call.
  FRepeatTimer->SetOnTimer([this](TObject* Sender) { RepeatTimerHandler(Sender); });
  FHintTimer = std::make_unique<TTimer>(nullptr);
  FHintTimer->SetEnabled(false);
  FHintTimer->SetInterval(HintPause);
  FHintTimer->SetOnTimer([this](TObject* Sender) { HintTimerHandler(Sender); });
}

// Defined here and not in the header, because the unique_ptr members can delete TTimer and
// THintWindow only where those types are complete.
TqcNavigatorViewInfo::~TqcNavigatorViewInfo() = default;

TSize TqcNavigatorViewInfo::ButtonSize(TCustomImageList* AImages) {
  TRect m;
  ContentMargins(PainterOf(FOwner), m);
  int w = GlyphWidth, h = GlyphHeight;
  if (AImages) {
    // Custom images can enlarge a button but not shrink it below the standard glyph, so the row
    // keeps its least size with tiny images.
    w = std::max(w, AImages->Width());
    h = std::max(h, AImages->Height());
  }
  // With the ultra flat margins and a 12 x 11 glyph this gives 12 + 1 + 2 + 1 = 16 wide and 11 + 1
  // + 2 + 1 = 15 high.
  return TSize{w + m.Left + m.Right + 1, h + m.Top + m.Bottom + 1};
}

TSize TqcNavigatorViewInfo::GetMinSize() {
  TqcCustomNavigatorButtons* AButtons = NavigatorButtons();
  TSize r{0, 0};
  if (AButtons == nullptr) return r;
  for (int i = 0; i < AButtons->ButtonCount(); ++i) {
    if (!AButtons->Buttons(i)->Visible()) continue;
    // Uses the same size rule as Calculate, so bounds of exactly this width leave no surplus to
    // share out. Widths add up, while the height is that of the tallest button.
    TSize s = ButtonSize(AButtons->Buttons(i)->ImageIndex() >= 0 ? AButtons->Images() : nullptr);
    r.cx += s.cx;
    r.cy = std::max(r.cy, s.cy);
  }
  return r;
}

void TqcNavigatorViewInfo::Calculate(const TRect& ABounds) {
  FBounds = ABounds;
  // Old entries go before the null check, so a navigator that lost its buttons has nothing left to
  // paint or hit.
  FButtons.clear();
  TqcCustomNavigatorButtons* AButtons = NavigatorButtons();
  if (AButtons == nullptr) return;
  std::vector<TSize> ASizes;
  int ATotal = 0, AHeight = ABounds.Height();
  for (int i = 0; i < AButtons->ButtonCount(); ++i) {
    TqcNavigatorButton* B = AButtons->Buttons(i);
    if (!B->Visible()) continue;
    TSize s = ButtonSize(B->ImageIndex() >= 0 ? AButtons->Images() : nullptr);
    // Hidden buttons get no entry, so a layout index is not a button index: with First hidden,
    // entry 0 is PriorPage, whose Index is 1. The enabled state and the hint are copied now and
    // stay as they are until the next Calculate.
    FButtons.push_back(TqcNavigatorButtonViewInfo{B, TRect(), AButtons->IsButtonShownEnabled(i), B->Hint()});
    ASizes.push_back(s);
    ATotal += s.cx;
    AHeight = std::max(AHeight, int(s.cy));
  }
  if (FButtons.empty()) return;
  // Spare width is shared equally and the remainder stays empty at the right: for 100 pixels and
  // three buttons of 20, (100 - 60) / 3 = 13, so each is 33 wide and 1 pixel is left. When the
  // bounds are too narrow the surplus is 0 and the buttons run past the right edge.
  int ASurplus = std::max(0, ABounds.Width() - ATotal) / int(FButtons.size());
  int x = ABounds.Left;
  for (size_t i = 0; i < FButtons.size(); ++i) {
    int w = ASizes[i].cx + ASurplus;
    FButtons[i].Bounds = TRect(x, ABounds.Top, x + w, ABounds.Top + AHeight);
    x += w;
  }
  // With fewer visible buttons an old index could point past the end of the list.
  if (FHotIndex >= ButtonCount()) FHotIndex = -1;
  if (FPressedIndex >= ButtonCount()) FPressedIndex = -1;
}

int TqcNavigatorViewInfo::ButtonAt(int X, int Y) const {
  for (int i = 0; i < ButtonCount(); ++i)
    if (PtInRect(FButtons[size_t(i)].Bounds, TPoint{X, Y})) return i;
  return -1;
}

TqcNavigatorButtonState TqcNavigatorViewInfo::ButtonState(int AIndex) const {
  if (!FButtons.at(size_t(AIndex)).Enabled) return nbsDisabled;
  // A pressed button looks pressed only while the pointer is on it: dragged off it turns normal,
  // and back on it turns pressed again. While one button is held, no other button turns hot.
  if (AIndex == FPressedIndex && AIndex == FHotIndex) return nbsPressed;
  if (AIndex == FHotIndex && FPressedIndex < 0) return nbsHot;
  return nbsNormal;
}

void TqcNavigatorViewInfo::Paint(TqcCanvas& ACanvas, const TRect& AUpdateRect) {
  TqcCustomNavigatorButtons* AButtons = NavigatorButtons();
  if (AButtons == nullptr) return;
  TqcLookAndFeelPainterClass APainter = PainterOf(FOwner);
  for (int i = 0; i < ButtonCount(); ++i) {
    const TqcNavigatorButtonViewInfo& V = FButtons[size_t(i)];
    TRect AClip;
    if (!IntersectRect(AClip, V.Bounds, AUpdateRect)) continue;
    TqcNavigatorButtonState AState = ButtonState(i);
    // Both tables are indexed by TqcNavigatorButtonState, so their order must follow disabled,
    // normal, hot, pressed.
    static const TqcButtonState ButtonStates[] = {qcbsDisabled, qcbsNormal, qcbsHot, qcbsPressed};
    static const int ThemeStates[] = {TS_DISABLED, TS_NORMAL, TS_HOT, TS_PRESSED};
    // A null theme, from another style or a failed open, leads to the painter's own button below.
    HTHEME ATheme = APainter->LookAndFeelStyle() == lfsNative ? OpenTheme(totToolBar) : nullptr;
    ACanvas.FillRect(V.Bounds, clBtnFace);
    if (ATheme)
      qcUxTheme::DrawThemeBackground(ATheme, ACanvas.GetHandle(), TP_BUTTON, ThemeStates[AState], &V.Bounds, nullptr);
    else
      APainter->DrawButton(ACanvas, V.Bounds, String(), ButtonStates[AState]);
    TCustomImageList* AImages = AButtons->Images();
    int AImageIndex = V.Button->ImageIndex();
    // The fallback is chosen per button: one without an image index uses the standard glyph at its
    // button index, even when custom images are set.
    if (AImages == nullptr || AImageIndex < 0) {
      AImages = qcNavigatorStandardGlyphs();
      AImageIndex = V.Button->Index();
    }
    // Centres the glyph: in a button 16 wide a 12 wide glyph starts (16 - 12) / 2 = 2 pixels in.
    TPoint P{V.Bounds.Left + (V.Bounds.Width() - AImages->Width()) / 2,
             V.Bounds.Top + (V.Bounds.Height() - AImages->Height()) / 2};
    if (AState == nbsPressed) P = TPoint{P.X + 1, P.Y + 1};
    TColor ABackground = ATheme ? clNone : APainter->ButtonColor(ButtonStates[AState]);
    qcEditDrawImage(ACanvas, AImages, AImageIndex, P, ABackground, AState != nbsDisabled);
  }
}

void TqcNavigatorViewInfo::InvalidateButton(int AIndex) {
  // Accepts -1, so callers can pass an old or new hot index without checking it first.
  if (AIndex < 0 || AIndex >= ButtonCount()) return;
  TWinControl* AControl = FOwner ? FOwner->GetNavigatorControl() : nullptr;
  if (AControl && AControl->HandleAllocated()) {
    TRect R = FButtons[size_t(AIndex)].Bounds;
    // Only this button's rectangle is redrawn, without erasing the background first, because Paint
    // fills it anyway.
    InvalidateRect(AControl->Handle(), &R, false);
  } else if (FOwner) {
    FOwner->RefreshNavigator();
  }
}

void TqcNavigatorViewInfo::SetHotIndex(int AIndex) {
  if (FHotIndex == AIndex) return;
  int AOld = FHotIndex;
  FHotIndex = AIndex;
  InvalidateButton(AOld);
  InvalidateButton(AIndex);
}

void TqcNavigatorViewInfo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  (void)Shift;
  FHintTimer->SetEnabled(false);
  // Any mouse button hides the hint; only the left one goes on to press.
  HideHint();
  if (Button != mbLeft) return;
  int AIndex = ButtonAt(X, Y);
  if (AIndex < 0 || !FButtons[size_t(AIndex)].Enabled) return;
  FPressedIndex = AIndex;
  SetHotIndex(AIndex);
  // SetHotIndex returns early if the button was hot already, which is the usual case, so the
  // pressed look needs its own redraw.
  InvalidateButton(AIndex);
  // Sets the long first wait again, since the last press may have left the timer at the short
  // interval.
  FRepeatTimer->SetInterval(RepeatFirstInterval);
  FRepeatTimer->SetEnabled(true);
}

void TqcNavigatorViewInfo::MouseMove(TShiftState Shift, int X, int Y) {
  (void)Shift;
  FMousePos = TPoint{X, Y};
  int AIndex = ButtonAt(X, Y);
  SetHotIndex(AIndex);
  if (AIndex >= 0 && FPressedIndex < 0 && FOwner && FOwner->GetNavigatorShowHint()) {
    // A running timer is left alone, so small movements do not keep putting the hint off.
    if (!FHintTimer->Enabled()) FHintTimer->SetEnabled(true);
  } else {
    FHintTimer->SetEnabled(false);
    // Moving from one button to another leaves the old hint up until the timer places the new one;
    // leaving the buttons hides it at once. MouseLeave relies on this by passing -1, -1.
    if (AIndex < 0) HideHint();
  }
}

void TqcNavigatorViewInfo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  (void)Shift;
  if (Button != mbLeft || FPressedIndex < 0) return;
  FRepeatTimer->SetEnabled(false);
  int APressed = FPressedIndex;
  // Cleared before the click runs, so that whatever the action redraws or asks sees no pressed
  // button.
  FPressedIndex = -1;
  InvalidateButton(APressed);
  // Hit testing the current layout also proves that the index still exists, should the layout have
  // changed during the press.
  bool AOver = ButtonAt(X, Y) == APressed;
  if (AOver && FButtons[size_t(APressed)].Enabled)
    if (TqcCustomNavigatorButtons* AButtons = NavigatorButtons())
      AButtons->ClickButton(FButtons[size_t(APressed)].Button->Index());
}

void TqcNavigatorViewInfo::RepeatTimerHandler(TObject* Sender) {
  (void)Sender;
  // The first tick switches to the short interval. A Next button held for about 650 ms acts near
  // 400, 500 and 600 ms, and once more on release.
  FRepeatTimer->SetInterval(RepeatInterval);
  // The timer keeps running while the pointer is off the button, so repeating pauses there and
  // resumes on return. It also stops acting once the layout shows the button as disabled, for
  // example at the last record.
  if (FPressedIndex < 0 || FPressedIndex != FHotIndex || !FButtons[size_t(FPressedIndex)].Enabled) return;
  int AButton = FButtons[size_t(FPressedIndex)].Button->Index();
  if (AButton != NBDI_PRIOR && AButton != NBDI_NEXT) return;
  if (TqcCustomNavigatorButtons* AButtons = NavigatorButtons()) AButtons->ClickButton(AButton);
}

int qcNavigatorHintOffset(HCURSOR ACursor) {
  TSize ASize;
  TPoint AHotSpot;
  if (!GetCursorImageInfo(ACursor, ASize, AHotSpot)) return GetSystemMetrics(SM_CYCURSOR);
  // For an image 32 high with the hot spot at 10 the hint goes 22 pixels lower.
  return ASize.cy - AHotSpot.Y;
}

void TqcNavigatorViewInfo::HintTimerHandler(TObject* Sender) {
  (void)Sender;
  // Fires once per rest; the next mouse move starts the timer again.
  FHintTimer->SetEnabled(false);
  // Looks up the button from the last mouse position, so the hint belongs to the button under the
  // pointer now, not to the one where the wait began.
  int AIndex = ButtonAt(FMousePos.X, FMousePos.Y);
  TWinControl* AControl = FOwner ? FOwner->GetNavigatorControl() : nullptr;
  if (AIndex < 0 || AControl == nullptr || !AControl->HandleAllocated()) return;
  const String& AHint = FButtons[size_t(AIndex)].Hint;
  if (AHint.empty()) return;
  // The window is made for the first hint and reused; HideHint releases its handle but keeps the
  // object.
  if (!FHintWindow) FHintWindow = std::make_unique<THintWindow>(nullptr);
  TPoint P;
  GetCursorPos(P);
  // Below the cursor's picture: the part of its image under the hot spot.
  P.Y += qcNavigatorHintOffset(GetCursor());
  TRect R = FHintWindow->CalcHintRect(Screen()->Width(), AHint);
  OffsetRect(R, P.X, P.Y);
  FHintWindow->ActivateHint(R, AHint);
}

void TqcNavigatorViewInfo::HideHint() {
  if (FHintWindow) FHintWindow->ReleaseHandle();
}
