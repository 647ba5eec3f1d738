// Editor view data, view info, button view info, editor style and controller.
#include "editors/qcEditViewInfo.h"

#include <algorithm>

#include "controls/qcLookAndFeelPainters.h"
#include "controls/qcUxTheme.h"
#include "editors/qcEditPaintUtils.h"

namespace qcEditViewInfoImpl {

// The style a button style "default" becomes for an effective border style.
TqcEditButtonStyle ResolveButtonStyle(TqcEditButtonStyle AStyle, TqcEditBorderStyle AEffective,
                                      TqcEditBorderStyle AStyleBorder) {
  // Only btsDefault is resolved; a style that was chosen explicitly wins over the border.
  if (AStyle != btsDefault) return AStyle;
  // AEffective is the border as drawn now, AStyleBorder the one set in the style. Both are needed
  // because qcGetEditEffectiveBorderStyle turns ebsUltraFlat into ebsSingle, and an in-place
  // editor has ebsNone. An ultra-flat editor is thus recognised by AStyleBorder: effective
  // ebsSingle gives btsUltraFlat for it, but btsHotFlat for a plain single border.
  switch (AEffective) {
    case ebsNone:
      return AStyleBorder == ebsUltraFlat ? btsUltraFlat : btsSimple;
    case ebsSingle:
      return AStyleBorder == ebsUltraFlat ? btsUltraFlat : btsHotFlat;
    case ebsThick:
    case ebs3D:
      return bts3D;
    case ebsFlat:
      return btsFlat;
    case ebsUltraFlat:
      return btsUltraFlat;
  }
  // Reached only by a value outside the enumeration.
  return bts3D;
}

}  // namespace qcEditViewInfoImpl

// ================================================================ enumerations

const TTypeInfo* TypeInfo_TqcEditBorderStyle() {
  // A name's position is its ordinal, so the list must keep the order of the enumerators. The rows
  // of the table in qcGetEditEffectiveBorderStyle depend on the same order.
  static const TTypeInfo AInfo = MakeEnumTypeInfo(
      "TqcEditBorderStyle", {"ebsNone", "ebsSingle", "ebsThick", "ebsFlat", "ebs3D", "ebsUltraFlat"});
  return &AInfo;
}

const TTypeInfo* TypeInfo_TqcEditButtonStyle() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo(
      "TqcEditButtonStyle", {"btsDefault", "bts3D", "btsFlat", "btsSimple", "btsHotFlat", "btsUltraFlat"});
  return &AInfo;
}

const TTypeInfo* TypeInfo_TqcEditButtonTransparency() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo(
      "TqcEditButtonTransparency", {"ebtNone", "ebtInactive", "ebtAlways", "ebtHideInactive", "ebtHideUnselected"});
  return &AInfo;
}

const TTypeInfo* TypeInfo_TqcEditPopupBorderStyle() {
  static const TTypeInfo AInfo =
      MakeEnumTypeInfo("TqcEditPopupBorderStyle", {"epbsDefault", "epbsSingle", "epbsFrame3D", "epbsFlat"});
  return &AInfo;
}

TqcEditBorderStyle qcGetEditEffectiveBorderStyle(int ABorderState, TqcEditBorderStyle AStyle) {
  // One row for each border style in ordinal order, one column for each border state as Calculate
  // sets it: 0 without hot tracking, 1 tracked with the pointer away, 2 tracked with the pointer
  // over the editor. For example, ebsSingle is drawn as ebsSingle in state 1 and as ebsThick in
  // state 2. No cell holds ebsUltraFlat.
  static const TqcEditBorderStyle ATable[6][3] = {
      {ebsNone, ebsNone, ebsFlat},       {ebsSingle, ebsSingle, ebsThick}, {ebsThick, ebsThick, ebsThick},
      {ebsFlat, ebsFlat, ebs3D},         {ebs3D, ebs3D, ebs3D},           {ebsSingle, ebsSingle, ebsSingle},
  };
  // Values out of range are pulled to the nearest row or column, so the lookup cannot leave the
  // table; a state of 7 reads column 2.
  int AState = std::clamp(ABorderState, 0, 2);
  int AIndex = std::clamp(int(AStyle), 0, 5);
  return ATable[AIndex][AState];
}

int qcGetEditBorderWidth(TqcEditBorderStyle AStyle) {
  switch (AStyle) {
    case ebsNone:
      return 0;
    case ebsSingle:
    case ebsUltraFlat:
      return 1;
    default:
      // ebsThick, ebsFlat and ebs3D. Hot tracking can therefore change the width: ebsNone goes
      // from 0 to 2 pixels when it becomes ebsFlat under the pointer.
      return 2;
  }
}

// The frame's two sides taken together: callers add the result once to a glyph's width or height.
int qcGetEditButtonFrameWidth(TqcEditButtonStyle AStyle) {
  switch (AStyle) {
    case btsDefault:
      return 0;
    case bts3D:
      return 4;
    default:
      return 2;
  }
}

// ================================================================ style

const TClassInfo& TqcCustomEditStyle::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    // Nothing is published at this level; TqcEditStyle below publishes the properties.
    TPublisher<TqcCustomEditStyle> p;
    return p.Build("TqcCustomEditStyle", &TqcContainerStyle::StaticClassInfo());
  }();
  return AInfo;
}

namespace qcEditViewInfoImpl {
const TTypeInfo* EditStyleValuesTypeInfo() {
  // Static as well, because the set's type information keeps the address of this one. The names
  // follow the ordinals of the style values, so a new value must be added at its own position.
  static const TTypeInfo AValue =
      MakeEnumTypeInfo("TqcEditStyleValue", {"BorderColor", "BorderStyle", "Color", "Edges", "Font", "HotTrack", "Shadow",
                                             "TransparentBorder", "ButtonStyle", "ButtonTransparency",
                                             "PopupBorderStyle"});
  static const TTypeInfo AInfo = MakeSetTypeInfo("TqcEditStyleValues", &AValue);
  return &AInfo;
}

// A published setter that refuses a damaged stored ordinal (a read error)
// instead of casting it into an invalid value.
template <class E>
auto CheckedEnumSetter(void (TqcCustomEditStyle::*ASetter)(E), const TTypeInfo* (*AType)()) {
  // The pointers are captured by value, since the lambda outlives this call. AType is called only
  // when a value is set, and the check runs before the cast to E, so a bad ordinal never reaches
  // ASetter.
  return [ASetter, AType](TqcEditStyle& AStyle, int64_t AValue) {
    (AStyle.*ASetter)(E(qcEditCheckEnumValue(AType(), AValue)));
  };
}
}  // namespace qcEditViewInfoImpl

const TClassInfo& TqcEditStyle::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcEditStyle;
    TPublisher<C> p;
    // A storage rule, NotStored or StoredWhen, belongs to the property published just before it.
    // Moving a line without its rule would attach the rule to another property.
    p.Ordinal("AssignedValues", qcEditViewInfoImpl::EditStyleValuesTypeInfo(), &C::AssignedValues,
              &C::SetAssignedValues);
    // The set need not be stored: outside direct access mode, reading a stored button or popup
    // value goes through SetEditValue, which sets the value's bit itself.
    p.NotStored();
    // The container's BorderStyle again, under the editor's value names; it
    // is stored as the container decides.
    p.Enum("BorderStyle", TypeInfo_TqcEditBorderStyle(), &C::EditBorderStyle,
           qcEditViewInfoImpl::CheckedEnumSetter(&C::SetEditBorderStyle, TypeInfo_TqcEditBorderStyle));
    p.StoredWhen([](const C& AStyle) {
      // The lookup starts at the container's class, not at this one, where it would find the
      // property being described and ask the same question again. If the container publishes no
      // such property, the value is not stored.
      const TPropInfo* AInherited = TqcContainerStyle::StaticClassInfo().FindProp("BorderStyle");
      return AInherited && IsStoredProp(&AStyle, AInherited);
    });
    p.Enum("ButtonStyle", TypeInfo_TqcEditButtonStyle(), &C::ButtonStyle,
           qcEditViewInfoImpl::CheckedEnumSetter(&C::SetButtonStyle, TypeInfo_TqcEditButtonStyle));
    p.StoredWhen(&C::IsButtonStyleStored);
    p.Enum("ButtonTransparency", TypeInfo_TqcEditButtonTransparency(), &C::ButtonTransparency,
           qcEditViewInfoImpl::CheckedEnumSetter(&C::SetButtonTransparency, TypeInfo_TqcEditButtonTransparency));
    p.StoredWhen(&C::IsButtonTransparencyStored);
    p.Enum("PopupBorderStyle", TypeInfo_TqcEditPopupBorderStyle(), &C::PopupBorderStyle,
           qcEditViewInfoImpl::CheckedEnumSetter(&C::SetPopupBorderStyle, TypeInfo_TqcEditPopupBorderStyle));
    p.StoredWhen(&C::IsPopupBorderStyleStored);
    return p.Build("TqcEditStyle", &TqcCustomEditStyle::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomEditStyle::TqcCustomEditStyle(TPersistent* AOwner, bool ADirectAccessMode)
    : TqcContainerStyle(AOwner, ADirectAccessMode) {}

TColor TqcCustomEditStyle::DefaultColor() const {
  // Without a container, or with one that is not an editor, the cast gives null and the container
  // style's default applies. Only an in-place editor is fixed to the window colour.
  auto* AEdit = dynamic_cast<TqcCustomEdit*>(Container());
  if (AEdit && AEdit->IsInplace()) return clWindow;
  return TqcContainerStyle::DefaultColor();
}

// Finds the nearest style up the controller chain that sets V itself. This style's own value is
// not looked at, so callers test IsOwn first.
const TqcCustomEditStyle* TqcCustomEditStyle::InheritedEditStyle(TqcContainerStyleValue V) const {
  // A controller chain is acyclic (the container style refuses a cycle); the
  // bound keeps a damaged chain from looping anyway.
  const TqcStyleController* AController = StyleController();
  for (int ADepth = 0; AController && ADepth < 64; ++ADepth) {
    const auto* AStyle = dynamic_cast<const TqcCustomEditStyle*>(AController->Style());
    // A controller whose style is not an edit style, or does not set V, is passed over, but the
    // walk goes on to that style's own controller.
    if (AStyle && AStyle->IsOwn(V)) return AStyle;
    AController = AController->Style() ? AController->Style()->StyleController() : nullptr;
  }
  return nullptr;
}

bool TqcCustomEditStyle::IsValueAssigned(TqcContainerStyleValue AValue) const {
  // The range test relies on the three edit values standing together, from svButtonStyle to
  // svPopupBorderStyle. A further edit value must lie between these two, or the container style
  // would answer for it.
  if (AValue >= svButtonStyle && AValue <= svPopupBorderStyle) {
    return IsOwn(AValue) || InheritedEditStyle(AValue) != nullptr;
  }
  return TqcContainerStyle::IsValueAssigned(AValue);
}

bool TqcCustomEditStyle::IsEditValueStored(TqcContainerStyleValue V) const {
  return !DirectAccessMode() && IsOwn(V) && InheritedEditStyle(V) == nullptr;
}

bool TqcCustomEditStyle::GetStyleValueName(TqcContainerStyleValue AStyleValue, String& StyleValueName) const {
  switch (AStyleValue) {
    case svButtonStyle:
      StyleValueName = "ButtonStyle";
      return true;
    case svButtonTransparency:
      StyleValueName = "ButtonTransparency";
      return true;
    case svPopupBorderStyle:
      StyleValueName = "PopupBorderStyle";
      return true;
    default:
      return TqcContainerStyle::GetStyleValueName(AStyleValue, StyleValueName);
  }
}

template <class T>
void TqcCustomEditStyle::SetEditValue(TqcContainerStyleValue V, T& AField, T Value) {
  // An equal value is skipped only if it is already this style's own. Setting btsDefault on a
  // fresh style leaves the field as it was but still marks the value as own, and from then on it
  // hides the controller's value.
  if (IsOwn(V) && AField == Value) return;
  // The field is written before any change is reported, so that whoever reacts to the report reads
  // the new value.
  AField = Value;
  // SetAssignedValues reports the change when the bit is new; a changed value
  // with the bit already set is reported here.
  if (!IsOwn(V) && !DirectAccessMode()) {
    SetAssignedValues(AssignedValues() | qcStyleValueBit(V));
  } else {
    // In direct access mode the bits play no part in reading the value, so none is set and only
    // the change is reported.
    Changed();
  }
}

TqcEditButtonStyle TqcCustomEditStyle::ButtonStyle() const {
  // The order of the lookup is the same in the three getters: the own value, then the nearest
  // controller style that sets it, then the fixed default. In direct access mode the field is
  // returned whether its bit is set or not.
  if (DirectAccessMode() || IsOwn(svButtonStyle)) return FButtonStyle;
  const TqcCustomEditStyle* AStyle = InheritedEditStyle(svButtonStyle);
  // The field is read directly, because InheritedEditStyle returns only a style that owns the
  // value.
  return AStyle ? AStyle->FButtonStyle : btsDefault;
}

void TqcCustomEditStyle::SetButtonStyle(TqcEditButtonStyle Value) { SetEditValue(svButtonStyle, FButtonStyle, Value); }

TqcEditButtonTransparency TqcCustomEditStyle::ButtonTransparency() const {
  if (DirectAccessMode() || IsOwn(svButtonTransparency)) return FButtonTransparency;
  const TqcCustomEditStyle* AStyle = InheritedEditStyle(svButtonTransparency);
  return AStyle ? AStyle->FButtonTransparency : ebtNone;
}

void TqcCustomEditStyle::SetButtonTransparency(TqcEditButtonTransparency Value) {
  SetEditValue(svButtonTransparency, FButtonTransparency, Value);
}

TqcEditPopupBorderStyle TqcCustomEditStyle::PopupBorderStyle() const {
  if (DirectAccessMode() || IsOwn(svPopupBorderStyle)) return FPopupBorderStyle;
  const TqcCustomEditStyle* AStyle = InheritedEditStyle(svPopupBorderStyle);
  return AStyle ? AStyle->FPopupBorderStyle : epbsDefault;
}

void TqcCustomEditStyle::SetPopupBorderStyle(TqcEditPopupBorderStyle Value) {
  SetEditValue(svPopupBorderStyle, FPopupBorderStyle, Value);
}

void TqcCustomEditStyle::Assign(const TPersistent* Source) {
  auto* AEditStyle = dynamic_cast<const TqcCustomEditStyle*>(Source);
  // The update lock spans the container's part and the edit fields, so the changes can be reported
  // together when it ends.
  BeginUpdate();
  try {
    TqcContainerStyle::Assign(Source);
    // From a source that is not an edit style only the container's part is taken. The fields are
    // copied as they stand and not through the getters, so a value the source merely inherits from
    // its controller does not end up in this style's field.
    if (AEditStyle) {
      FButtonStyle = AEditStyle->FButtonStyle;
      FButtonTransparency = AEditStyle->FButtonTransparency;
      FPopupBorderStyle = AEditStyle->FPopupBorderStyle;
      FIsEditStyle = AEditStyle->FIsEditStyle;
      Changed();
    }
  } catch (...) {
    // The lock must be released on failure too, or the style would stay in its update state; the
    // exception then goes on to the caller.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcCustomEditStyle::RestoreDefaults() {
  BeginUpdate();
  // The fields are reset inside the update and ahead of the base, so nothing the base triggers can
  // read an old value. FIsEditStyle is not a style value and stays as it is.
  FButtonStyle = btsDefault;
  FButtonTransparency = ebtNone;
  FPopupBorderStyle = epbsDefault;
  TqcContainerStyle::RestoreDefaults();
  EndUpdate();
}

const TClassInfo& TqcEditStyleController::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcEditStyleController;
    TPublisher<C> p;
    // The setter passes null to SetStyle for an object that is not a container style.
    p.Obj("Style", [](const C& AController) { return AController.Style(); },
          [](C& AController, TObject* Value) { AController.SetStyle(dynamic_cast<TqcContainerStyle*>(Value)); },
          &TqcEditStyle::StaticClassInfo());
    return p.Build("TqcEditStyleController", &TComponent::StaticClassInfo());
  }();
  return AInfo;
}

// ================================================================ button view info

void TqcEditButtonViewInfo::Assign(const TqcEditButtonViewInfo& Source) {
  // The painting part is copied by its own assignment; the fields below are listed by hand, so a
  // new field of this class must be added here to survive a copy.
  TqcEditButtonPaintInfo::operator=(Source);
  Data = Source.Data;
  Default = Source.Default;
  IsLeftmost = Source.IsLeftmost;
  IsRightmost = Source.IsRightmost;
  IsTransparentBackground = Source.IsTransparentBackground;
  Index = Source.Index;
  VisibleBounds = Source.VisibleBounds;
  Width = Source.Width;
}

bool TqcEditButtonViewInfo::DiffersFrom(const TqcEditButtonViewInfo& Other) const {
  // What changes a button's look in place. The position is left out, since the edit view info
  // compares the editor's frame before it compares buttons.
  return State != Other.State || Style != Other.Style || Data != Other.Data || Glyph != Other.Glyph;
}

std::unique_ptr<TqcRegion> TqcEditButtonViewInfo::GetUpdateRegion(const TqcEditButtonViewInfo& Other) const {
  if (DiffersFrom(Other)) return TqcRegion::CreateFromRect(Bounds);
  return TqcRegion::CreateEmpty();
}

bool TqcEditButtonViewInfo::Repaint(TWinControl* AControl, const TqcEditButtonViewInfo& Other) const {
  if (!DiffersFrom(Other)) return false;
  // With a null control nothing is invalidated, but the result still tells whether the button has
  // changed.
  if (AControl) qcInvalidateWinControlRect(AControl, Bounds, false);
  return true;
}

// ================================================================ view info

TqcCustomEditViewInfo::~TqcCustomEditViewInfo() = default;

TqcEditButtonViewInfoClass TqcCustomEditViewInfo::GetButtonViewInfoClass() const {
  return []() -> TqcEditButtonViewInfo* { return new TqcEditButtonViewInfo(); };
}

void TqcCustomEditViewInfo::SetButtonCount(int ACount) {
  // A negative count is taken as 0. Entries are removed from and added at the end only, so the
  // remaining ones keep their contents until the next calculation overwrites them.
  ACount = std::max(ACount, 0);
  while (int(ButtonsInfo.size()) > ACount) ButtonsInfo.pop_back();
  TqcEditButtonViewInfoClass AClass = GetButtonViewInfoClass();
  while (int(ButtonsInfo.size()) < ACount) ButtonsInfo.emplace_back(AClass());
}

bool TqcCustomEditViewInfo::HasHotButton() const {
  for (const auto& AButton : ButtonsInfo)
    if (AButton->State == ebstHot) return true;
  return false;
}

void TqcCustomEditViewInfo::Assign(const TqcContainerViewInfo& Source) {
  TqcContainerViewInfo::Assign(Source);
  auto* AEdit = dynamic_cast<const TqcCustomEditViewInfo*>(&Source);
  // A source of another kind has given its container part above and has nothing more to copy.
  if (!AEdit) return;
  SetBackgroundColor(AEdit->BackgroundColor());
  BorderColor = AEdit->BorderColor;
  BorderRect = AEdit->BorderRect;
  BorderStyle = AEdit->BorderStyle;
  BorderWidth = AEdit->BorderWidth;
  Bounds = AEdit->Bounds;
  ContainerState = AEdit->ContainerState;
  Edges = AEdit->Edges;
  NativeStyle = AEdit->NativeStyle;
  Shadow = AEdit->Shadow;
  BorderState = AEdit->BorderState;
  EditBorderStyle = AEdit->EditBorderStyle;
  EdgeCode = AEdit->EdgeCode;
  // The count must match before the loop, which reads the same index on both sides.
  SetButtonCount(AEdit->ButtonCount());
  for (int i = 0; i < ButtonCount(); ++i) Buttons(i)->Assign(*AEdit->Buttons(i));
  HasActiveButton = AEdit->HasActiveButton;
  PressedButton = AEdit->PressedButton;
  HotButton = AEdit->HotButton;
  InnerEditRect = AEdit->InnerEditRect;
  BorderExtent = AEdit->BorderExtent;
  ThemePart = AEdit->ThemePart;
  ThemeState = AEdit->ThemeState;
  ThemedObjectType = AEdit->ThemedObjectType;
  IsInplace = AEdit->IsInplace;
  Enabled = AEdit->Enabled;
  Focused = AEdit->Focused;
  EditState = AEdit->EditState;
  WindowHandle = AEdit->WindowHandle;
  Painter = AEdit->Painter;
  Transparent = AEdit->Transparent;
}

void TqcCustomEditViewInfo::Offset(int DX, int DY) {
  TqcContainerViewInfo::Offset(DX, DY);
  OffsetRect(InnerEditRect, DX, DY);
  for (auto& AButton : ButtonsInfo) {
    // Both rectangles move together: Bounds is the full button, VisibleBounds the part that fits,
    // against which the pointer is tested.
    OffsetRect(AButton->Bounds, DX, DY);
    OffsetRect(AButton->VisibleBounds, DX, DY);
  }
}

bool TqcCustomEditViewInfo::IsSameFrame(const TqcCustomEditViewInfo& Other) const {
  // Besides telling when the whole editor needs painting, equal button counts are what lets
  // GetUpdateRegion and Repaint compare the buttons pair by pair without running past the end.
  return EditBorderStyle == Other.EditBorderStyle && BorderState == Other.BorderState &&
         EditState == Other.EditState && ButtonCount() == Other.ButtonCount() && Bounds == Other.Bounds;
}

std::unique_ptr<TqcRegion> TqcCustomEditViewInfo::GetUpdateRegion(const TqcCustomEditViewInfo& Other) const {
  if (!IsSameFrame(Other)) return TqcRegion::CreateFromRect(Bounds);
  auto ARegion = TqcRegion::CreateEmpty();
  for (int i = 0; i < ButtonCount(); ++i) ARegion->Combine(Buttons(i)->GetUpdateRegion(*Other.Buttons(i)), roAdd);
  return ARegion;
}

bool TqcCustomEditViewInfo::Repaint(TWinControl* AControl, const TqcCustomEditViewInfo* AOld) {
  // With no earlier state to compare, the whole editor is invalidated.
  if (!AOld) {
    if (AControl) qcInvalidateWinControlRect(AControl, Bounds, false);
    return true;
  }
  if (!IsSameFrame(*AOld)) {
    // The old rectangle is invalidated so that what was drawn there goes; the new one is added
    // only if the editor has moved or changed size.
    if (AControl) qcInvalidateWinControlRect(AControl, AOld->Bounds, false);
    if (AControl && AOld->Bounds != Bounds) qcInvalidateWinControlRect(AControl, Bounds, false);
    return true;
  }
  bool AResult = false;
  if (ClientRect != AOld->ClientRect || InnerEditRect != AOld->InnerEditRect) {
    TRect AChanged;
    // The union covers the place the text has left as well as the one it now takes.
    UnionRect(AChanged, ClientRect, AOld->ClientRect);
    if (AControl) qcInvalidateWinControlRect(AControl, AChanged, false);
    AResult = true;
  }
  // Repaint stands on the left of || on purpose: the other way round, the first true result would
  // stop the remaining buttons from being invalidated.
  for (int i = 0; i < ButtonCount(); ++i) AResult = Buttons(i)->Repaint(AControl, *AOld->Buttons(i)) || AResult;
  return AResult;
}

bool TqcCustomEditViewInfo::NeedShowHint(TqcCanvas& ACanvas, const TPoint& P, String& AText) {
  // Cleared first, so the caller does not see text from an earlier call if no hint is supplied.
  AText.clear();
  return GetHintInfo(ACanvas, P, AText);
}

void TqcCustomEditViewInfo::Paint(TqcCanvas& ACanvas) { DrawEdit(ACanvas, *this, !Transparent); }

void TqcCustomEditViewInfo::DrawButton(TqcCanvas& ACanvas, int AIndex) { DrawEditButton(ACanvas, *this, AIndex); }

void TqcCustomEditViewInfo::DrawButtonBorder(TqcCanvas& ACanvas, int AIndex, TqcEditButtonStyle AStyle, TRect R) {
  const TqcEditButtonViewInfo& AButton = *Buttons(AIndex);
  // The frame is drawn before the content, which goes on top of it. R is a copy, so the caller's
  // rectangle stays as it was.
  DrawEditButtonFrame(ACanvas, AButton, AStyle, R);
  TColor AFill, AContent;
  GetEditButtonColors(AButton, AStyle, AFill, AContent);
  DrawButtonContent(ACanvas, AIndex, AFill, AContent, R);
}

void TqcCustomEditViewInfo::DrawButtonContent(TqcCanvas& ACanvas, int AIndex, TColor AFillColour,
                                              TColor AContentColour, const TRect& R) {
  DrawEditButtonContent(ACanvas, *Buttons(AIndex), R, AFillColour, AContentColour);
}

// ================================================================ view data

TqcCustomEditViewData::TqcCustomEditViewData(TqcCustomEditProperties* AProperties, TqcCustomEditStyle* AStyle,
                                             bool AIsInplace)
    : FProperties(AProperties), FStyle(AStyle), FIsInplace(AIsInplace) {}

TqcEditBorderStyle TqcCustomEditViewData::GetBorderStyle(int ABorderState) const {
  // A cell's editor has no border in any state, whatever its style says.
  if (FIsInplace) return ebsNone;
  return qcGetEditEffectiveBorderStyle(ABorderState, BorderStyle);
}

void TqcCustomEditViewData::InitializeDefaults() {
  ClientRect = TRect();
  Enabled = true;
}

void TqcCustomEditViewData::InitializeFromProperties() {
  BorderStyle = FStyle ? FStyle->EditBorderStyle() : ebs3D;
  VisibleButtonCount = FProperties ? FProperties->Buttons()->VisibleCount() : 0;
  IsValueEditable = FProperties ? !FProperties->ReadOnly() : true;
  if (FProperties) {
    TqcEditAlignment* AAlignment = FProperties->Alignment();
    HorzAlignment = AAlignment->Horz();
    VertAlignment = AAlignment->Vert();
  }
}

int TqcCustomEditViewData::GetButtonNeededWidth(const TqcEditButton* AButton, TqcEditButtonStyle AStyle) const {
  int AFrames = qcGetEditButtonFrameWidth(AStyle);
  if (AreButtonsThemed()) {
    // The themed push button's content margins, measured on a large rectangle.
    if (HTHEME ATheme = OpenTheme(totButton)) {
      const TRect ABox(0, 0, 100, 100);
      // The margins are the box's width less the content's: a content rectangle 94 wide in a box
      // of 100 gives 6. Starting from the full box makes the result 0 if the call leaves the
      // rectangle alone.
      TRect AContent = ABox;
      qcUxTheme::GetThemeBackgroundContentRect(ATheme, nullptr, BP_PUSHBUTTON, PBS_NORMAL, &ABox, &AContent);
      AFrames = std::max(0, ABox.Width() - AContent.Width());
    }
  }
  // A set width counts only if the frame fits into it: 3 pixels are ignored for a bts3D button,
  // whose frame takes 4. The test against 0 is needed for a frame of 0, where a width that was
  // never set would otherwise pass.
  if (AButton->Width() >= AFrames && AButton->Width() > 0) return AButton->Width();
  if (AButton->Kind() == bkGlyph && AButton->HasGlyph()) {
    // Flat and simple buttons also draw a separating line toward the text;
    // without its pixel the glyph would not fit and would not show.
    const int ASeparator = AStyle == btsFlat || AStyle == btsSimple ? 1 : 0;
    // With an unthemed frame, a 16-pixel glyph needs 16 + 4 = 20 pixels in the bts3D style and 16
    // + 2 + 1 = 19 in btsFlat.
    return AButton->Glyph()->Width() + AFrames + ASeparator;
  }
  // Other buttons get the system's height of a horizontal scroll bar as their width.
  return GetSystemMetrics(SM_CYHSCROLL);
}

void TqcCustomEditViewData::GetClientExtent(TqcCustomEditViewInfo* AViewInfo, TRect& AExtent) {
  (void)AViewInfo;
  // The result is four edge thicknesses held in a rectangle, not a position; callers add Left and
  // Right to get the width taken.
  AExtent = GetEditBorderExtent(*this);
}

TRect TqcCustomEditViewData::GetEditExtent() {
  TRect AExtent;
  // The view info is null here and in GetEditConstantPartSize, so an override of GetClientExtent
  // must do without one.
  GetClientExtent(nullptr, AExtent);
  return AExtent;
}

void TqcCustomEditViewData::Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TMouseButton AButton,
                                      TShiftState AShift, TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
  // The order of the steps matters: the editor's state decides the border, the border and theme
  // decide the colours and the extent, and the buttons are laid out in what the extent leaves. The
  // client rectangle is known only after that.
  EditBounds = ABounds;
  AViewInfo->Bounds = ABounds;
  AViewInfo->Enabled = Enabled;
  AViewInfo->Focused = Focused;
  AViewInfo->IsInplace = FIsInplace;
  AViewInfo->WindowHandle = WindowHandle;
  TqcLookAndFeel* ALookAndFeel = FStyle ? FStyle->LookAndFeel() : nullptr;
  AViewInfo->NativeStyle = ALookAndFeel && qcIsNativeStyle(ALookAndFeel->NativeStyle(), totEdit);
  AViewInfo->Painter = ALookAndFeel ? ALookAndFeel->Painter() : nullptr;

  // The state: the pointer counts as over the editor inside its hot rectangle
  // (a shadow and a transparent border ring are not the editor), for a mouse
  // event only while the editor holds the mouse.
  const TRect AHotRect =
      GetEditHotRect(ABounds, GetEditBorderExtent(*this), FIsInplace, AViewInfo->NativeStyle && !FIsInplace,
                     qcGetEditBorderWidth(GetBorderStyle(FStyle && FStyle->HotTrack() ? 1 : 0)),
                     FStyle ? FStyle->Edges() : qcAllBorders);
  if (!Enabled) {
    // Disabled comes before everything else, and an editor being designed stays normal: neither is
    // ever hot or focused here.
    EditState = edsDisabled;
  } else if (IsDesigning) {
    EditState = edsNormal;
  } else {
    EditState = Focused ? edsFocused : edsNormal;
    // Hot is a flag added to the normal or focused state, so later tests use a bit mask rather
    // than an equality.
    if (PtInRect(AHotRect, P) && (!AIsMouseEvent || MouseCaptured)) EditState |= edsHot;
  }
  IsHot = (EditState & edsHot) != 0;
  AViewInfo->EditState = EditState;
  AViewInfo->ContainerState = EditState;

  int ABorderState = 0;
  if (!IsDesigning && FStyle && FStyle->HotTrack() && !FIsInplace) ABorderState = IsHot ? 2 : 1;
  AViewInfo->BorderState = ABorderState;
  AViewInfo->EditBorderStyle = GetBorderStyle(ABorderState);
  // The cast goes by ordinal. The effective style is never ebsUltraFlat, so only ebsNone to ebs3D
  // are converted.
  AViewInfo->BorderStyle = TqcContainerBorderStyle(AViewInfo->EditBorderStyle);
  AViewInfo->BorderWidth = qcGetEditBorderWidth(AViewInfo->EditBorderStyle);
  AViewInfo->Edges = FStyle ? FStyle->Edges() : qcAllBorders;
  AViewInfo->Shadow = HasEditShadow(*this);
  // Only a standalone editor draws the themed edit frame; a cell's editor has none.
  AViewInfo->ThemedObjectType = totEdit;
  // A ThemeState of 0 stands for no themed frame. GetEditBackgroundColor tests it, so both fields
  // must be settled before the background colour is asked for.
  AViewInfo->ThemePart = AViewInfo->ThemeState = 0;
  if (AViewInfo->NativeStyle && !FIsInplace) {
    AViewInfo->ThemePart = EP_EDITTEXT;
    AViewInfo->ThemeState = GetEditThemeState(Enabled, !IsValueEditable, Focused, IsHot);
  }
  AViewInfo->SetBackgroundColor(GetEditBackgroundColor(AViewInfo));
  // The style's own border is tested, since the effective one reads ebsSingle for an ultra-flat
  // editor.
  if (BorderStyle == ebsUltraFlat) {
    // The pointer alone highlights the border only with hot tracking; the focus does so in any
    // case.
    bool AActive = Focused || (IsHot && FStyle && FStyle->HotTrack());
    AViewInfo->BorderColor = AActive ? clHighlight : clBtnShadow;
  } else {
    AViewInfo->BorderColor = FStyle ? FStyle->BorderColor() : TColor(clWindowFrame);
  }

  TRect AExtent;
  GetClientExtent(AViewInfo, AExtent);
  AViewInfo->BorderExtent = AExtent;
  // The bounds less the extent is the room shared by the buttons and the text.
  TRect AInner = ABounds;
  qcApplyRectBorders(AInner, AExtent);
  // The frame is drawn outside BorderRect on the edges that have one.
  TRect ABorderRect = ABounds;
  // The shadow takes 3 pixels at the right and bottom. Bounds of (0, 0, 100, 20) with a shadow and
  // a 2-pixel border on all edges give a BorderRect of (2, 2, 95, 15).
  if (AViewInfo->Shadow) {
    ABorderRect.Right -= 3;
    ABorderRect.Bottom -= 3;
  }
  int AWidth = AViewInfo->BorderWidth;
  auto AHas = [&](TqcBorder B) { return (AViewInfo->Edges & qcBorderBit(B)) != 0; };
  ABorderRect.Left += AHas(bLeft) ? AWidth : 0;
  ABorderRect.Top += AHas(bTop) ? AWidth : 0;
  ABorderRect.Right -= AHas(bRight) ? AWidth : 0;
  ABorderRect.Bottom -= AHas(bBottom) ? AWidth : 0;
  AViewInfo->BorderRect = ABorderRect;

  // Leaves in the view info's ClientRect what the buttons have not taken; the lines below copy it
  // to this object and to the inner editor's rectangle.
  CalculateButtonsViewInfo(ACanvas, AInner, P, AButton, AShift, AViewInfo, AIsMouseEvent);
  ClientRect = AViewInfo->ClientRect;
  AViewInfo->InnerEditRect = ClientRect;

  if (FIsInplace) {
    // Without a look and feel the editor counts as lfStandard and gets code 2.
    TqcLookAndFeelKind AKind = ALookAndFeel ? ALookAndFeel->Kind() : lfStandard;
    AViewInfo->EdgeCode = AKind == lfFlat ? 3 : AKind == lfStandard ? 2 : 1;
  } else {
    TqcEditBorderStyle AStyle = AViewInfo->EditBorderStyle;
    AViewInfo->EdgeCode = (AStyle == ebsNone || AStyle == ebsFlat) ? 3 : 1;
  }
}

TColor TqcCustomEditViewData::GetEditBackgroundColor(const TqcCustomEditViewInfo* AViewInfo) const {
  // The style's colour holds only for an enabled editor. A disabled one takes the theme's fill
  // colour if there is a themed state and the theme supplies one, and otherwise the button face
  // colour.
  if (Enabled) return FStyle ? FStyle->Color() : TColor(clWindow);
  if (AViewInfo && AViewInfo->ThemeState != 0) {
    if (HTHEME ATheme = OpenTheme(totEdit)) {
      COLORREF AFill = 0;
      if (qcUxTheme::GetThemeColor(ATheme, AViewInfo->ThemePart, AViewInfo->ThemeState, TMT_FILLCOLOR, &AFill) == S_OK)
        return TColor(AFill);
    }
  }
  return clBtnFace;
}

void TqcCustomEditViewData::CalculateButtonsViewInfo(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                                     TMouseButton AButton, TShiftState AShift,
                                                     TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
  TqcEditButtonTransparency ATransparency = FStyle ? FStyle->ButtonTransparency() : ebtNone;
  bool AShow = true;
  // A focused editor shows its buttons in any case. Without the focus, ebtHideInactive hides them
  // even under the pointer, while ebtHideUnselected shows them as long as the editor is hot.
  // Hidden buttons get no slots and leave their room to the text.
  if (!(EditState & edsFocused)) {
    if (ATransparency == ebtHideInactive) AShow = false;
    else if (ATransparency == ebtHideUnselected && !(EditState & edsHot)) AShow = false;
  }
  TqcEditButtons* AButtons = FProperties ? FProperties->Buttons() : nullptr;
  int ACount = AShow && AButtons ? AButtons->VisibleCount() : 0;
  AViewInfo->SetButtonCount(ACount);
  AViewInfo->HasActiveButton = false;
  // The earlier pressed slot must be read before it is reset. If states are not kept, -1 matches
  // no slot.
  int APrevPressed = KeepButtonStates ? AViewInfo->PressedButton : -1;
  AViewInfo->PressedButton = -1;
  AViewInfo->HotButton = -1;
  LeftButtonFirst = LeftButtonLast = RightButtonFirst = RightButtonLast = -1;

  TqcEditButtonStyle AStyle = qcEditViewInfoImpl::ResolveButtonStyle(FStyle ? FStyle->ButtonStyle() : btsDefault,
                                                                    AViewInfo->EditBorderStyle, BorderStyle);
  const bool AThemed = AreButtonsThemed();
  TRect R = ABounds;
  // Slots count visible buttons only, while Index holds the place in the collection. Of three
  // buttons with the middle one hidden, item 2 goes to slot 1 and item 0 to slot 0.
  int ASlot = ACount - 1;
  const TShiftState AAnyKey = ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle | ssDouble;
  // The left button must be down alone, without Shift, Ctrl or Alt; a double click is let through.
  bool ALeftDown = (AShift & ~TShiftState(ssDouble)) == ssLeft;
  // Runs backwards because each button takes the outer end of the room left: the last
  // right-aligned button ends up at the far right, the last left-aligned one at the far left. The
  // start of -1 skips the loop when there is nothing to show.
  for (int i = AButtons && ACount > 0 ? AButtons->Count() - 1 : -1; i >= 0 && ASlot >= 0; --i) {
    if (!AButtons->Items(i)->Visible()) continue;
    TqcEditButtonViewInfo* AInfo = AViewInfo->Buttons(ASlot);
    AInfo->Index = i;
    AInfo->Style = AStyle;
    // Comes before the state is chosen, which needs VisibleBounds, and cuts the button's width off
    // R for the next one.
    CalculateButtonViewInfo(ACanvas, AViewInfo, R, ASlot);
    // CaptureButtonIndex is an index into the collection, so it is compared with i and not with
    // the slot.
    bool ACapturing = CaptureButtonIndex == i;
    if (!Enabled) {
      AInfo->State = ebstDisabled;
    } else if (!IsButtonReallyPressed(ASlot) && (IsDesigning || !PtInRect(AInfo->VisibleBounds, P))) {
      AInfo->State = ebstNormal;
    } else if ((AShift & AAnyKey) == 0 && !ACapturing) {
      // Under the pointer with no key or mouse button down.
      AInfo->State = ebstHot;
      AViewInfo->HotButton = ASlot;
    } else if ((ALeftDown && (APrevPressed == ASlot || (AIsMouseEvent && AButton == mbLeft))) || ACapturing) {
      // Pressed means the left button is down and either this slot was pressed before or this is a
      // left-button mouse event; a button holding the capture needs neither. With the left button
      // held from elsewhere and no such event, the button falls through to normal.
      AInfo->State = ebstPressed;
      AViewInfo->PressedButton = ASlot;
    } else {
      AInfo->State = ebstNormal;
    }
    // A capturing button stays active even while the pointer has left it and its state is back to
    // normal.
    if (AInfo->State == ebstPressed || ACapturing) AViewInfo->HasActiveButton = true;
    // The themed state is derived from State and so must follow it.
    SetButtonThemedState(AInfo, AThemed);
    --ASlot;
  }

  // The ends of each side's group, in the order the buttons stand on screen.
  for (int ASide = 0; ASide < 2; ++ASide) {
    int AFirst = -1, ALast = -1;
    for (int s = 0; s < ACount; ++s) {
      TqcEditButtonViewInfo* AInfo = AViewInfo->Buttons(s);
      AInfo->IsLeftmost = AInfo->IsLeftmost && s >= 0;
      if (AInfo->LeftAlignment != (ASide == 0)) continue;
      // Positions are compared because slot order is not screen order. Of two left-aligned
      // buttons, slot 1 is placed first and stands further left than slot 0, so the first is 1 and
      // the last is 0. On equal positions the lower slot stays.
      if (AFirst < 0 || AInfo->Bounds.Left < AViewInfo->Buttons(AFirst)->Bounds.Left) AFirst = s;
      if (ALast < 0 || AInfo->Bounds.Left > AViewInfo->Buttons(ALast)->Bounds.Left) ALast = s;
    }
    // A second pass, since the ends are known only after each button of the side has been seen. A
    // side without buttons keeps -1 at both ends.
    for (int s = 0; s < ACount; ++s) {
      TqcEditButtonViewInfo* AInfo = AViewInfo->Buttons(s);
      if (AInfo->LeftAlignment != (ASide == 0)) continue;
      AInfo->IsLeftmost = s == AFirst;
      AInfo->IsRightmost = s == ALast;
    }
    (ASide == 0 ? LeftButtonFirst : RightButtonFirst) = AFirst;
    (ASide == 0 ? LeftButtonLast : RightButtonLast) = ALast;
  }

  // Hot-flat buttons reach one pixel toward the text.
  if (AStyle == btsHotFlat) {
    if (LeftButtonLast >= 0) {
      TqcEditButtonViewInfo* AInfo = AViewInfo->Buttons(LeftButtonLast);
      ++AInfo->Bounds.Right;
      // Only with buttons on one side does the text give up the pixel; with buttons on both sides
      // Bounds alone grows and the text keeps its width. For a button from 0 to 16 with text from
      // 16 to 100, the button becomes 0 to 17 and the text 17 to 100.
      if (RightButtonFirst < 0 && R.Width() > 0) {
        ++AInfo->VisibleBounds.Right;
        ++R.Left;
      }
    }
    if (RightButtonFirst >= 0) {
      TqcEditButtonViewInfo* AInfo = AViewInfo->Buttons(RightButtonFirst);
      --AInfo->Bounds.Left;
      if (LeftButtonLast < 0 && R.Width() > 0) {
        --AInfo->VisibleBounds.Left;
        --R.Right;
      }
    }
  }
  AViewInfo->ClientRect = R;
}

bool TqcCustomEditViewData::AreButtonsThemed() const {
  TqcLookAndFeel* ALookAndFeel = FStyle ? FStyle->LookAndFeel() : nullptr;
  // Asks for the button theme, not the edit theme, so the buttons and the frame can differ in
  // being themed.
  return ALookAndFeel && AreVisualStylesMustBeUsed(ALookAndFeel->NativeStyle(), totButton);
}

void TqcCustomEditViewData::SetButtonThemedState(TqcEditButtonViewInfo* AInfo, bool AThemed) const {
  // Slots are reused between calculations, so the old values are cleared before the early return.
  AInfo->ThemedPart = AInfo->ThemedState = 0;
  AInfo->IsTransparentBackground = false;
  if (!AThemed) return;
  // The push button's and the drop-down part's states share their numbers.
  static const int kThemedStates[] = {PBS_DISABLED, PBS_NORMAL, PBS_PRESSED, PBS_HOT};
  const bool ADropDown = AInfo->Kind == bkDown;
  AInfo->ThemedPart = ADropDown ? int(CP_DROPDOWNBUTTON) : int(BP_PUSHBUTTON);
  // The table is indexed by the ordinal of the button state and must keep its order: disabled,
  // normal, pressed, hot. The clamp keeps a state beyond these inside it.
  AInfo->ThemedState = kThemedStates[std::clamp(int(AInfo->State), 0, 3)];
  // The drop-down part belongs to the combo box theme, the push button to the button theme. If the
  // theme does not open, the background counts as opaque.
  if (HTHEME ATheme = OpenTheme(ADropDown ? totComboBox : totButton))
    AInfo->IsTransparentBackground =
        qcUxTheme::IsThemeBackgroundPartiallyTransparent(ATheme, AInfo->ThemedPart, AInfo->ThemedState);
}

void TqcCustomEditViewData::CalculateButtonViewInfo(TqcCanvas* ACanvas, TqcCustomEditViewInfo* AViewInfo, const TRect& R,
                                                    int AIndex) {
  TqcEditButtonViewInfo* AInfo = AViewInfo->Buttons(AIndex);
  // Index and Style must already be set by the caller: Index finds the button here, and Style
  // decides its width in CalculateButtonBounds.
  TqcEditButton* AButton = FProperties->Buttons()->Items(AInfo->Index);
  AInfo->Default = AButton->Default();
  AInfo->Glyph = AButton->HasGlyph() ? AButton->Glyph() : nullptr;
  AInfo->Kind = AButton->Kind();
  AInfo->LeftAlignment = AButton->LeftAlignment();
  AInfo->Width = AButton->Width();
  AInfo->IsInplace = FIsInplace;
  AInfo->BackgroundColor = AViewInfo->BackgroundColor();
  TqcEditButtonTransparency ATransparency = FStyle ? FStyle->ButtonTransparency() : ebtNone;
  // With ebtInactive a button is transparent until the pointer is over the editor; the focus makes
  // no difference here.
  AInfo->Transparent = ATransparency == ebtAlways || (ATransparency == ebtInactive && !(EditState & edsHot));
  CalculateButtonContent(AInfo);
  // The rectangle left for the text shrinks by each button placed.
  CalculateButtonBounds(ACanvas, AViewInfo, const_cast<TRect&>(R), AIndex);
}

void TqcCustomEditViewData::CalculateButtonBounds(TqcCanvas* ACanvas, TqcCustomEditViewInfo* AViewInfo, TRect& R,
                                                  int AIndex) {
  (void)ACanvas;
  TqcEditButtonViewInfo* AInfo = AViewInfo->Buttons(AIndex);
  // Once earlier buttons have used up the room, the rest get empty rectangles, which the pointer
  // cannot hit.
  if (R.IsEmpty()) {
    AInfo->Bounds = AInfo->VisibleBounds = TRect();
    return;
  }
  int AWidth = GetButtonNeededWidth(FProperties->Buttons()->Items(AInfo->Index), AInfo->Style);
  // A button wider than the room keeps its full Bounds and is cut only in VisibleBounds. With 10
  // pixels left, a 16-pixel button has 16 and 10, and R is then empty; subtracting the full width
  // would turn R inside out.
  int AClipped = std::min(AWidth, R.Width());
  if (AInfo->LeftAlignment) {
    AInfo->Bounds = TRect(R.Left, R.Top, R.Left + AWidth, R.Bottom);
    AInfo->VisibleBounds = TRect(R.Left, R.Top, R.Left + AClipped, R.Bottom);
    R.Left += AClipped;
  } else {
    AInfo->Bounds = TRect(R.Right - AWidth, R.Top, R.Right, R.Bottom);
    AInfo->VisibleBounds = TRect(R.Right - AClipped, R.Top, R.Right, R.Bottom);
    R.Right -= AClipped;
  }
}

void TqcCustomEditViewData::GetContentSizeCorrection(TqcCanvas* ACanvas, TqcCustomEditViewInfo* AViewInfo,
                                                     TSize& ASize, TSize& AMinSize) {
  (void)ACanvas;
  TRect AExtent;
  GetClientExtent(AViewInfo, AExtent);
  // The extent is added to ASize, which the caller must have set beforehand.
  ASize.cx += AExtent.Left + AExtent.Right;
  ASize.cy += AExtent.Top + AExtent.Bottom;
  if (!FProperties) return;
  TqcEditButtons* AButtons = FProperties->Buttons();
  for (int i = 0; i < AButtons->Count(); ++i) {
    TqcEditButton* AButton = AButtons->Items(i);
    if (!AButton->Visible() || AButton->Kind() != bkGlyph || !AButton->HasGlyph()) continue;
    // Only visible glyph buttons ask for height. The frame is always reckoned as bts3D, so a
    // 16-pixel glyph asks for 20 in any button style and the height does not depend on it.
    AMinSize.cy = std::max(AMinSize.cy, AButton->Glyph()->Height() + qcGetEditButtonFrameWidth(bts3D));
  }
}

void TqcCustomEditViewData::GetEditConstantPartSize(TqcCanvas* ACanvas, const TqcEditSizeProperties& ASizeProperties,
                                                    TSize& ASize, TSize& AMinContentSize) {
  (void)ASizeProperties;
  // Cleared because GetContentSizeCorrection adds to the one and takes the maximum with the other.
  ASize = TSize{0, 0};
  AMinContentSize = TSize{0, 0};
  GetContentSizeCorrection(ACanvas, nullptr, ASize, AMinContentSize);
  if (!FProperties) return;
  // Takes border state 1 or 0 and never 2, so the button style used for measuring does not change
  // when the pointer moves over the editor.
  TqcEditBorderStyle AEffective = GetBorderStyle(FStyle && FStyle->HotTrack() && !FIsInplace ? 1 : 0);
  TqcEditButtonStyle AStyle =
      qcEditViewInfoImpl::ResolveButtonStyle(FStyle ? FStyle->ButtonStyle() : btsDefault, AEffective, BorderStyle);
  TqcEditButtons* AButtons = FProperties->Buttons();
  for (int i = 0; i < AButtons->Count(); ++i) {
    if (AButtons->Items(i)->Visible()) ASize.cx += GetButtonNeededWidth(AButtons->Items(i), AStyle);
  }
}

TSize TqcCustomEditViewData::GetEditContentSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                                                const TqcEditSizeProperties& ASizeProperties) {
  (void)ACanvas, (void)AEditValue, (void)ASizeProperties;
  // This class has no content of its own, so GetEditSize returns just the borders, the buttons and
  // the minimum content size.
  return TSize{0, 0};
}

TSize TqcCustomEditViewData::GetEditSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                                         const TqcEditSizeProperties& ASizeProperties) {
  TSize ASize, AMinContent;
  GetEditConstantPartSize(ACanvas, ASizeProperties, ASize, AMinContent);
  TqcEditSizeProperties AContentProperties = ASizeProperties;
  bool AConstantTooWide = false;
  // A negative MaxWidth means no limit. Otherwise the content may use what borders and buttons
  // leave: with a limit of 100 and a constant part of 30 it gets 70, and with a constant part of
  // 120 it gets 0.
  if (ASizeProperties.MaxWidth >= 0) {
    AConstantTooWide = ASize.cx > ASizeProperties.MaxWidth;
    AContentProperties.MaxWidth = AConstantTooWide ? 0 : ASizeProperties.MaxWidth - ASize.cx;
  }
  // Measured even when no width is left, because its height still counts.
  TSize AContent = GetEditContentSize(ACanvas, AEditValue, AContentProperties);
  AContent.cx = std::max(AContent.cx, AMinContent.cx);
  AContent.cy = std::max(AContent.cy, AMinContent.cy);
  ASize.cy += AContent.cy;
  // Here the constant part alone exceeds the limit, so the width is cut to the limit itself.
  if (AConstantTooWide) ASize.cx = ASizeProperties.MaxWidth;
  else ASize.cx += AContent.cx;
  return ASize;
}

// ================================================================ properties' classes

TqcCustomEditViewDataClass TqcCustomEditProperties::GetViewDataClass() const {
  return qcEditViewDataClass<TqcCustomEditViewData>();
}

// The published TqcEditStyle, not its base TqcCustomEditStyle, which publishes no properties of
// its own.
TqcContainerStyleClass TqcCustomEditProperties::GetStyleClass() const { return qcContainerStyleClass<TqcEditStyle>(); }

TqcContainerViewInfoClass TqcCustomEditProperties::GetViewInfoClass() const {
  return qcContainerViewInfoClass<TqcCustomEditViewInfo>();
}

TSize TqcCustomEditProperties::GetEditSize(TqcCanvas* ACanvas, TqcCustomEditStyle* AStyle, bool AIsInplace,
                                           const Variant& AEditValue, const TqcEditSizeProperties& ASizeProperties) {
  // The view data serves this one measurement and is freed on every way out, including an
  // exception.
  std::unique_ptr<TqcCustomEditViewData> AViewData(CreateViewData(AStyle, AIsInplace));
  // Without view data there is nothing to measure with, and the size is zero.
  if (!AViewData) return TSize{0, 0};
  return AViewData->GetEditSize(ACanvas, AEditValue, ASizeProperties);
}
