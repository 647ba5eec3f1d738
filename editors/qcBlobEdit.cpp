// The blob edit: properties, the one-line view (icon or excerpt), the popup
// memo and image with their Close/Cancel and OK buttons, and the rules that
// decide whether closing the popup changes the value.
#include "editors/qcBlobEdit.h"

#include <algorithm>

#include "editors/qcButtons.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Windows.h"

namespace qcBlobEditDetail {

// The static lives inside the function, so it is made on the first call and needs no start-up
// order. qcBlobEditImages fills it, and qcFinalizeBlobEdit empties it before the program's own
// statics are destroyed.
std::unique_ptr<TImageList>& BlobImageList() {
  static std::unique_ptr<TImageList> AList;
  return AList;
}

// True only between qcInitializeBlobEdit and qcFinalizeBlobEdit; qcBlobEditImages loads nothing
// while it is false.
bool& BlobUnitStarted() {
  static bool AStarted = false;
  return AStarted;
}

// The order is part of the icon arithmetic: each kind has its null picture at an even index and
// the filled one right after it. BaseIconIndex and GetIconIndex count on these positions, so a new
// kind goes at the end as a pair.
const char* const kBlobImageNames[] = {"QCBMBLOB_BLOB_NULL", "QCBMBLOB_BLOB", "QCBMBLOB_MEMO_NULL", "QCBMBLOB_MEMO",
                                       "QCBMBLOB_PICT_NULL", "QCBMBLOB_PICT", "QCBMBLOB_OLE_NULL",  "QCBMBLOB_OLE"};

constexpr TColor kIconMaskColor = TColor(0x008080);
constexpr int kExcerptLength = 80;

// Both unset states of a Variant count as "no value"; this picks the null icon and the lower-case
// captions.
bool IsNullValue(const Variant& AValue) { return AValue.IsNull() || AValue.IsEmpty(); }

// Gives the index of a kind's null picture in kBlobImageNames; GetIconIndex adds 1 when there is a
// value. A filled picture is 4 + 1 = 5, QCBMBLOB_PICT. Kinds without a case of their own share the
// blob pair at 0.
int BaseIconIndex(TqcBlobEditKind AKind) {
  switch (AKind) {
    case bekMemo: return 2;
    case bekPict: return 4;
    case bekOle: return 6;
    default: return 0;
  }
}

// The text height of a font as the buttons measure it.
TSize MeasureText(const TFont* AFont, const String& AText) {
  // A one-pixel bitmap supplies a canvas to measure on, so no window handle is needed. Without a
  // font the canvas keeps its default one.
  TBitmap ABitmap(1, 1);
  if (AFont) ABitmap.Canvas().Font().Assign(AFont);
  return ABitmap.Canvas().TextExtent(AText);
}

}  // namespace qcBlobEditDetail

using namespace qcBlobEditDetail;

// Built on the first call and kept until the program ends, so the returned pointer stays the same
// and callers may hold it.
const TTypeInfo* TypeInfo_TqcBlobEditKind() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TqcBlobEditKind", {"bekAuto", "bekMemo", "bekPict", "bekOle", "bekBlob"});
  return &AInfo;
}

const TTypeInfo* TypeInfo_TqcBlobPaintStyle() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TqcBlobPaintStyle", {"bpsDefault", "bpsIcon", "bpsText"});
  return &AInfo;
}

// Makes the one-line form of a memo: leading spaces are skipped, at most kExcerptLength code
// points are kept, and control characters become spaces. Only the space itself is skipped, so a
// leading line break survives as a space: two spaces, a line break and "Hello" give " Hello".
String qcBlobMemoExcerpt(const String& AText) {
  // code points, so that a cut never splits a character
  std::u32string A = Utf8ToUtf32(AText);
  size_t AStart = 0;
  while (AStart < A.size() && A[AStart] == U' ') ++AStart;
  // For text made of spaces alone AStart equals the size, for which substr gives an empty string;
  // it would throw only beyond that.
  std::u32string AResult = A.substr(AStart, kExcerptLength);
  for (char32_t& C : AResult)
    if (C < 32) C = U' ';
  return Utf32ToUtf8(AResult);
}

// Turns the number a default values provider reports into a kind. Numbers without a case give
// bekBlob, and bekAuto is not a possible result, which lets ActualBlobEditKind promise a concrete
// kind.
TqcBlobEditKind qcBlobEditKindOf(int ADefaultBlobKind) {
  switch (ADefaultBlobKind) {
    case 2: return bekPict;
    case 3: return bekMemo;
    case 4: return bekOle;
    default: return bekBlob;
  }
}

// Loaded when an editor first draws its glyph, not at start-up; none outside
// the unit's initialisation and finalisation (the list must go while the
// window system still runs).
TCustomImageList* qcBlobEditImages() {
  std::unique_ptr<TImageList>& AList = BlobImageList();
  // Outside the started period this yields null, so callers test the result and fall back to 18 by
  // 16 for their layout. The size here and those fallbacks belong together.
  if (!AList && BlobUnitStarted()) {
    AList = std::make_unique<TImageList>(18, 16);
    for (const char* AName : kBlobImageNames) {
      TBitmap ABitmap;
      // Only the missing resource is caught here; other load errors go on to the caller.
      try {
        ABitmap.LoadFromResourceName(nullptr, AName);
      } catch (const EResNotFound&) {
        ABitmap.SetSize(18, 16);  // keeps the indexes of the others
      }
      AList->AddMasked(&ABitmap, kIconMaskColor);
    }
  }
  return AList.get();
}

// ================================================================ properties

const TClassInfo& TqcCustomBlobEditProperties::StaticClassInfo() {
  // The class information is built once, inside the static's initialiser; asking for the parent's
  // information there makes sure that the parent is built first.
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomBlobEditProperties> p;
    return p.Build("TqcCustomBlobEditProperties", &TqcCustomPopupEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcBlobEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcBlobEditProperties;
    TPublisher<T> p;
    // These properties belong to the drop-down ancestor; publishing them by name here reuses its
    // getters and setters.
    for (const char* AName : {"ImmediatePopup", "ImmediatePost", "PopupHeight", "PopupWidth", "ReadOnly"})
      TqcCustomDropDownEditProperties::PublishDropDown(p, AName);
    p.Bool("AlwaysSaveData", [](const T& A) { return A.AlwaysSaveData; }, [](T& A, bool V) { A.AlwaysSaveData = V; }, 1);
    // Goes through SetBlobEditKind rather than the field, so that loading or inspecting the
    // property also updates the edit button and sends the change notice.
    p.Enum("BlobEditKind", TypeInfo_TqcBlobEditKind(), &T::BlobEditKind,
           [](T& A, int64_t V) { A.SetBlobEditKind(TqcBlobEditKind(qcEditCheckEnumValue(TypeInfo_TqcBlobEditKind(), V))); },
           bekAuto);
    p.Enum("BlobPaintStyle", TypeInfo_TqcBlobPaintStyle(), &T::BlobPaintStyle,
           [](T& A, int64_t V) {
             A.SetBlobPaintStyle(TqcBlobPaintStyle(qcEditCheckEnumValue(TypeInfo_TqcBlobPaintStyle(), V)));
           },
           bpsIcon);
    p.Bool("MemoAutoReplace", [](const T& A) { return A.MemoAutoReplace; }, [](T& A, bool V) { A.MemoAutoReplace = V; }, 0);
    // The number is checked against the enumeration before the cast. Like the other memo and
    // picture settings, the field is written directly and sends no notice: an open popup keeps its
    // old setting, and InitializePopupControls reads the new one at the next opening.
    p.Enum("MemoCharCase", TypeInfo_TEditCharCase(), [](const T& A) { return int64_t(A.MemoCharCase); },
           [](T& A, int64_t V) { A.MemoCharCase = TEditCharCase(qcEditCheckEnumValue(TypeInfo_TEditCharCase(), V)); },
           ecNormal);
    p.Int("MemoMaxLength", [](const T& A) { return A.MemoMaxLength; }, [](T& A, int V) { A.MemoMaxLength = V; }, 0);
    p.Bool("MemoOEMConvert", [](const T& A) { return A.MemoOEMConvert; }, [](T& A, bool V) { A.MemoOEMConvert = V; }, 0);
    p.Enum("MemoScrollBars", TypeInfo_TScrollStyle(), [](const T& A) { return int64_t(A.MemoScrollBars); },
           [](T& A, int64_t V) { A.MemoScrollBars = TScrollStyle(qcEditCheckEnumValue(TypeInfo_TScrollStyle(), V)); },
           ssNone);
    p.Bool("MemoWantReturns", [](const T& A) { return A.MemoWantReturns; }, [](T& A, bool V) { A.MemoWantReturns = V; }, 1);
    p.Bool("MemoWantTabs", [](const T& A) { return A.MemoWantTabs; }, [](T& A, bool V) { A.MemoWantTabs = V; }, 1);
    p.Bool("MemoWordWrap", [](const T& A) { return A.MemoWordWrap; }, [](T& A, bool V) { A.MemoWordWrap = V; }, 1);
    p.Bool("PictureAutoSize", [](const T& A) { return A.PictureAutoSize; }, [](T& A, bool V) { A.PictureAutoSize = V; }, 1);
    p.Str("PictureFilter", [](const T& A) { return A.PictureFilter; }, [](T& A, const String& V) { A.PictureFilter = V; });
    p.Str("PictureGraphicClassName", [](const T& A) { return A.PictureGraphicClassName; },
          [](T& A, const String& V) { A.PictureGraphicClassName = V; });
    p.Enum("PictureTransparency", TypeInfo_TqcImageTransparency(), [](const T& A) { return int64_t(A.PictureTransparency); },
           [](T& A, int64_t V) {
             A.PictureTransparency = TqcImageTransparency(qcEditCheckEnumValue(TypeInfo_TqcImageTransparency(), V));
           },
           gtDefault);
    p.Bool("ShowExPopupItems", [](const T& A) { return A.ShowExPopupItems; }, [](T& A, bool V) { A.ShowExPopupItems = V; }, 1);
    p.Bool("ShowPicturePopup", [](const T& A) { return A.ShowPicturePopup; }, [](T& A, bool V) { A.ShowPicturePopup = V; }, 1);
    return p.Build("TqcBlobEditProperties", &TqcCustomBlobEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

// The lock is held to the end of the constructor, across the setters below. The ancestor must
// already have made button 0, since it is used without a check of the count.
TqcCustomBlobEditProperties::TqcCustomBlobEditProperties(TPersistent* AOwner) : TqcCustomPopupEditProperties(AOwner) {
  TqcEditPropertiesChangedLock ALock(*this);
  SetImmediatePopup(true);
  SetPopupMinWidth(160);
  // The minimum width and height are starting values; InitializePopupControls later replaces the
  // width with one worked out from the buttons.
  SetPopupMinHeight(140);
  // the edit button follows the (automatic) kind
  Buttons()->Items(0)->SetKind(bkEllipsis);
}

// This and the next three overrides tie the properties to their editor, view data, view info and
// popup window; a descendant that replaces one of them must keep it compatible with the casts in
// this unit.
TqcCustomEditClass TqcCustomBlobEditProperties::ContainerClass() { return qcEditClass<TqcBlobEdit>(); }

TqcCustomEditViewDataClass TqcCustomBlobEditProperties::GetViewDataClass() const {
  return qcEditViewDataClass<TqcBlobEditViewData>();
}

TqcContainerViewInfoClass TqcCustomBlobEditProperties::GetViewInfoClass() const {
  return qcContainerViewInfoClass<TqcBlobEditViewInfo>();
}

// The window is newly allocated on each call and no pointer to it is kept here; the caller takes
// it over.
TqcCustomEditPopupWindow* TqcCustomBlobEditProperties::CreatePopupWindowObject(TqcCustomDropDownEdit* AEdit) const {
  return new TqcBlobEditPopupWindow(AEdit);
}

// Changes the kind, the look of the edit button and, for pictures, the graphic class as one
// update. The button follows Value itself, not the resolved kind, so bekAuto shows bkEllipsis
// whatever the provider says.
void TqcCustomBlobEditProperties::SetBlobEditKind(TqcBlobEditKind Value) {
  if (FBlobEditKind == Value) return;
  FBlobEditKind = Value;
  BeginUpdate();
  try {
    // The button collection can be emptied by its user, so the first item is not taken for
    // granted.
    if (Buttons()->Count() > 0)
      Buttons()->Items(0)->SetKind(Value == bekMemo || Value == bekPict ? bkDown : bkEllipsis);
    // loose properties have no editor to remember a picture's class
    if (Value == bekPict && !dynamic_cast<TqcCustomEdit*>(Owner())) PictureGraphicClassName = "TBitmap";
    Changed();
  } catch (...) {
    // The update count must be balanced on the failing path too, or later changes would stay held
    // back.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcCustomBlobEditProperties::SetBlobPaintStyle(TqcBlobPaintStyle Value) {
  if (FBlobPaintStyle == Value) return;
  FBlobPaintStyle = Value;
  Changed();
}

// Resolves bekAuto: an explicit kind wins, then the provider's default blob kind, then bekBlob
// when there is no provider. Code that chooses a behaviour should ask this and not the
// BlobEditKind property, which may still be bekAuto.
TqcBlobEditKind TqcCustomBlobEditProperties::ActualBlobEditKind() const {
  if (FBlobEditKind != bekAuto) return FBlobEditKind;
  IqcEditDefaultValuesProvider* AProvider = IDefaultValuesProvider();
  return AProvider ? qcBlobEditKindOf(int(AProvider->DefaultBlobKind())) : bekBlob;
}

// Copies the settings under one update. A source of another class, or null, fails the cast and is
// left to the ancestor.
void TqcCustomBlobEditProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomBlobEditProperties*>(Source);
  if (!ASource) {
    TqcCustomPopupEditProperties::Assign(Source);
    return;
  }
  TUpdateGuard<TqcCustomBlobEditProperties> AUpdate(*this);
  TqcCustomPopupEditProperties::Assign(Source);
  AlwaysSaveData = ASource->AlwaysSaveData;
  // Must come before PictureGraphicClassName is copied: for bekPict on loose properties this
  // setter writes "TBitmap" there, and the later line puts the source's own name back.
  SetBlobEditKind(ASource->FBlobEditKind);
  SetBlobPaintStyle(ASource->FBlobPaintStyle);
  MemoAutoReplace = ASource->MemoAutoReplace;
  MemoCharCase = ASource->MemoCharCase;
  MemoMaxLength = ASource->MemoMaxLength;
  MemoOEMConvert = ASource->MemoOEMConvert;
  MemoScrollBars = ASource->MemoScrollBars;
  MemoWantReturns = ASource->MemoWantReturns;
  MemoWantTabs = ASource->MemoWantTabs;
  MemoWordWrap = ASource->MemoWordWrap;
  PictureAutoSize = ASource->PictureAutoSize;
  PictureFilter = ASource->PictureFilter;
  PictureGraphicClassName = ASource->PictureGraphicClassName;
  PictureTransparency = ASource->PictureTransparency;
  ShowExPopupItems = ASource->ShowExPopupItems;
  ShowPicturePopup = ASource->ShowPicturePopup;
  OnAssignPicture = ASource->OnAssignPicture;
}

void TqcCustomBlobEditProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText) const {
  GetDisplayText(AEditValue, DisplayText, false);
}

// Gives text by the resolved kind alone and ignores the paint style, unlike GetDrawText. A null
// value gives empty text.
void TqcCustomBlobEditProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText, bool AFullText) const {
  DisplayText.clear();
  if (IsNullValue(AEditValue)) return;
  switch (ActualBlobEditKind()) {
    case bekMemo:
      // A memo kind whose value is not a string leaves the text empty and does not attempt a
      // conversion.
      if (AEditValue.VType() == varString)
        DisplayText = AFullText ? AEditValue.AsString() : qcBlobMemoExcerpt(AEditValue.AsString());
      break;
    case bekPict: DisplayText = "(PICTURE)"; break;
    case bekOle: DisplayText = "OLE"; break;
    default: DisplayText = "BLOB"; break;
  }
}

// The result depends on the paint style: with icons the text is cleared, otherwise it comes from
// GetDrawText.
void TqcCustomBlobEditProperties::DisplayValueToDisplayText(String& Text) const {
  // Only the paint style decides whether the index is negative, so a null value serves as well as
  // any other for the question "is an icon drawn?".
  if (GetIconIndex(Variant::Null()) >= 0) {
    Text.clear();
    return;
  }
  // With an editor as owner its edit value is used and the incoming Text is dropped, because the
  // draw text depends on the raw value. Loose properties have only Text, and empty text there
  // counts as null.
  if (auto* AEdit = dynamic_cast<TqcCustomEdit*>(Owner())) Text = GetDrawText(AEdit->EditValue());
  else Text = GetDrawText(Text.empty() ? Variant::Null() : Variant(Text));
}

// Gives the text the view draws for a value. With bpsText only string memos have text; with
// bpsDefault memos and pictures show a fixed word, in lower case for null and upper case for a
// value; with icons the text is empty. AFullText gives a string memo in full in each style.
String TqcCustomBlobEditProperties::GetDrawText(const Variant& AEditValue, bool AFullText) const {
  const TqcBlobEditKind AKind = ActualBlobEditKind();
  const bool AString = !IsNullValue(AEditValue) && AEditValue.VType() == varString;
  switch (FBlobPaintStyle) {
    case bpsText:
      if (AKind != bekMemo || !AString) return String();
      return AFullText ? AEditValue.AsString() : qcBlobMemoExcerpt(AEditValue.AsString());
    case bpsDefault:
      if (AKind == bekMemo) {
        if (AFullText && AString) return AEditValue.AsString();
        return IsNullValue(AEditValue) ? "(memo)" : "(MEMO)";
      }
      if (AKind == bekPict) return IsNullValue(AEditValue) ? "(picture)" : "(PICTURE)";
      return String();
    // The icon style: the icon stands in for the text, but a caller that asks for the full text
    // still gets the memo's contents.
    default:
      if (AFullText && AKind == bekMemo && AString) return AEditValue.AsString();
      return String();
  }
}

// Returns -1 when the style draws no icon, which other methods use as the test for it. A memo that
// holds a value gives 2 + 1 = 3, QCBMBLOB_MEMO.
int TqcCustomBlobEditProperties::GetIconIndex(const Variant& AEditValue) const {
  if (FBlobPaintStyle != bpsIcon) return -1;
  return BaseIconIndex(ActualBlobEditKind()) + (IsNullValue(AEditValue) ? 0 : 1);
}

// ================================================================ view

void TqcBlobEditViewInfo::Assign(const TqcContainerViewInfo& Source) {
  // The ancestor copies what the two classes share; the icon's fields exist only in a blob source.
  TqcCustomTextEditViewInfo::Assign(Source);
  if (auto* ASource = dynamic_cast<const TqcBlobEditViewInfo*>(&Source)) {
    IconRect = ASource->IconRect;
    IconIndex = ASource->IconIndex;
  }
}

void TqcBlobEditViewInfo::Offset(int DX, int DY) {
  TqcCustomTextEditViewInfo::Offset(DX, DY);
  // IconRect is in the same coordinates as the other rectangles, so it has to move with them or
  // the icon would stay behind when the cell shifts.
  OffsetRect(IconRect, DX, DY);
}

// Draws the icon first and then lets the ancestor paint the background, border and text around it.
void TqcBlobEditViewInfo::Paint(TqcCanvas& ACanvas) {
  if (!ACanvas.RectVisible(Bounds)) return;
  TCustomImageList* AImages = qcBlobEditImages();
  // Covers three cases without an icon: a text style (index -1), no image list outside the unit's
  // started period, and an index beyond the list.
  if (IconIndex >= 0 && AImages && IconIndex < AImages->Count()) {
    TRect AClip;
    // A cell smaller than the icon must not let it spill over the border or into the next cell, so
    // drawing is limited to the part inside the text area.
    IntersectRect(AClip, IconRect, TextRect);
    ACanvas.SaveClipRegion();
    ACanvas.IntersectClipRect(AClip);
    // In the opaque case the background colour is passed along because the ancestor's fill will
    // leave this rectangle out.
    if (Transparent) AImages->Draw(*ACanvas.Canvas(), IconRect.Left, IconRect.Top, IconIndex, Enabled);
    else qcEditDrawImage(ACanvas, AImages, IconIndex, IconRect.TopLeft(), BackgroundColor(), Enabled);
    // The restore has to come before the exclusion below; the other way round it would undo the
    // exclusion, and the ancestor's fill would cover the icon.
    ACanvas.RestoreClipRegion();
    // the background fill leaves the icon alone
    if (!Transparent) ACanvas.ExcludeClipRect(AClip);
  }
  TqcCustomTextEditViewInfo::Paint(ACanvas);
}

// Disabled text gets an engraved look: a highlight copy one pixel right and down is drawn first,
// then the normal text over it. Selected text is left without the copy.
void TqcBlobEditViewInfo::DrawText(TqcCanvas& ACanvas) const {
  if (!Enabled && !IsSelected) {
    TqcTextEditPaintInfo AEngraving = *this;
    AEngraving.TextColor = clBtnHighlight;
    AEngraving.HasSelection = false;
    OffsetRect(AEngraving.TextRect, 1, 1);
    DrawEditText(ACanvas, AEngraving);
  }
  TqcCustomTextEditViewInfo::DrawText(ACanvas);
}

// Null when the properties are of another class; the callers then either use the ancestor's
// behaviour or leave the view info as it is.
TqcCustomBlobEditProperties* TqcBlobEditViewData::BlobProperties() const {
  return dynamic_cast<TqcCustomBlobEditProperties*>(Properties());
}

// The ancestor runs first because the icon's place is worked out from the TextRect it fills in.
void TqcBlobEditViewData::Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TMouseButton AButton,
                                    TShiftState AShift, TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
  TqcCustomDropDownEditViewData::Calculate(ACanvas, ABounds, P, AButton, AShift, AViewInfo, AIsMouseEvent);
  auto* AInfo = dynamic_cast<TqcBlobEditViewInfo*>(AViewInfo);
  if (!AInfo) return;
  // the icon is centred in the text area
  const int W = qcBlobEditImages() ? qcBlobEditImages()->Width() : 18;
  const int H = qcBlobEditImages() ? qcBlobEditImages()->Height() : 16;
  const TRect& AText = AInfo->TextRect;
  // With an 18-pixel icon, text that starts at 10 and is 100 wide puts the icon at 10 + (100 - 18)
  // / 2 = 51. In a text area 10 wide the offset is -4, so the icon starts left of it and Paint
  // clips the excess.
  AInfo->IconRect = Bounds(AText.Left + (AText.Width() - W) / 2, AText.Top + (AText.Height() - H) / 2, W, H);
  // the value is never typed over: the view draws the icon or the text itself
  AInfo->InnerEditRect.Right = AInfo->InnerEditRect.Left;
  AInfo->InnerEditShowsText = false;
  // Without an editor there is no value to ask for here; the icon and text are then set through
  // EditValueToDrawValue.
  if (Edit) SetDrawValue(Edit->EditValue(), AInfo);
}

// Sets either an icon or a text, so the two are not drawn over each other.
void TqcBlobEditViewData::SetDrawValue(const Variant& AEditValue, TqcBlobEditViewInfo* AInfo) const {
  TqcCustomBlobEditProperties* AProperties = BlobProperties();
  if (!AProperties) return;
  AInfo->IconIndex = AProperties->GetIconIndex(AEditValue);
  AInfo->Text = AInfo->IconIndex >= 0 ? String() : AProperties->GetDrawText(AEditValue);
  // The text may have changed, so a row count worked out for the old one must not be used again.
  AInfo->IsTextRowsCalculated = false;
}

// Uses the draw text, which is empty with the icon style and an excerpt for a memo with bpsText.
String TqcBlobEditViewData::GetDisplayTextOf(const Variant& AEditValue) {
  TqcCustomBlobEditProperties* AProperties = BlobProperties();
  return AProperties ? AProperties->GetDrawText(AEditValue) : TqcCustomDropDownEditViewData::GetDisplayTextOf(AEditValue);
}

void TqcBlobEditViewData::DisplayValueToDrawValue(const Variant& ADisplayValue, TqcCustomTextEditViewInfo* AViewInfo) {
  auto* AInfo = dynamic_cast<TqcBlobEditViewInfo*>(AViewInfo);
  if (!AInfo || !BlobProperties()) {
    TqcCustomDropDownEditViewData::DisplayValueToDrawValue(ADisplayValue, AViewInfo);
    return;
  }
  // The display value is not used: the choice of icon and text needs the raw value. Without an
  // editor the view is drawn as null.
  SetDrawValue(Edit ? Edit->EditValue() : Variant::Null(), AInfo);
}

// Here the value comes from the caller, so one view data can serve many values, with or without an
// editor.
void TqcBlobEditViewData::EditValueToDrawValue(TqcCanvas* ACanvas, const Variant& AEditValue,
                                               TqcCustomEditViewInfo* AViewInfo) {
  auto* AInfo = dynamic_cast<TqcBlobEditViewInfo*>(AViewInfo);
  if (!AInfo || !BlobProperties()) {
    TqcCustomDropDownEditViewData::EditValueToDrawValue(ACanvas, AEditValue, AViewInfo);
    return;
  }
  SetDrawValue(AEditValue, AInfo);
}

// With the icon style the ancestor's size is widened by the icon's width, using the same fallback
// of 18 as Calculate.
TSize TqcBlobEditViewData::GetEditContentSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                                              const TqcEditSizeProperties& ASizeProperties) {
  TSize ASize = TqcCustomDropDownEditViewData::GetEditContentSize(ACanvas, AEditValue, ASizeProperties);
  if (TqcCustomBlobEditProperties* AProperties = BlobProperties(); AProperties && AProperties->BlobPaintStyle() == bpsIcon)
    ASize.cx += qcBlobEditImages() ? qcBlobEditImages()->Width() : 18;
  return ASize;
}

// ================================================================ popup contents

TqcPopupMemo::TqcPopupMemo(TqcCustomBlobEdit* AEdit) : TqcMemo(nullptr, false), FEdit(AEdit) {}

// The editor looks at the key first, since some keys close the popup. When it answers true the key
// is used up and the memo must not see it.
void TqcPopupMemo::DoEditKeyDown(Word& Key, TShiftState Shift) {
  if (FEdit && FEdit->PopupContentKeyDown(Key, Shift)) return;
  TqcMemo::DoEditKeyDown(Key, Shift);
}

// FEdit is a plain back pointer: the editor owns this control through FContent and frees it, so
// there is nothing to release here.
TqcPopupImage::TqcPopupImage(TqcCustomBlobEdit* AEdit) : TqcImage(nullptr, false), FEdit(AEdit) {}

void TqcPopupImage::DoEditKeyDown(Word& Key, TShiftState Shift) {
  if (FEdit && FEdit->PopupContentKeyDown(Key, Shift)) return;
  TqcImage::DoEditKeyDown(Key, Shift);
}

// ================================================================ the editor

const TClassInfo& TqcCustomBlobEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomBlobEdit> p;
    return p.Build("TqcCustomBlobEdit", &TqcCustomPopupEdit::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcBlobEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcBlobEdit> p;
    p.Obj("Properties", [](const TqcBlobEdit& E) { return E.Properties(); },
          [](TqcBlobEdit& E, TObject* V) {
            // Assigning copies the settings into the editor's own properties and does not take
            // over the object. With a repository item the shared properties are in force, so the
            // assignment is skipped.
            if (!E.RepositoryItem() && V) E.OwnProperties()->Assign(dynamic_cast<TPersistent*>(V));
          },
          &TqcBlobEditProperties::StaticClassInfo());
    return p.Build("TqcBlobEdit", &TqcCustomBlobEdit::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomBlobEdit::TqcCustomBlobEdit(TComponent* AOwner, bool AIsInplace)
    : TqcCustomPopupEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcBlobEditProperties>()) {}

// Lets a descendant bring its own properties class; it should derive from
// TqcCustomBlobEditProperties, whose members the editor uses.
TqcCustomBlobEdit::TqcCustomBlobEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass)
    : TqcCustomPopupEdit(AOwner, AIsInplace, APropertiesClass) {}

TqcCustomBlobEdit::~TqcCustomBlobEdit() {
  // Popup control data still held is given back while the content exists, before the controls are
  // destroyed.
  if (IsPopupControlHeld()) RestorePopupControlData();
  DestroyPopupControls();
}

void TqcCustomBlobEdit::BeforeDestruction() {
  TqcCustomPopupEdit::BeforeDestruction();
  // The controls go while the editor is still a complete object. The destructor calls the same
  // method again and then finds the pointers empty.
  DestroyPopupControls();
}

void TqcCustomBlobEdit::DestroyPopupControls() {
  // The properties must let go of the content before it is freed, or they would point at a dead
  // control. The comparison matters for shared properties, which may hold another editor's content
  // by now.
  if (ActiveProperties() && FContent && ActiveProperties()->PopupControl() == FContent.get())
    ActiveProperties()->SetPopupControl(nullptr);
  FOKButton.reset();
  FCancelButton.reset();
  FContent.reset();
}

// Only memos and pictures have popup contents; for other kinds InitializePopupControls makes
// nothing.
bool TqcCustomBlobEdit::CanDropDown() {
  const TqcBlobEditKind AKind = ActiveProperties()->ActualBlobEditKind();
  return (AKind == bekMemo || AKind == bekPict) && TqcCustomPopupEdit::CanDropDown();
}

// Prepares the contents before the ancestor starts the popup.
void TqcCustomBlobEdit::DoInitPopup() {
  TqcDestroyWatch AWatch(this);
  {
    // While FBusy is set ContentChanged does nothing, so loading the value does not count as an
    // edit by the user. The scope ends before the ancestor's part runs.
    TqcEditFlagScope AScope(FBusy, true);
    InitializePopupControls();
  }
  if (AWatch.Gone()) return;
  TqcCustomPopupEdit::DoInitPopup();
}

// Also called when the properties or the style change, at which time the content and the buttons
// may not exist yet; hence the null checks.
void TqcCustomBlobEdit::SyncPopupAppearance() {
  TqcCustomEditStyle* AStyle = EditStyle();
  TFont* AFont = AStyle ? AStyle->Font() : nullptr;
  if (auto* AMemo = PopupMemo()) {
    if (AFont) AMemo->Style()->SetFont(AFont);
    if (AStyle) AMemo->Style()->SetColor(AStyle->Color());
  }
  for (TqcButton* AButton : {FCancelButton.get(), FOKButton.get()}) {
    if (!AButton) continue;
    if (AFont) {
      AButton->Font().Assign(AFont);
      // the caption stands on the button's face, not on the editor's colour:
      // a grid cell of a selected row gives its editor white text, which
      // would vanish on the face
      AButton->Font().SetColor(clBtnText);
    }
    if (AStyle) AButton->SetLookAndFeel(AStyle->LookAndFeel());
  }
}

// Makes the popup's contents and buttons or brings them up to date at each opening. The content
// control is kept from one opening to the next and replaced only when the kind asks for the other
// class; its settings and value are loaded anew each time.
void TqcCustomBlobEdit::InitializePopupControls() {
  TqcCustomBlobEditProperties* AProperties = ActiveProperties();
  const TqcBlobEditKind AKind = AProperties->ActualBlobEditKind();
  // Decides between a viewer with one Close button and an editor with Cancel and OK.
  const bool AReadOnly = AProperties->ReadOnly() || !CanModify();
  // A leftover flag or result from an earlier opening would decide how this one ends, so both
  // start clean.
  FContentModified = false;
  FCloseResult = mrNone;
  if (AKind == bekMemo) {
    if (!PopupMemo()) {
      FContent.reset();
      FContent = std::make_unique<TqcPopupMemo>(this);
      // shown only while in the popup
      FContent->SetVisible(false);
    }
    TqcPopupMemo* AMemo = PopupMemo();
    AMemo->SetParent(PopupWindow());
    AMemo->Style()->SetBorderStyle(cbsNone);
    TqcMemoProperties* P = AMemo->Properties();
    P->SetCharCase(AProperties->MemoCharCase);
    P->SetMaxLength(AProperties->MemoMaxLength);
    P->SetOEMConvert(AProperties->MemoOEMConvert);
    P->SetScrollBars(AProperties->MemoScrollBars);
    P->SetWantReturns(AProperties->MemoWantReturns);
    P->SetWantTabs(AProperties->MemoWantTabs);
    P->SetWordWrap(AProperties->MemoWordWrap);
    P->SetReadOnly(AReadOnly);
    AProperties->SetPopupSysPanelStyle(true);
    AProperties->SetPopupAutoSize(false);
    AProperties->SetPopupControl(AMemo);
    {
      // From the second opening on, the OnChange handler of the first is still attached, so
      // loading the value could be taken for an edit; the lock and FBusy together guard against
      // that.
      TqcEditChangeEventsLock ALock(AMemo);
      AMemo->SetEditValue(EditValue());
      ALock.Release();
    }
    AMemo->Style()->LookAndFeel()->Assign(PopupControlsLookAndFeel());
    AMemo->Properties()->OnChange = [this](TObject*) { ContentChanged(); };
  } else if (AKind == bekPict) {
    if (!PopupImage()) {
      FContent.reset();
      FContent = std::make_unique<TqcPopupImage>(this);
      FContent->SetVisible(false);
    }
    TqcPopupImage* AImage = PopupImage();
    AImage->SetParent(PopupWindow());
    AImage->Style()->SetBorderStyle(cbsNone);
    TqcImageProperties* P = static_cast<TqcImageProperties*>(AImage->ActiveProperties());
    P->SetStretch(true);
    P->SetCustomFilter(AProperties->PictureFilter);
    P->SetGraphicTransparency(AProperties->PictureTransparency);
    TqcPopupMenuItems AItems = qcDefaultPopupMenuItems;
    // ShowPicturePopup off removes all menu items and wins over ShowExPopupItems, which takes away
    // only load and save.
    if (!AProperties->ShowPicturePopup) AItems = 0;
    else if (!AProperties->ShowExPopupItems)
      AItems = TqcPopupMenuItems(AItems & ~(qcPopupMenuItemBit(pmiLoad) | qcPopupMenuItemBit(pmiSave)));
    P->PopupMenuLayout()->SetMenuItems(AItems);
    P->SetReadOnly(AReadOnly);
    // A class named in the properties comes first; otherwise the class of the last picture
    // accepted in this editor is used, which PopupWindowClosed remembers.
    P->SetGraphicClassName(!AProperties->PictureGraphicClassName.empty() ? AProperties->PictureGraphicClassName
                                                                         : FLastGraphicClassName);
    P->OnAssignPicture = AProperties->OnAssignPicture;
    AProperties->SetPopupControl(AImage);
    AProperties->SetPopupSysPanelStyle(true);
    {
      TqcEditChangeEventsLock ALock(AImage);
      AImage->SetEditValue(EditValue());
      ALock.Release();
    }
    AProperties->SetPopupAutoSize(AProperties->PictureAutoSize);
    if (AProperties->PictureAutoSize && AImage->Picture())
      AImage->SetBounds(0, 0, AImage->Picture()->Width() + 4, AImage->Picture()->Height() + 4);
    AImage->ActiveProperties()->OnChange = [this](TObject*) { ContentChanged(); };
  } else {
    // CanDropDown refuses the other kinds; returning here leaves them without buttons.
    return;
  }
  // the buttons
  if (!FCancelButton) {
    FCancelButton = std::make_unique<TqcButton>(nullptr);
    FCancelButton->OnClick = [this](TObject*) { ClosePopupWith(mrCancel); };
  }
  FCancelButton->SetCaption(AReadOnly ? "&Close" : "&Cancel");
  FCancelButton->Cancel = true;
  FCancelButton->ModalResult = mrCancel;
  if (AReadOnly) {
    // A missing OK button is the sign of a read-only popup, so the layout and state code below
    // tests the pointer.
    FOKButton.reset();
  } else {
    if (!FOKButton) {
      FOKButton = std::make_unique<TqcButton>(nullptr);
      FOKButton->SetCaption("&OK");
      FOKButton->OnClick = [this](TObject*) { ClosePopupWith(mrOk); };
    }
    FOKButton->ModalResult = mrOk;
    // There is nothing to accept yet; ContentChanged enables the button at the first edit.
    FOKButton->SetEnabled(false);
    FOKButton->SetDefault(false);
  }
  for (TqcButton* AButton : {FCancelButton.get(), FOKButton.get()})
    if (AButton) AButton->SetUseSystemPaint(false);
  SyncPopupAppearance();
  const TFont* AFont = EditStyle() ? EditStyle()->Font() : nullptr;
  // The height is 20/13 of the text height, rounded by MulDiv: text 13 high gives 20, text 16 high
  // gives 25.
  FButtonHeight = MulDiv(MeasureText(AFont, "Wg").cy, 20, 13);
  // The two extra digits leave room beside the caption. Both buttons take the width of the wider
  // one, so they line up.
  FButtonWidth = MeasureText(AFont, FCancelButton->Caption() + "00").cx;
  if (FOKButton) FButtonWidth = std::max(FButtonWidth, MeasureText(AFont, FOKButton->Caption() + "00").cx);
  for (TqcButton* AButton : {FCancelButton.get(), FOKButton.get()})
    if (AButton) AButton->SetBounds(0, 0, FButtonWidth, FButtonHeight);
  // Room for each button with its gap, a scroll bar and half a button height. With height 20,
  // width 50 and a scroll bar of 17, two buttons need (6 + 50) * 2 + 17 + 10 = 139, and Close
  // alone needs 83.
  const int AMinWidth =
      (FButtonHeight / 3 + FButtonWidth) * (FOKButton ? 2 : 1) + GetSystemMetrics(SM_CXVSCROLL) + FButtonHeight / 2;
  AProperties->SetPopupMinWidth(AMinWidth);
  // the panel holds the buttons with a sixth of their height above and below
  PopupWindow()->PopupViewInfo()->MinPanelHeight = FButtonHeight + FButtonHeight / 3;
}

// Runs for each change in the memo or image; the flag it sets is what allows PopupWindowClosed to
// store a value.
void TqcCustomBlobEdit::ContentChanged() {
  if (FBusy) return;
  FContentModified = true;
  if (FOKButton) {
    FOKButton->SetEnabled(true);
    FOKButton->SetDefault(true);
  }
}

void TqcCustomBlobEdit::PopupWindowShowing() {
  TqcCustomPopupEdit::PopupWindowShowing();
  TqcCustomEditPopupWindow* APopup = PopupWindow();
  for (TqcButton* AButton : {FCancelButton.get(), FOKButton.get()})
    if (AButton) {
      // The buttons are made without a parent and hidden after each close, so each showing puts
      // them into the popup window and makes them visible again.
      AButton->SetParent(APopup);
      AButton->SetVisible(true);
    }
}

TSize TqcCustomBlobEdit::GetPopupWindowClientPreferredSize() {
  // The 4 added pixels must match those in InitializePopupControls, so that the image and its
  // window agree: a 120 by 80 picture asks for 124 by 84.
  if (auto* AImage = PopupImage(); AImage && ActiveProperties()->PictureAutoSize && AImage->Picture())
    return TSize{AImage->Picture()->Width() + 4, AImage->Picture()->Height() + 4};
  return TqcCustomPopupEdit::GetPopupWindowClientPreferredSize();
}

void TqcCustomBlobEdit::PlaceButtons(const TRect& AClientRect) {
  (void)AClientRect;
  TqcCustomEditPopupWindow* APopup = PopupWindowIfMade();
  // Positions may be asked for before a popup window or its buttons exist; there is nothing to
  // place then.
  if (!APopup || !FCancelButton) return;
  TqcCustomEditPopupWindowViewInfo* AInfo = APopup->PopupViewInfo();
  const TRect APanel = AInfo->PanelRect;
  if (APanel.IsEmpty()) return;
  const bool ABottom = AInfo->GripCorner >= 2;
  // Keeps the buttons clear of the size grip, or a sixth of their height from the edge when there
  // is none.
  const int AGrip = AInfo->SizeGripRect.IsEmpty() ? FButtonHeight / 6 : AInfo->SizeGripRect.Width();
  const int ATop = APanel.Top + (APanel.Height() - FButtonHeight) / 2 - 2;
  const int ARight = APanel.Right - AGrip;
  // In a panel 26 high a button of 20 sits (26 - 20) / 2 - 2 = 1 below the panel's top; the
  // maximum stops it from rising above the panel when that is low.
  FCancelButton->SetBounds(ARight - FButtonWidth, std::max(APanel.Top, ATop), FButtonWidth, FButtonHeight);
  FCancelButton->SetAnchors(ABottom ? TAnchors(akRight | akBottom) : TAnchors(akTop | akRight));
  if (FOKButton) {
    // OK stands to the left of Cancel with a gap of a third of the height. With Cancel at 150,
    // width 50 and height 20, OK is placed at 150 - 50 - 6 = 94.
    FOKButton->SetBounds(FCancelButton->Left() - FButtonWidth - FButtonHeight / 3, FCancelButton->Top(), FButtonWidth,
                         FButtonHeight);
    FOKButton->SetAnchors(FCancelButton->Anchors());
  }
}

void TqcCustomBlobEdit::PositionPopupWindowChildren(const TRect& AClientRect) {
  TqcCustomPopupEdit::PositionPopupWindowChildren(AClientRect);
  PlaceButtons(AClientRect);
}

// Translates closing keys into a result. Escape cancels; F4 without Alt and Alt with Up or Down
// accept only with AlwaysSaveData; Ctrl+Enter accepts; plain Enter accepts for a picture, or for a
// memo that does not take returns. Other keys give false and stay with the content.
bool TqcCustomBlobEdit::PopupContentKeyDown(Word& Key, TShiftState Shift) {
  const bool AAlt = (Shift & ssAlt) != 0, ACtrl = (Shift & ssCtrl) != 0;
  TModalResult AResult = mrNone;
  if (Key == VK_ESCAPE) AResult = mrCancel;
  else if ((Key == VK_F4 && !AAlt) || ((Key == VK_UP || Key == VK_DOWN) && AAlt))
    AResult = ActiveProperties()->AlwaysSaveData ? mrOk : mrCancel;
  else if (Key == VK_RETURN && ACtrl) AResult = mrOk;
  else if (Key == VK_RETURN && (PopupImage() || !ActiveProperties()->MemoWantReturns)) AResult = mrOk;
  if (AResult == mrNone) return false;
  Key = 0;
  ClosePopupWith(AResult);
  return true;
}

void TqcCustomBlobEdit::ClosePopupWith(TModalResult AResult) {
  // The result has to be stored before the window closes, because PopupWindowClosed reads it on
  // the way.
  FCloseResult = AResult;
  if (TqcCustomEditPopupWindow* APopup = PopupWindowIfMade(); APopup && APopup->IsPopupVisible()) APopup->ClosePopup(false);
}

// The one place where the popup's content becomes the editor's value. Handlers called on the way
// may destroy the editor, so AWatch is asked before members are used again.
void TqcCustomBlobEdit::PopupWindowClosed() {
  TqcDestroyWatch AWatch(this);
  // change events wait until the value is taken, whatever happens on the way
  TqcEditChangeEventsLock ALock(this);
  TqcCustomPopupEdit::PopupWindowClosed();
  if (AWatch.Gone()) return;
  for (TqcButton* AButton : {FCancelButton.get(), FOKButton.get()})
    if (AButton) AButton->SetVisible(false);
  const TModalResult AResult = FCloseResult;
  // Taken once and cleared, so that a later close without a button or key is not judged by this
  // result.
  FCloseResult = mrNone;
  TqcCustomBlobEditProperties* AProperties = ActiveProperties();
  // Unedited content is not stored, even after OK. An explicit cancel discards the edit even with
  // AlwaysSaveData; that setting decides only when the popup closed without a result.
  const bool ASave = FContentModified && (AResult == mrOk || (AResult == mrNone && AProperties->AlwaysSaveData));
  FContentModified = false;
  // DoEditing comes last because it may refuse the edit or run handlers, and should be asked only
  // when there is something to store.
  if (ASave && !IsEditorDestroying() && !AProperties->ReadOnly() && DoEditing()) {
    if (AWatch.Gone()) return;
    if (auto* AMemo = PopupMemo()) {
      InternalSetEditValue(Variant(AMemo->Text()), false);
    } else if (auto* AImage = PopupImage()) {
      // Remembered for the next opening, when the properties name no graphic class.
      if (AImage->Picture() && AImage->Picture()->Graphic())
        FLastGraphicClassName = AImage->Picture()->Graphic()->ClassName();
      InternalSetEditValue(AImage->EditValue(), false);
    }
    if (AWatch.Gone()) return;
    SetModifiedAfterEnter(true);
    SetEditModified(true);
    DoChange();
    if (AWatch.Gone()) return;
    // Posting at once needs both permission and a passed validation; otherwise the value stays in
    // the editor as modified.
    if (AProperties->ImmediatePost && CanPostEditValue() && ValidateEdit(true)) {
      if (AWatch.Gone()) return;
      PostEditValue();
      if (AWatch.Gone()) return;
    }
  }
  // Held back until the value is stored and, where asked for, posted, so that handlers find the
  // editor in its final state.
  ALock.Release();
}

void TqcCustomBlobEdit::DoEditKeyPress(char32_t& Key) {
  TqcCustomBlobEditProperties* AProperties = ActiveProperties();
  // a character typed into the closed editor may replace the whole memo
  if (Key >= 32 && AProperties->MemoAutoReplace && AProperties->ActualBlobEditKind() == bekMemo && !DroppedDown() &&
      !AProperties->ReadOnly() && CanModify()) {
    const char32_t AChar = Key;
    TqcDestroyWatch AWatch(this);
    // Opening the popup loads the old value and clears the modified flag, so the typed character
    // has to be put in afterwards; then it counts as an edit and enables OK.
    DropDown();
    if (AWatch.Gone()) return;
    if (auto* AMemo = PopupMemo()) {
      AMemo->SetText(Utf32ToUtf8(std::u32string(1, AChar)));
      // The caret goes behind the character, so that further typing continues the text.
      AMemo->SetSelStart(1);
    }
    // The key is used up even when no memo came up, so it is not handled a second time.
    Key = 0;
    return;
  }
  TqcCustomPopupEdit::DoEditKeyPress(Key);
}

void TqcCustomBlobEdit::InternalSetEditValue(const Variant& Value, bool AValidateEditValue) {
  TqcCustomPopupEdit::InternalSetEditValue(Value, AValidateEditValue);
  // the icon follows the value (null or not) at once
  auto* AInfo = dynamic_cast<TqcBlobEditViewInfo*>(EditViewInfo());
  if (!AInfo || IsEditorDestroying()) return;
  const int AIcon = ActiveProperties()->GetIconIndex(EditValue());
  // A change from one value to another keeps the icon, and text styles stay at -1, so neither
  // repaints here. A memo going from null to a value moves from 2 to 3 and does.
  if (AIcon == AInfo->IconIndex) return;
  AInfo->IconIndex = AIcon;
  if (HandleAllocated()) qcInvalidateWinControlRect(this, AInfo->ClientRect, false);
}

void TqcCustomBlobEdit::AdjustInnerEditPosition() {
  TqcCustomPopupEdit::AdjustInnerEditPosition();
  // the inner edit keeps the focus and the keys but shows nothing: the view
  // draws the icon or the short text
  if (TWinControl* AInner = InnerControl(); AInner && AInner->Width() != 0)
    AInner->SetBounds(AInner->Left(), AInner->Top(), 0, AInner->Height());
}

void TqcCustomBlobEdit::PropertiesChanged(TObject* Sender) {
  TqcCustomPopupEdit::PropertiesChanged(Sender);
  // During destruction the content and buttons may be gone already, so their look is no longer
  // updated; the same holds for style changes below.
  if (!IsEditorDestroying()) SyncPopupAppearance();
}

void TqcCustomBlobEdit::ContainerStyleChanged(TObject* Sender) {
  TqcCustomPopupEdit::ContainerStyleChanged(Sender);
  if (!IsEditorDestroying()) SyncPopupAppearance();
}

// ================================================================ start-up

void qcInitializeBlobEdit() {
  // From here on the first glyph drawn may load the images.
  BlobUnitStarted() = true;
  qcRegisterEditProperties<TqcBlobEditProperties>("TqcBlobEditProperties", "BlobEdit|Represents the BLOB editor");
}

void qcFinalizeBlobEdit() {
  // A failure to unregister must not keep the image list from being freed below.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcBlobEditProperties>());
  } catch (...) {
  }
  // Cleared before the list is dropped, so that a late call of qcBlobEditImages gets null and does
  // not load the images again.
  BlobUnitStarted() = false;
  BlobImageList().reset();
}
