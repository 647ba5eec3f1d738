// TqcContainerStyle, TqcStyleController, TqcFreeNotificator, the container view
// info and the unit's small drawing and window functions.
#include <algorithm>
#include <cctype>

#include "controls/qcContainer.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/TypInfo.h"

namespace qcContainerStyleImpl {

// The static is built on the first call and lives on, so the returned pointer stays valid for
// whoever keeps it.
const TTypeInfo* ContainerBorderStyleTypeInfo() {
  static const TTypeInfo info =
      MakeEnumTypeInfo("TqcContainerBorderStyle", {"cbsNone", "cbsSingle", "cbsThick", "cbsFlat", "cbs3D", "cbsUltraFlat"});
  return &info;
}
// The set's type info is built from the address of the enum's, so border has to be initialized
// first and be static as well.
const TTypeInfo* ContainerBordersTypeInfo() {
  static const TTypeInfo border = MakeEnumTypeInfo("TqcBorder", {"bLeft", "bTop", "bRight", "bBottom"});
  static const TTypeInfo info = MakeSetTypeInfo("TqcBorders", &border);
  return &info;
}
const TTypeInfo* ContainerStyleValuesTypeInfo() {
  static const TTypeInfo value = MakeEnumTypeInfo(
      "TqcContainerStyleValue",
      {"BorderColor", "BorderStyle", "Color", "Edges", "Font", "HotTrack", "Shadow", "TransparentBorder"});
  static const TTypeInfo info = MakeSetTypeInfo("TqcContainerStyleValues", &value);
  return &info;
}

// GetStyleValueName indexes this array directly with a TqcContainerStyleValue, so the entries must
// stay in the order of that enum and cover it up to csvTransparentBorder.
const char* const kStyleValueNames[] = {"BorderColor", "BorderStyle", "Color",   "Edges",
                                        "Font",        "HotTrack",    "Shadow",  "TransparentBorder"};

// A chain of controllers longer than this is taken as broken (never met in a
// chain the cycle check lets through).
constexpr int kMaxControllerDepth = 1000;

}  // namespace qcContainerStyleImpl

// ---------------------------------------------------------------- TqcContainerStyle

const TClassInfo& TqcContainerStyle::StaticClassInfo() {
  // The lambda runs once, on the first call. Each StoredWhen or NotStored qualifies the property
  // published just before it, so such a pair must stay together when properties are added or
  // moved.
  static const TClassInfo info = [] {
    using namespace qcContainerStyleImpl;
    using C = TqcContainerStyle;
    TPublisher<C> p;
    p.Ordinal("AssignedValues", ContainerStyleValuesTypeInfo(), &C::AssignedValues, &C::SetAssignedValues);
    p.NotStored();
    p.Int("BorderColor", &C::BorderColor, &C::SetBorderColor);
    p.StoredWhen([](const C& c) { return c.IsValueStored(csvBorderColor); });
    p.Enum("BorderStyle", ContainerBorderStyleTypeInfo(), &C::BorderStyle, &C::SetBorderStyle);
    p.StoredWhen([](const C& c) { return c.IsValueStored(csvBorderStyle); });
    p.Int("Color", &C::Color, &C::SetColor);
    p.StoredWhen([](const C& c) { return c.IsValueStored(csvColor); });
    p.Ordinal("Edges", ContainerBordersTypeInfo(), &C::Edges, &C::SetEdges);
    p.StoredWhen([](const C& c) { return c.IsValueStored(csvEdges); });
    p.Obj("Font", &C::Font, &C::SetFont, &TPersistent::StaticClassInfo());
    p.StoredWhen([](const C& c) { return c.IsValueStored(csvFont); });
    p.Bool("HotTrack", &C::HotTrack, &C::SetHotTrack);
    p.StoredWhen([](const C& c) { return c.IsValueStored(csvHotTrack); });
    p.Obj("LookAndFeel", &C::LookAndFeel, &C::SetLookAndFeel, &TqcLookAndFeel::StaticClassInfo());
    p.Bool("Shadow", &C::Shadow, &C::SetShadow);
    p.StoredWhen([](const C& c) { return c.IsValueStored(csvShadow); });
    p.Obj("StyleController", &C::StyleController, &C::SetStyleController, &TComponent::StaticClassInfo());
    p.Bool("TransparentBorder", &C::TransparentBorder, &C::SetTransparentBorder);
    p.StoredWhen([](const C& c) { return c.IsValueStored(csvTransparentBorder); });
    return p.Build("TqcContainerStyle", &TPersistent::StaticClassInfo());
  }();
  return info;
}

// In normal mode the style owns a font and watches it for changes. In direct access mode it owns
// none, and FFont is whatever pointer SetFont or Assign puts there. The controller is attached
// last because attaching already uses the font and the look and feel.
TqcContainerStyle::TqcContainerStyle(TPersistent* AOwner, bool ADirectAccessMode)
    : FDirectAccessMode(ADirectAccessMode), FOwner(AOwner) {
  if (!FDirectAccessMode) {
    FOwnFont = std::make_unique<TFont>();
    FFont = FOwnFont.get();
    FFont->OnChange = [this](TObject*) { FontChanged(); };
  }
  FLookAndFeel = std::make_unique<TqcLookAndFeel>(this);
  FLookAndFeel->OnChanged = [this](TqcLookAndFeel*, TqcLookAndFeelValues) { Changed(); };
  // Marking colour and font as own values makes InternalGetColor return FColor in direct mode, not
  // a default.
  if (FDirectAccessMode) FAssignedValues = qcStyleValueBit(csvColor) | qcStyleValueBit(csvFont);
  SetStyleController(DefaultStyleController());
}

// FDestroying is set first so that changes raised while detaching no longer reach OnChanged.
// RemoveListener must run while FLookAndFeel still exists, because it may reset that object's
// master. The remaining handlers capture this and are cleared before the members go away.
TqcContainerStyle::~TqcContainerStyle() {
  FDestroying = true;
  if (FStyleController) FStyleController->RemoveListener(this);
  FStyleController = nullptr;
  FLookAndFeel->OnChanged = nullptr;
  if (FOwnFont) FOwnFont->OnChange = nullptr;
}

TqcContainer* TqcContainerStyle::Container() const { return dynamic_cast<TqcContainer*>(FOwner); }

// Inside BeginUpdate/EndUpdate a change is only remembered, and EndUpdate replays it once. Direct
// access styles and styles being destroyed don't notify at all.
void TqcContainerStyle::Changed() {
  if (FUpdateCount > 0) {
    FChangedWhileLocked = true;
    return;
  }
  FChangedWhileLocked = false;
  if (FDirectAccessMode || FDestroying) return;
  if (OnChanged) OnChanged(dynamic_cast<TObject*>(FOwner), this);
}

// An unmatched call is ignored. With nested locks only the outermost call notifies: two
// BeginUpdate calls, five setters and two EndUpdate calls give one Changed that gets through.
void TqcContainerStyle::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0 && FChangedWhileLocked) Changed();
}

// Called by the controller's NotifyListener. The font is a local copy and must be refreshed before
// Changed, or handlers would read the old one; the other values are looked up in the chain when
// asked for.
void TqcContainerStyle::ControllerChangedNotification() {
  SyncFont();
  Changed();
}

// Passing nullptr makes SetStyleController fall back to the default controller, so the style
// doesn't keep a pointer to the dying one. Notifications about other components are ignored.
void TqcContainerStyle::ControllerFreeNotification(TComponent* AComponent) {
  if (AComponent && AComponent == FStyleController) SetStyleController(nullptr);
}

void TqcContainerStyle::ControllerChanged() {
  SyncFont();
  Changed();
}

TqcContainerBorderStyle TqcContainerStyle::DefaultBorderStyle() const {
  switch (FLookAndFeel->Kind()) {
    case lfFlat: return cbsFlat;
    case lfStandard: return cbs3D;
    default: return cbsUltraFlat;
  }
}

// The parent's colour is used only if the owner is a container with ParentColor set and a parent
// present; otherwise the result is clWindow.
TColor TqcContainerStyle::DefaultColor() const {
  TqcContainer* c = Container();
  if (c && c->ParentColor() && c->Parent()) return c->Parent()->Color();
  return clWindow;
}

// Runs on changes of the style's own font. A change made by the user turns the font into an own
// value, while one made under FFontSyncing is a copy from elsewhere and must not set the bit.
void TqcContainerStyle::FontChanged() {
  if (!FFontSyncing) FAssignedValues |= qcStyleValueBit(csvFont);
  Changed();
}

// Walks from the followed controller's style upwards and returns the nearest one that holds V
// itself; this style is not tested. If the first controller has no own colour but the controller
// it follows does, the second one's style is returned. A null result tells the getters to use
// their default. The depth limit ends the walk even if the chain were circular.
const TqcContainerStyle* TqcContainerStyle::InheritedStyle(TqcContainerStyleValue V) const {
  const TqcContainerStyle* s = FStyleController ? FStyleController->Style() : nullptr;
  for (int depth = 0; s && depth < qcContainerStyleImpl::kMaxControllerDepth; ++depth) {
    if (s->IsOwnValue(V)) return s;
    s = s->FStyleController ? s->FStyleController->Style() : nullptr;
  }
  return nullptr;
}

bool TqcContainerStyle::IsAssignedInChain(TqcContainerStyleValue V) const {
  return IsOwnValue(V) || InheritedStyle(V) != nullptr;
}

bool TqcContainerStyle::IsValueAssigned(TqcContainerStyleValue AValue) const {
  if (AValue >= csvTransparentBorder) return false;
  return IsAssignedInChain(AValue);
}

// Inherited and default values are not written out, so they keep following the controller after
// loading. A container can also exclude own values through its GetStyleValuesNotStored mask;
// without a container each own value is stored.
bool TqcContainerStyle::IsValueStored(TqcContainerStyleValue V) const {
  if (!IsOwnValue(V)) return false;
  TqcContainer* c = Container();
  return !c || !(c->GetStyleValuesNotStored() & qcStyleValueBit(V));
}

// The getters share one order: own value, then the nearest style in the chain that has it, then
// the default. The field of the found style can be read directly because InheritedStyle returns
// only styles that own the value.
TColor TqcContainerStyle::BorderColor() const {
  if (FDirectAccessMode) return clDefault;
  if (IsOwnValue(csvBorderColor)) return FBorderColor;
  if (const TqcContainerStyle* s = InheritedStyle(csvBorderColor)) return s->FBorderColor;
  return DefaultBorderColor();
}

// Direct access mode skips the controller chain here, but an own value still wins over the default
// derived from the look and feel.
TqcContainerBorderStyle TqcContainerStyle::BorderStyle() const {
  if (IsOwnValue(csvBorderStyle)) return FBorderStyle;
  if (!FDirectAccessMode)
    if (const TqcContainerStyle* s = InheritedStyle(csvBorderStyle)) return s->FBorderStyle;
  return DefaultBorderStyle();
}

TColor TqcContainerStyle::InternalGetColor() const {
  if (IsOwnValue(csvColor)) return FColor;
  if (!FDirectAccessMode)
    if (const TqcContainerStyle* s = InheritedStyle(csvColor)) return s->FColor;
  return DefaultColor();
}

// ParentColor outranks even an own colour: with FColor set to red and a grey parent, this returns
// grey while InternalGetColor returns red.
TColor TqcContainerStyle::GetColor() const {
  if (FDirectAccessMode) return FColor;
  TqcContainer* c = Container();
  if (c && c->ParentColor() && c->Parent()) return DefaultColor();
  return InternalGetColor();
}

TqcBorders TqcContainerStyle::Edges() const {
  if (FDirectAccessMode) return 0;
  if (IsOwnValue(csvEdges)) return FEdges;
  if (const TqcContainerStyle* s = InheritedStyle(csvEdges)) return s->FEdges;
  return DefaultEdges();
}

// No chain lookup is needed, since SyncFont keeps this copy in step with the inherited font. In
// normal mode the pointer is live: editing the font through it fires FontChanged and makes the
// font an own value.
TFont* TqcContainerStyle::Font() const { return FFont; }

bool TqcContainerStyle::HotTrack() const {
  if (IsOwnValue(csvHotTrack)) return FHotTrack;
  if (!FDirectAccessMode)
    if (const TqcContainerStyle* s = InheritedStyle(csvHotTrack)) return s->FHotTrack;
  return DefaultHotTrack();
}

bool TqcContainerStyle::Shadow() const {
  if (FDirectAccessMode) return false;
  if (IsOwnValue(csvShadow)) return FShadow;
  if (const TqcContainerStyle* s = InheritedStyle(csvShadow)) return s->FShadow;
  return DefaultShadow();
}

bool TqcContainerStyle::TransparentBorder() const {
  if (FDirectAccessMode) return true;
  if (IsOwnValue(csvTransparentBorder)) return FTransparentBorder;
  if (const TqcContainerStyle* s = InheritedStyle(csvTransparentBorder)) return s->FTransparentBorder;
  return DefaultTransparentBorder();
}

// Direct access mode reports each value as assigned by setting the lowest n bits; a count of 8
// gives (1 << 8) - 1 = 255. A count of 32 or more takes the separate branch so that the shift
// stays below 32.
TqcContainerStyleValues TqcContainerStyle::AssignedValues() const {
  if (FDirectAccessMode) {
    int n = std::min(GetStyleValueCount(), 32);
    return n >= 32 ? ~TqcContainerStyleValues(0) : (TqcContainerStyleValues(1) << n) - 1;
  }
  return FAssignedValues;
}

// Setters must write their field before calling this, because Changed may run handlers at once and
// these read the new value.
void TqcContainerStyle::SetValueBit(TqcContainerStyleValue V) {
  FAssignedValues |= qcStyleValueBit(V);
  Changed();
}

// Returns early only if the value is already an own one. Setting a colour equal to the inherited
// one therefore still sets the bit, and later controller changes no longer alter it. The setters
// below follow the same rule.
void TqcContainerStyle::SetBorderColor(TColor Value) {
  if (IsOwnValue(csvBorderColor) && FBorderColor == Value) return;
  FBorderColor = Value;
  SetValueBit(csvBorderColor);
}

void TqcContainerStyle::SetBorderStyle(TqcContainerBorderStyle Value) {
  if (IsOwnValue(csvBorderStyle) && FBorderStyle == Value) return;
  FBorderStyle = Value;
  SetValueBit(csvBorderStyle);
}

void TqcContainerStyle::SetColor(TColor Value) {
  if (IsOwnValue(csvColor) && FColor == Value) return;
  FColor = Value;
  SetValueBit(csvColor);
}

void TqcContainerStyle::SetEdges(TqcBorders Value) {
  if (IsOwnValue(csvEdges) && FEdges == Value) return;
  FEdges = Value;
  SetValueBit(csvEdges);
}

void TqcContainerStyle::SetHotTrack(bool Value) {
  if (IsOwnValue(csvHotTrack) && FHotTrack == Value) return;
  FHotTrack = Value;
  SetValueBit(csvHotTrack);
}

void TqcContainerStyle::SetShadow(bool Value) {
  if (IsOwnValue(csvShadow) && FShadow == Value) return;
  FShadow = Value;
  SetValueBit(csvShadow);
}

void TqcContainerStyle::SetTransparentBorder(bool Value) {
  if (IsOwnValue(csvTransparentBorder) && FTransparentBorder == Value) return;
  FTransparentBorder = Value;
  SetValueBit(csvTransparentBorder);
}

// In direct access mode the pointer itself is kept, without a copy or a notification, so the font
// must outlive its use here. In normal mode the contents are copied and null is ignored.
void TqcContainerStyle::SetFont(TFont* Value) {
  if (FDirectAccessMode) {
    FFont = Value;
    return;
  }
  if (Value) FFont->Assign(Value);  // the font's change event marks it assigned
}

// Clearing a bit leaves the field untouched but sends its getter back to the chain or the default;
// setting it again brings the old field value back. The font has to be copied again here because
// its getter doesn't consult the chain.
void TqcContainerStyle::SetAssignedValues(TqcContainerStyleValues Value) {
  if (FAssignedValues == Value) return;
  FAssignedValues = Value;
  SyncFont();
  Changed();
}

void TqcContainerStyle::SetLookAndFeel(TqcLookAndFeel* Value) {
  if (Value) FLookAndFeel->Assign(Value);
}

// Copies the nearest inherited font unless this style has its own. If no style in the chain owns a
// font, the current contents stay as they are.
void TqcContainerStyle::SyncFont() {
  if (FDirectAccessMode || IsOwnValue(csvFont)) return;
  const TqcContainerStyle* s = InheritedStyle(csvFont);
  if (!s || !s->FFont) return;
  // Assign can fire FontChanged, and the flag keeps it from marking the inherited font as an own
  // value.
  FFontSyncing = true;
  FFont->Assign(s->FFont);
  FFontSyncing = false;
}

// The default controller is reported as nullptr, and SetStyleController turns nullptr back into
// the default, so reading the property and writing it back changes nothing.
TqcStyleController* TqcContainerStyle::StyleController() const {
  return FStyleController == DefaultStyleController() ? nullptr : FStyleController;
}

// A controller closes a cycle when it, or any controller its own style follows,
// is this style's owner (or further up the owners), or owns this style.
bool TqcContainerStyle::WouldCloseCycle(TqcStyleController* Value) const {
  int depth = 0;
  for (TqcStyleController* c = Value; c; c = c->Style() ? c->Style()->FStyleController : nullptr) {
    // A chain that is too long counts as a cycle, so the controller is refused and the loop ends.
    if (++depth > qcContainerStyleImpl::kMaxControllerDepth) return true;
    if (c->Style() == this) return true;
    // Climbs the owners of this style for each controller in the chain. The climb stops at an
    // owner that is not a TComponent, since Owner() is asked of components only.
    for (TPersistent* o = FOwner; o;) {
      if (o == c) return true;
      auto* comp = dynamic_cast<TComponent*>(o);
      o = comp ? comp->Owner() : nullptr;
    }
  }
  return false;
}

// A controller that would close a cycle is refused silently and the current one stays. The order
// matters: the old controller withdraws its look and feel first, then the pointer is switched, so
// that changes raised by AddListener already resolve through the new chain.
void TqcContainerStyle::SetStyleController(TqcStyleController* Value) {
  if (!Value) Value = DefaultStyleController();
  if (Value && WouldCloseCycle(Value)) return;
  if (Value == FStyleController) return;
  if (FStyleController) FStyleController->RemoveListener(this);
  FStyleController = Value;
  if (FStyleController) FStyleController->AddListener(this);
  ControllerChanged();
}

// For a value out of range the output string is cleared and the result is false, so no old text is
// left behind.
bool TqcContainerStyle::GetStyleValueName(TqcContainerStyleValue AStyleValue, String& StyleValueName) const {
  if (AStyleValue < 0 || AStyleValue > csvTransparentBorder) {
    StyleValueName.clear();
    return false;
  }
  StyleValueName = qcContainerStyleImpl::kStyleValueNames[AStyleValue];
  return true;
}

// The lock merges the steps into at most one notification. The bits are cleared last, so marks set
// by the container calls go too, and SyncFont then fetches the inherited font.
void TqcContainerStyle::RestoreDefaults() {
  BeginUpdate();
  if (TqcContainer* c = Container()) {
    c->SetParentColor(false);
    c->SetParentFont(true);
  }
  FLookAndFeel->SetAssignedValues(0);
  SetAssignedValues(0);
  EndUpdate();
}

// Sources that are not container styles are left to the base class. The controller is taken over
// through SetStyleController, so one that would close a cycle is refused while the other values
// are still copied.
void TqcContainerStyle::Assign(const TPersistent* Source) {
  auto* s = dynamic_cast<const TqcContainerStyle*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  BeginUpdate();
  SetStyleController(s->FStyleController);
  FLookAndFeel->Assign(s->FLookAndFeel.get());
  FBorderColor = s->FBorderColor;
  FBorderStyle = s->FBorderStyle;
  FEdges = s->FEdges;
  FHotTrack = s->FHotTrack;
  FShadow = s->FShadow;
  FTransparentBorder = s->FTransparentBorder;
  FColor = s->FColor;
  Tag = s->Tag;
  if (FDirectAccessMode) {
    // Direct access mode shares the source's font pointer and does not copy the font.
    FFont = s->FFont;
  } else if (s->FFont) {
    FFontSyncing = true;
    FFont->Assign(s->FFont);
    FFontSyncing = false;
  }
  // Copied after everything else, so it overrides bits that the earlier steps may have changed.
  FAssignedValues = s->FAssignedValues;
  // The fields were written without their setters, so the change is recorded by hand; EndUpdate
  // would otherwise have nothing to report.
  FChangedWhileLocked = true;
  EndUpdate();
}

// ---------------------------------------------------------------- TqcStyleController

TqcStyleController::TqcStyleController(TComponent* AOwner) : TComponent(AOwner) {}

// The style is created on first use through GetStyleClass, and OnChanged is connected afterwards,
// so its construction doesn't trigger StyleChanged. During destruction no new style is made and
// the result can be null, which the chain walks check for.
TqcContainerStyle* TqcStyleController::Style() const {
  if (!FStyle && !FDestroying) {
    auto* self = const_cast<TqcStyleController*>(this);
    FStyle.reset(GetStyleClass()(self, false));
    FStyle->OnChanged = [self](TObject*, TqcContainerStyle*) { self->StyleChanged(); };
  }
  return FStyle.get();
}

// Each listener that follows this controller reacts by removing itself from FListeners, hence the
// loop over a copy. The lookup in the live list compares pointers only and skips styles that left,
// or were destroyed, during an earlier step. FStyle is released after the loop because
// RemoveListener still compares against its look and feel.
TqcStyleController::~TqcStyleController() {
  FDestroying = true;
  std::vector<TqcContainerStyle*> listeners = FListeners;
  for (TqcContainerStyle* s : listeners)
    if (std::find(FListeners.begin(), FListeners.end(), s) != FListeners.end()) s->ControllerFreeNotification(this);
  if (FStyle) FStyle->OnChanged = nullptr;
  FStyle.reset();
  FListeners.clear();
}

// Null and repeated listeners are ignored, so one RemoveListener call is enough to undo it. The
// listener's look and feel also gets this controller's as its master.
void TqcStyleController::AddListener(TqcContainerStyle* AStyle) {
  if (!AStyle || std::find(FListeners.begin(), FListeners.end(), AStyle) != FListeners.end()) return;
  FListeners.push_back(AStyle);
  AStyle->LookAndFeel()->SetMasterLookAndFeel(Style()->LookAndFeel());
}

// The master is reset only if it is still this controller's, so one set from elsewhere survives.
// FStyle is read directly because Style() would create a style just for the comparison.
void TqcStyleController::RemoveListener(TqcContainerStyle* AStyle) {
  auto it = std::find(FListeners.begin(), FListeners.end(), AStyle);
  if (it == FListeners.end()) return;
  FListeners.erase(it);
  if (FStyle && AStyle->LookAndFeel() && AStyle->LookAndFeel()->MasterLookAndFeel() == FStyle->LookAndFeel())
    AStyle->LookAndFeel()->SetMasterLookAndFeel(nullptr);
}

// The listener is updated before the event, so a handler sees it with the new font and values.
void TqcStyleController::NotifyListener(TqcContainerStyle* AStyle) {
  AStyle->ControllerChangedNotification();
  if (OnStyleChanged) OnStyleChanged(this, AStyle);
}

// OnStyleChanged fires once for the controller's own style and then once per notified listener:
// two listeners give three events. The list is copied and rechecked because handlers may add,
// remove or destroy listeners. A listener that is itself a controller's style passes the change on
// through its OnChanged.
void TqcStyleController::StyleChanged() {
  if (OnStyleChanged) OnStyleChanged(this, Style());
  if (FDestroying) return;
  std::vector<TqcContainerStyle*> listeners = FListeners;
  for (TqcContainerStyle* s : listeners)
    if (std::find(FListeners.begin(), FListeners.end(), s) != FListeners.end()) NotifyListener(s);
}

// Notifies once more after loading, so listeners pick up the complete set of loaded values.
void TqcStyleController::Loaded() {
  TComponent::Loaded();
  StyleChanged();
}

// ---------------------------------------------------------------- TqcFreeNotificator

void TqcFreeNotificator::AddSender(TComponent* ASender) {
  if (ASender) ASender->FreeNotification(this);
}

void TqcFreeNotificator::RemoveSender(TComponent* ASender) {
  if (ASender) ASender->RemoveFreeNotification(this);
}

// Lets an object that is not a component learn of removals through the event, after the base class
// has done its own handling.
void TqcFreeNotificator::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && OnFreeNotification) OnFreeNotification(AComponent);
}

// ---------------------------------------------------------------- view info

void TqcContainerViewInfo::Offset(int DX, int DY) {
  OffsetRect(BorderRect, DX, DY);
  OffsetRect(Bounds, DX, DY);
  OffsetRect(ClientRect, DX, DY);
}

void TqcContainerViewInfo::Paint(TqcCanvas& ACanvas) {
  if (NativeStyle) {
    // If no theme opens, content stays equal to Bounds; the fill then covers everything and
    // qcFillRectBorder finds no strips to paint.
    TRect content = Bounds;
    HTHEME theme = OpenTheme(ThemedObjectType);
    if (theme) GetThemeBackgroundContentRect(theme, ACanvas.GetHandle(), ThemePart, ThemeState, &Bounds, &content);
    ACanvas.FillRect(content, FBackgroundColor);
    // The frame colour is taken from the combo box theme, and clWindowFrame serves when that theme
    // can't be opened.
    COLORREF border = ColorToRGB(clWindowFrame);
    if (HTHEME combo = OpenTheme(totComboBox)) GetThemeColor(combo, 1, 1, TMT_BORDERCOLOR, &border);
    qcFillRectBorder(ACanvas, Bounds, content, TColor(border));
    return;
  }
  TRect r = BorderRect;
  auto has = [this](TqcBorder b) { return (Edges & qcBorderBit(b)) != 0; };
  // For the shadow, right and bottom grow only where an edge exists; the frame then gets all four
  // sides. With BorderRect (2,2,98,48), width 2 and no right edge, the shadow is laid against
  // (0,0,98,50) and the frame against (0,0,100,50).
  r.Left -= BorderWidth;
  r.Top -= BorderWidth;
  if (has(bRight)) r.Right += BorderWidth;
  if (has(bBottom)) r.Bottom += BorderWidth;
  // Must come before the frame: the call excludes the shadow strips from clipping, so the drawing
  // below can't paint over them.
  if (Shadow) qcDrawContainerShadow(ACanvas, r);
  if (!has(bRight)) r.Right += BorderWidth;
  if (!has(bBottom)) r.Bottom += BorderWidth;
  switch (BorderStyle) {
    case cbsSingle:
    case cbsThick:
      ACanvas.FrameRect(r, BorderColor, BorderWidth);
      break;
    case cbsFlat:
      ACanvas.DrawEdge(r, true, true, Edges);
      // One ring is drawn outside and a second one a pixel further in, which adds up to the width
      // of 2 that qcContainerBorderWidth gives for this style.
      InflateRect(r, -1, -1);
      ACanvas.FrameRect(r, clBtnFace);
      break;
    case cbs3D:
      ACanvas.DrawEdge(r, true, true, Edges);
      InflateRect(r, -1, -1);
      ACanvas.DrawComplexFrame(r, cl3DDkShadow, cl3DLight, Edges);
      break;
    default:
      break;
  }
  ACanvas.FillRect(BorderRect, FBackgroundColor);
}

// ---------------------------------------------------------------- unit functions

void qcApplyRectBorders(TRect& R, const TRect& B) {
  R.Left += B.Left;
  R.Top += B.Top;
  R.Right -= B.Right;
  R.Bottom -= B.Bottom;
}

TRect qcGetControlLocalRect(TControl* AControl) { return TRect(0, 0, AControl->Width(), AControl->Height()); }

namespace qcContainerStyleImpl {
// The four strips between AOuter and AInner (all of AOuter when AInner is empty).
std::vector<TRect> BorderStrips(const TRect& AOuter, const TRect& AInner) {
  if (AOuter.IsEmpty() || AOuter == AInner) return {};
  if (AInner.IsEmpty()) return {AOuter};
  // Top and bottom take the full width and the sides fill the height between them, so no strips
  // overlap if AInner lies within AOuter. (0,0,10,10) around (2,2,8,8) gives (0,0,10,2),
  // (0,8,10,10), (0,2,2,8) and (8,2,10,8).
  return {TRect(AOuter.Left, AOuter.Top, AOuter.Right, AInner.Top),
          TRect(AOuter.Left, AInner.Bottom, AOuter.Right, AOuter.Bottom),
          TRect(AOuter.Left, AInner.Top, AInner.Left, AInner.Bottom),
          TRect(AInner.Right, AInner.Top, AOuter.Right, AInner.Bottom)};
}
}  // namespace qcContainerStyleImpl

// A strip is empty where the inner rectangle touches the outer one, and is skipped.
void qcFillRectBorder(TqcCanvas& ACanvas, const TRect& AOuter, const TRect& AInner, TColor AColor) {
  for (const TRect& r : qcContainerStyleImpl::BorderStrips(AOuter, AInner))
    if (!r.IsEmpty()) ACanvas.FillRect(r, AColor);
}

// Invalidates the ring alone, so the area inside AInner isn't repainted for a mere border change.
void qcInvalidateRectBorder(HWND AWnd, const TRect& AOuter, const TRect& AInner, bool AErase) {
  for (const TRect& r : qcContainerStyleImpl::BorderStrips(AOuter, AInner))
    if (!r.IsEmpty()) InvalidateRect(AWnd, &r, AErase);
}

// HandleAllocated is tested before Handle() is asked for; a control without a window has nothing
// to invalidate.
void qcInvalidateWinControlRect(TWinControl* AControl, const TRect& R, bool AErase) {
  if (AControl && AControl->HandleAllocated()) InvalidateRect(AControl->Handle(), &R, AErase);
}

bool qcIsControlHandle(TWinControl* AControl, HWND AWnd) {
  return AControl && AControl->HandleAllocated() && AControl->Handle() == AWnd;
}

bool qcStringsEqual(const String& S1, const String& S2, bool ACaseSensitive) {
  if (ACaseSensitive) return S1 == S2;
  return UpperCase(S1) == UpperCase(S2);
}

TPoint qcGetMouseCursorPos() {
  TPoint p;
  GetCursorPos(p);
  return p;
}

TShiftState qcGetShiftState() { return KeyboardStateToShiftState(); }

int qcTranslateMouseButton(TMouseButton Button) {
  switch (Button) {
    case mbLeft: return 1;
    case mbRight: return 2;
    case mbMiddle: return 3;
  }
  return 0;
}

bool qcIsWindowVisible(TWinControl* AControl) {
  return AControl && AControl->HandleAllocated() && IsWindowVisible(AControl->Handle());
}

// A null R removes the region, giving back the full window. After SetWindowRgn the system owns the
// region handle, so it isn't deleted here.
void qcSetWindowRegion(TWinControl* AControl, const TRect* R) {
  if (!AControl->HandleAllocated()) return;
  SetWindowRgn(AControl->Handle(), R ? CreateRectRgnIndirect(*R) : nullptr, true);
}

void qcUpdateWindowRegion(TWinControl* AControl, const TRect& ABorderExtent, int ABorderWidth, TqcBorders AEdges,
                          bool AShadow, bool ANativeStyle) {
  if (!AControl->HandleAllocated()) return;
  HWND wnd = AControl->Handle();
  // GetWindowRgn copies into an existing region, so an empty one is created first. It remains ours
  // and is deleted on both ways out; RGN_ERROR is read as the window having no region.
  HRGN current = CreateRectRgn(0, 0, 0, 0);
  bool hasRegion = GetWindowRgn(wnd, current) != RGN_ERROR;
  if (ANativeStyle) {
    if (hasRegion) SetWindowRgn(wnd, nullptr, true);
    DeleteObject(current);
    return;
  }
  // Takes off the whole border extent, then gives back the width of the edges present. A 100x50
  // control with extent (2,2,5,5), width 2 and all edges gives (2,2,95,45), then (0,0,97,47). A
  // missing edge stays cut off.
  TRect r = qcGetControlLocalRect(AControl);
  qcApplyRectBorders(r, ABorderExtent);
  if (AEdges & qcBorderBit(bLeft)) r.Left -= ABorderWidth;
  if (AEdges & qcBorderBit(bTop)) r.Top -= ABorderWidth;
  if (AEdges & qcBorderBit(bRight)) r.Right += ABorderWidth;
  if (AEdges & qcBorderBit(bBottom)) r.Bottom += ABorderWidth;
  HRGN rgn = CreateRectRgnIndirect(r);
  if (AShadow) {
    // The shifted copy adds the shadow: (0,0,97,47) moves to (3,3,100,50). The offset must match
    // the 3 pixels in qcDrawContainerShadow, or the shadow would be clipped or leave a gap.
    OffsetRect(r, 3, 3);
    HRGN shadow = CreateRectRgnIndirect(r);
    CombineRgn(rgn, rgn, shadow, RGN_OR);
    DeleteObject(shadow);
  }
  // An unchanged region is not set again, which saves a redraw. In that case rgn is still ours to
  // delete, while in the other branch it passes to the system.
  if (hasRegion && EqualRgn(rgn, current)) {
    DeleteObject(rgn);
  } else {
    SetWindowRgn(wnd, rgn, true);
  }
  DeleteObject(current);
}

// Asking for the native style is not enough: the theme for this object type must open too, or the
// caller gets false and draws the border itself.
bool qcIsNativeStyle(bool ANativeStyle, TqcThemedObjectType AObjectType) {
  return ANativeStyle && OpenTheme(AObjectType) != nullptr;
}

void qcAddFreeNotification(TComponent* AComponent, TComponent* AReceiver) {
  if (AComponent && AReceiver) AComponent->FreeNotification(AReceiver);
}

void qcRemoveFreeNotification(TComponent* AComponent, TComponent* AReceiver) {
  if (AComponent && AReceiver) AComponent->RemoveFreeNotification(AReceiver);
}

// Creates one shared canvas on the first call; callers must not delete it.
TqcCanvas* qcGetScreenCanvas() {
  static TqcScreenCanvas* canvas = new TqcScreenCanvas();  // lives for the process
  return canvas;
}

// For R = (0,0,97,47) the strips are (3,47,100,50) and (97,3,100,50). They share the lower right
// corner, which the first exclusion keeps from being filled twice. The exclusions stay on the
// canvas after return, and Paint relies on that.
void qcDrawContainerShadow(TqcCanvas& ACanvas, const TRect& R) {
  TRect below(R.Left + 3, R.Bottom, R.Right + 3, R.Bottom + 3);
  TRect right(R.Right, R.Top + 3, R.Right + 3, R.Bottom + 3);
  ACanvas.FillRect(below, clBtnShadow);
  ACanvas.ExcludeClipRect(below);
  ACanvas.FillRect(right, clBtnShadow);
  ACanvas.ExcludeClipRect(right);
}

// In state 2 the style is swapped through a table indexed by its ordinal, so the table must follow
// the enum's order: cbsNone becomes cbsFlat, cbsSingle becomes cbsThick. Neither path returns
// cbsUltraFlat, which Paint has no frame for.
TqcContainerBorderStyle qcEffectiveBorderStyle(int ABorderState, TqcContainerBorderStyle AStyle) {
  if (ABorderState == 2) {
    static const TqcContainerBorderStyle hot[] = {cbsFlat, cbsThick, cbsThick, cbs3D, cbs3D, cbsSingle};
    return hot[AStyle];
  }
  return AStyle == cbsUltraFlat ? cbsSingle : AStyle;
}

// The widths must agree with what Paint draws; cbsThick, cbsFlat and cbs3D fall to the default of
// 2.
int qcContainerBorderWidth(TqcContainerBorderStyle AStyle) {
  switch (AStyle) {
    case cbsNone: return 0;
    case cbsSingle: case cbsUltraFlat: return 1;
    default: return 2;
  }
}
