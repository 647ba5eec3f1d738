// The image editor: properties, view data and view info, and the control with
// its context menu, clipboard and picture file dialogs.
#include "editors/qcImage.h"

#include <algorithm>
#include <cstring>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/FileDialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/SysUtils.h"

namespace qcImageImpl {

// Some stores put a header of three little-endian fields before the graphic:
// 1 (2 bytes), hex 0100 (2 bytes) and the length of the rest (4 bytes).
constexpr size_t kHeaderSize = 8;

// The stored length must match exactly, so a graphic that merely starts with the same four bytes
// keeps them. In a value of 108 bytes the header counts when bytes 0 to 3 are 1, 0, 0, 1 and bytes
// 4 to 7 give 100. ReadPicture uses the answer to skip the header.
bool HasStoreHeader(const String& AData) {
  if (AData.size() < kHeaderSize) return false;
  // Goes through unsigned char because a plain char may be signed: hex C8 would widen to hex
  // FFFFFFC8 instead of 200 and spoil the ORed length.
  auto AByte = [&](size_t I) { return uint32_t(static_cast<unsigned char>(AData[I])); };
  const uint32_t ALength = AByte(4) | (AByte(5) << 8) | (AByte(6) << 16) | (AByte(7) << 24);
  return AByte(0) == 1 && AByte(1) == 0 && AByte(2) == 0 && AByte(3) == 1 && ALength == AData.size() - kHeaderSize;
}

// The images of the menu items, shared by every editor.
std::unique_ptr<TImageList>& MenuImageList() {
  // Created empty on the first call. The reference lets MenuImages fill the same pointer that
  // qcFinalizeImage resets.
  static std::unique_ptr<TImageList> AList;
  return AList;
}

// The order is fixed by BuiltInPopupMenu, which hands out image indexes 0 to 5 in the order of its
// entries, skipping the separators and the custom item.
const char* const kMenuImageNames[] = {"QCMENUIMAGE_CUT",    "QCMENUIMAGE_COPY", "QCMENUIMAGE_PASTE",
                                       "QCMENUIMAGE_DELETE", "QCMENUIMAGE_LOAD", "QCMENUIMAGE_SAVE"};

void FillMenuImages(TImageList& AList) {
  for (const char* AName : kMenuImageNames) {
    TBitmap ABitmap;
    try {
      ABitmap.LoadFromResourceName(nullptr, AName);
    } catch (const EResNotFound&) {
      ABitmap.SetSize(16, 16);  // keeps the indexes of the others
    }
    AList.AddMasked(&ABitmap, clNone);
  }
}

}  // namespace qcImageImpl

// ================================================================ enumerations

const TTypeInfo* TypeInfo_TqcImageTransparency() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TqcImageTransparency", {"gtDefault", "gtOpaque", "gtTransparent"});
  return &AInfo;
}

const TTypeInfo* TypeInfo_TqcPopupMenuItems() {
  // Static like the set's own type info, which is given its address and has to find it there
  // later.
  static const TTypeInfo AItem = MakeEnumTypeInfo(
      "TqcPopupMenuItem", {"pmiCut", "pmiCopy", "pmiPaste", "pmiDelete", "pmiLoad", "pmiSave", "pmiCustom"});
  static const TTypeInfo AInfo = MakeSetTypeInfo("TqcPopupMenuItems", &AItem);
  return &AInfo;
}

// ================================================================ read-only stream

int64_t TMemoryStreamReadOnly::Read(void* Buffer, int64_t Count) {
  // Gives what is left when less than Count remains: with 10 bytes and the position at 8, a read
  // of 4 returns 2. Seek may have gone past the end, which reads as 0 bytes.
  const int64_t ASize = int64_t(FData.size());
  if (Count <= 0 || FPos >= ASize) return 0;
  const int64_t N = std::min(Count, ASize - FPos);
  std::memcpy(Buffer, FData.data() + FPos, size_t(N));
  FPos += N;
  return N;
}

int64_t TMemoryStreamReadOnly::Write(const void* Buffer, int64_t Count) {
  (void)Buffer, (void)Count;
  // Reports that nothing was written; the data and the position stay as they are.
  return 0;
}

// The position is held at 0 from below but not at the size from above; Read copes with a position
// past the end. An offset from the end is added, so going back takes a negative one: 10 bytes,
// offset -4, gives position 6.
int64_t TMemoryStreamReadOnly::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t ABase = Origin == soBeginning ? 0 : Origin == soCurrent ? FPos : int64_t(FData.size());
  FPos = std::max<int64_t>(0, ABase + Offset);
  return FPos;
}

// ================================================================ menu layout

const TClassInfo& TqcPopupMenuLayout::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcPopupMenuLayout;
    TPublisher<C> p;
    p.Ordinal("MenuItems", TypeInfo_TqcPopupMenuItems(), &C::MenuItems, [](C& ALayout, int64_t V) {
      // Keeps seven bits, one for each name in the item's type info, so stray higher bits of a
      // streamed value are dropped.
      ALayout.SetMenuItems(TqcPopupMenuItems(V & 0x7F));
    }, int64_t(qcDefaultPopupMenuItems));
    p.Str("CustomMenuItemCaption", &C::CustomMenuItemCaption, &C::SetCustomMenuItemCaption);
    p.Obj("CustomMenuItemGlyph", &C::CustomMenuItemGlyph, [](C& ALayout, TObject* AValue) {
      // Null, or an object that is no bitmap, arrives as null and removes the glyph.
      ALayout.SetCustomMenuItemGlyph(dynamic_cast<TBitmap*>(AValue));
    }, &TBitmap::StaticClassInfo());
    // A separate question is needed here, because the getter creates a missing glyph and so cannot
    // tell that there is none.
    p.StoredWhen(&C::HasCustomMenuItemGlyph);
    return p.Build("TqcPopupMenuLayout", &TPersistent::StaticClassInfo());
  }();
  return AInfo;
}

TqcPopupMenuLayout::TqcPopupMenuLayout(TNotifyEvent AOnChanged) : OnChanged(std::move(AOnChanged)) {}

TqcPopupMenuLayout::~TqcPopupMenuLayout() {
  // The glyph's handler holds this layout's address, so it is detached before the members are
  // destroyed.
  if (FGlyph) FGlyph->OnChange = nullptr;
}

// The glyph is copied into a bitmap of this layout's own, never shared. A source without a glyph
// removes the one here. Copying a glyph can announce a change of its own before the final one.
void TqcPopupMenuLayout::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcPopupMenuLayout*>(Source);
  if (!ASource) {
    TPersistent::Assign(Source);
    return;
  }
  FMenuItems = ASource->FMenuItems;
  FCustomMenuItemCaption = ASource->FCustomMenuItemCaption;
  if (ASource->FGlyph) CustomMenuItemGlyph()->Assign(ASource->FGlyph.get());
  else if (FGlyph) {
    // Detached first, so that dropping the bitmap cannot announce a change; the call at the end
    // does that once.
    FGlyph->OnChange = nullptr;
    FGlyph.reset();
  }
  Changed();
}

void TqcPopupMenuLayout::SetMenuItems(TqcPopupMenuItems Value) {
  if (FMenuItems == Value) return;
  FMenuItems = Value;
  Changed();
}

void TqcPopupMenuLayout::SetCustomMenuItemCaption(const String& Value) {
  if (FCustomMenuItemCaption == Value) return;
  FCustomMenuItemCaption = Value;
  Changed();
}

// Created on demand even though the method is const, so this never returns null. The handler is
// attached after construction, so asking for the glyph is no change by itself. The layout owns the
// bitmap, and the pointer dies when the glyph is removed.
TBitmap* TqcPopupMenuLayout::CustomMenuItemGlyph() const {
  if (!FGlyph) {
    FGlyph = std::make_unique<TBitmap>();
    FGlyph->OnChange = [this](TObject*) { const_cast<TqcPopupMenuLayout*>(this)->Changed(); };
  }
  return FGlyph.get();
}

// A given bitmap is copied and stays the caller's. Null removes the glyph, and does so silently
// when there was none.
void TqcPopupMenuLayout::SetCustomMenuItemGlyph(TBitmap* Value) {
  if (!Value) {
    if (!FGlyph) return;
    FGlyph->OnChange = nullptr;
    FGlyph.reset();
    Changed();
    return;
  }
  CustomMenuItemGlyph()->Assign(Value);
  Changed();
}

void TqcPopupMenuLayout::Changed() {
  if (OnChanged) OnChanged(this);
}

// ================================================================ picture geometry

TRect qcImageCalculatePictureRect(const TRect& AClient, int AWidth, int AHeight, bool AStretch, bool ACenter,
                                  const TPoint& AScrollPos) {
  // The size is settled first, then the position. Centering takes precedence over the scroll
  // position, and so does stretching; only a picture in its natural size at the top left is
  // scrolled.
  const int CW = AClient.Width(), CH = AClient.Height();
  // Nothing to place gives an empty rectangle at the client's corner, and keeps a zero size out of
  // the divisions below.
  if (AWidth <= 0 || AHeight <= 0) return TRect(AClient.Left, AClient.Top, AClient.Left, AClient.Top);
  int W = AWidth, H = AHeight;
  if (AStretch) {
    // Compared as products: the client's ratio is at least the picture's.
    if (int64_t(CW) * AHeight >= int64_t(CH) * AWidth) {
      // The height limits: a 100 x 100 picture in a 200 x 100 client stays 100 x 100, and
      // centering then puts its left edge at 50. The products are taken in 64 bits, since two
      // large int sizes could overflow.
      H = CH;
      W = int(int64_t(CH) * AWidth / AHeight);
    } else {
      // The width limits: a 400 x 100 picture in a 200 x 100 client becomes 200 x 50.
      W = CW;
      H = int(int64_t(CW) * AHeight / AWidth);
    }
  }
  TRect R;
  if (ACenter) {
    // A picture larger than the client gets a negative offset: 300 wide in 100 gives -100, so the
    // middle shows and both sides are cut by the clipping in DrawPicture.
    R.Left = AClient.Left + (CW - W) / 2;
    R.Top = AClient.Top + (CH - H) / 2;
  } else if (AStretch) {
    R.Left = AClient.Left;
    R.Top = AClient.Top;
  } else {
    // A scroll position of 30 puts the left edge 30 pixels before the client's, which brings later
    // columns into view.
    R.Left = AClient.Left - AScrollPos.X;
    R.Top = AClient.Top - AScrollPos.Y;
  }
  R.Right = R.Left + W;
  R.Bottom = R.Top + H;
  return R;
}

// ================================================================ view info

TqcImageViewInfo::TqcImageViewInfo() = default;
TqcImageViewInfo::~TqcImageViewInfo() = default;

// Made on demand, for view infos that read the picture from a value. Those that borrow an editor's
// picture need none.
TPicture* TqcImageViewInfo::OwnPicture() {
  if (!FOwnPicture) FOwnPicture = std::make_unique<TPicture>();
  return FOwnPicture.get();
}

bool TqcImageViewInfo::HasGraphic() const {
  return FPicture && FPicture->Graphic() && !FPicture->Graphic()->Empty();
}

// The caption stands in for a missing picture, including one whose bytes could not be read. The
// focus rectangle comes last, so that the picture does not cover it.
void TqcImageViewInfo::Paint(TqcCanvas& ACanvas) {
  TqcCustomEditViewInfo::Paint(ACanvas);
  if (HasGraphic()) {
    DrawPicture(ACanvas);
  } else if (!Caption.empty() && Font) {
    ACanvas.SetFont(Font);
    ACanvas.GetFont().SetColor(TextColor);
    // With a clear brush the text leaves the background around its letters alone. The solid style
    // is put back below, because later painting uses the same canvas.
    ACanvas.GetBrush().SetStyle(bsClear);
    ACanvas.SaveClipRegion();
    ACanvas.IntersectClipRect(ClientRect);
    ACanvas.DrawText(Caption, ClientRect, qcAlignHCenter | qcAlignVCenter | qcSingleLine, Enabled);
    ACanvas.RestoreClipRegion();
    ACanvas.GetBrush().SetStyle(bsSolid);
  }
  if (Focused && ShowFocusRect && !IsInplace) {
    TRect R = ClientRect;
    InflateRect(R, -1, -1);
    ACanvas.GetFont().SetColor(clWindowText);
    ACanvas.SetBrushColor(BackgroundColor());
    ACanvas.DrawFocusRect(R);
  }
}

// Needs a graphic: the caller checks HasGraphic first, as FPicture is used here without a test.
// The clipping matters because PictureRect can reach beyond the client when the picture is
// scrolled or larger.
void TqcImageViewInfo::DrawPicture(TqcCanvas& ACanvas) {
  TGraphic* AGraphic = FPicture->Graphic();
  ACanvas.SaveClipRegion();
  ACanvas.IntersectClipRect(ClientRect);
  try {
    if (AGraphic->Transparent() && !IsInplace) {
      // Drawn over the background on a bitmap first, which is then copied:
      // the picture's transparent pixels never show what was there before.
      const int W = PictureRect.Width(), H = PictureRect.Height();
      if (!FCache) FCache = std::make_unique<TBitmap>();
      // The bitmap is kept between paints and resized only when the picture's rectangle has
      // another size.
      if (FCache->Width() != W || FCache->Height() != H) FCache->SetSize(W, H);
      // Filled on each paint, since the kept bitmap still holds the pixels of the last one.
      FCache->Canvas().Brush().SetColor(BackgroundColor());
      FCache->Canvas().FillRect(TRect(0, 0, W, H));
      AGraphic->Draw(FCache->Canvas(), TRect(0, 0, W, H));
      ACanvas.Draw(PictureRect.Left, PictureRect.Top, FCache.get());
    } else {
      AGraphic->Draw(*ACanvas.Canvas(), PictureRect);
    }
  } catch (...) {
    // A picture that cannot be drawn shows the background: painting never raises.
  }
  // Placed after the try block, so the clip region is restored after a failed drawing too.
  ACanvas.RestoreClipRegion();
}

void TqcImageViewInfo::Assign(const TqcContainerViewInfo& Source) {
  TqcCustomEditViewInfo::Assign(Source);
  auto* ASource = dynamic_cast<const TqcImageViewInfo*>(&Source);
  if (!ASource) return;
  PictureRect = ASource->PictureRect;
  Caption = ASource->Caption;
  Font = ASource->Font;
  TextColor = ASource->TextColor;
  ShowFocusRect = ASource->ShowFocusRect;
  // A cell's own picture is copied: the source may go first.
  if (ASource->FPicture && ASource->FPicture == ASource->FOwnPicture.get()) {
    // FPicture must then point to the copy made here, not to the source's picture.
    OwnPicture()->Assign(ASource->FPicture);
    FPicture = FOwnPicture.get();
  } else {
    // A picture that is not the source's own is borrowed again: only the pointer is copied, so its
    // owner has to outlive this view info.
    FPicture = ASource->FPicture;
  }
}

void TqcImageViewInfo::Offset(int DX, int DY) {
  TqcCustomEditViewInfo::Offset(DX, DY);
  // PictureRect uses the same coordinates as the client, so it has to move along or the picture
  // would stay behind.
  OffsetRect(PictureRect, DX, DY);
}

// Place, focus and caption are compared here, not the graphic itself; the editor calls Invalidate
// when its picture changes. With no old view info, or one of another type, the whole bounds are
// invalidated.
bool TqcImageViewInfo::Repaint(TWinControl* AControl, const TqcCustomEditViewInfo* AOld) {
  bool AResult = TqcCustomEditViewInfo::Repaint(AControl, AOld);
  auto* AOldImage = dynamic_cast<const TqcImageViewInfo*>(AOld);
  if (!AOldImage || AOldImage->PictureRect != PictureRect || AOldImage->Focused != Focused ||
      AOldImage->Caption != Caption) {
    qcInvalidateWinControlRect(AControl, Bounds, false);
    AResult = true;
  }
  return AResult;
}

// ================================================================ view data

void TqcImageViewData::Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TMouseButton AButton,
                                 TShiftState AShift, TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
  TRect AFrame = ABounds;
  // With scroll bars the editor is laid out within the part they leave free. InitializeViewData
  // leaves this rectangle empty when no bar is there, and then the full bounds are used.
  if (!ScrollClientRect.IsEmpty()) IntersectRect(AFrame, ABounds, ScrollClientRect);
  // Runs before the rest, which places the picture inside the view info's ClientRect.
  TqcCustomEditViewData::Calculate(ACanvas, AFrame, P, AButton, AShift, AViewInfo, AIsMouseEvent);
  auto* AInfo = dynamic_cast<TqcImageViewInfo*>(AViewInfo);
  if (!AInfo) return;
  auto* AProperties = static_cast<TqcCustomImageProperties*>(Properties());
  if (Picture) {
    // The editor's picture is already decoded, so it is borrowed instead of reading the bytes
    // again. Without one, as in a cell, the value is decoded into the view info's own picture at
    // every calculation.
    AInfo->SetPicture(Picture);
  } else {
    TPicture* AOwn = AInfo->OwnPicture();
    // Bytes that cannot be read leave the picture empty, and Paint then shows the caption.
    if (AProperties) AProperties->ReadPictureSafely(*AOwn, EditValue);
    else AOwn->Assign(nullptr);
    AInfo->SetPicture(AOwn);
  }
  const bool AStretch = AProperties && AProperties->Stretch();
  // Without properties the picture is centered in its natural size.
  const bool ACenter = !AProperties || AProperties->Center();
  TPicture* APicture = AInfo->Picture();
  AInfo->PictureRect = qcImageCalculatePictureRect(AInfo->ClientRect, APicture->Width(), APicture->Height(), AStretch,
                                                   ACenter, ScrollPos);
  AInfo->Caption = AProperties ? AProperties->Caption() : String();
  AInfo->Font = Style() ? Style()->Font() : nullptr;
  AInfo->TextColor = AInfo->Font ? AInfo->Font->Color() : TColor(clWindowText);
  AInfo->ShowFocusRect = AProperties && AProperties->ShowFocusRect();
}

// Gives the picture's natural size, whatever Stretch says. Without an editor's picture the value
// is decoded into a temporary one just to be measured.
TSize TqcImageViewData::GetEditContentSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                                           const TqcEditSizeProperties& ASizeProperties) {
  (void)ACanvas, (void)ASizeProperties;
  auto* AProperties = static_cast<TqcCustomImageProperties*>(Properties());
  if (Picture) return TSize{Picture->Width(), Picture->Height()};
  TPicture APicture;
  if (AProperties) AProperties->ReadPictureSafely(APicture, AEditValue);
  return TSize{APicture.Width(), APicture.Height()};
}

// ================================================================ properties

const TClassInfo& TqcCustomImageProperties::StaticClassInfo() {
  // Adds no published property at this level; TqcImageProperties does the publishing for the
  // settings held here.
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomImageProperties> p;
    return p.Build("TqcCustomImageProperties", &TqcCustomEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcImageProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcImageProperties;
    TPublisher<C> p;
    p.Str("Caption", &C::Caption, &C::SetCaption);
    p.Bool("Center", &C::Center, &C::SetCenter, 1);
    p.Str("CustomFilter", &C::CustomFilter, &C::SetCustomFilter);
    p.Str("GraphicClassName", &C::GraphicClassName, &C::SetGraphicClassName);
    // A fixed default would not do, as the constructor's default depends on the owner;
    // IsGraphicClassNameStored makes the same distinction.
    p.StoredWhen(&C::IsGraphicClassNameStored);
    p.Enum("GraphicTransparency", TypeInfo_TqcImageTransparency(), &C::GraphicTransparency,
           [](C& AProperties, int64_t V) {
             AProperties.SetGraphicTransparency(
                 TqcImageTransparency(qcEditCheckEnumValue(TypeInfo_TqcImageTransparency(), V)));
           },
           int64_t(gtDefault));
    TqcCustomEditProperties::Publish(p, "ImmediatePost");
    p.Obj("PopupMenuLayout", &C::PopupMenuLayout, [](C& AProperties, TObject* AValue) {
      // Null or an object of another type is ignored: the properties always keep a layout of their
      // own.
      if (auto* ALayout = dynamic_cast<TqcPopupMenuLayout*>(AValue)) AProperties.SetPopupMenuLayout(ALayout);
    }, &TqcPopupMenuLayout::StaticClassInfo());
    TqcCustomEditProperties::Publish(p, "ReadOnly");
    p.Bool("Stretch", &C::Stretch, &C::SetStretch, 0);
    return p.Build("TqcImageProperties", &TqcCustomImageProperties::StaticClassInfo());
  }();
  return AInfo;
}

// The layout belongs to these properties and passes its changes to Changed, so a new menu setting
// is announced like any other setting.
TqcCustomImageProperties::TqcCustomImageProperties(TPersistent* AOwner)
    : TqcCustomEditProperties(AOwner),
      FPopupMenuLayout(std::make_unique<TqcPopupMenuLayout>([this](TObject*) { Changed(); })) {
  // Cells and repository items read bitmaps unless told otherwise; an
  // editor reads whatever the bytes are.
  if (!OwnedByEditor()) FGraphicClassName = "TBitmap";
}

// The layout is destroyed after this body has run, so its way back to Changed is cut first.
TqcCustomImageProperties::~TqcCustomImageProperties() { FPopupMenuLayout->OnChanged = nullptr; }

// Properties without an owner count as not owned by an editor, because the cast of a null pointer
// gives null.
bool TqcCustomImageProperties::OwnedByEditor() const { return dynamic_cast<TqcCustomEdit*>(GetOwner()) != nullptr; }

TqcCustomEditClass TqcCustomImageProperties::ContainerClass() { return qcEditClass<TqcImage>(); }

TqcContainerStyleClass TqcCustomImageProperties::GetStyleClass() const {
  return qcContainerStyleClass<TqcImageStyle>();
}

TqcContainerViewInfoClass TqcCustomImageProperties::GetViewInfoClass() const {
  return qcContainerViewInfoClass<TqcImageViewInfo>();
}

TqcCustomEditViewDataClass TqcCustomImageProperties::GetViewDataClass() const {
  return qcEditViewDataClass<TqcImageViewData>();
}

// The value is picture bytes, so there is no text to show for it.
void TqcCustomImageProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText) const {
  (void)AEditValue;
  DisplayText.clear();
}

TqcEditSupportedOperations TqcCustomImageProperties::GetSupportedOperations() const { return esoEditing; }

// Any value is accepted. Bytes that are no picture are not refused here; ReadPictureSafely turns
// them into an empty picture.
bool TqcCustomImageProperties::IsEditValueValid(Variant& EditValue, bool AEditFocused) const {
  (void)EditValue, (void)AEditFocused;
  return true;
}

void TqcCustomImageProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomImageProperties*>(Source);
  if (!ASource) {
    TqcCustomEditProperties::Assign(Source);
    return;
  }
  // Every way out below calls EndUpdate once, also when a copy raises; otherwise the update count
  // would stay raised.
  BeginUpdate();
  try {
    TqcCustomEditProperties::Assign(Source);
    FCaption = ASource->FCaption;
    FCenter = ASource->FCenter;
    FCustomFilter = ASource->FCustomFilter;
    FGraphicClassName = ASource->FGraphicClassName;
    FGraphicTransparency = ASource->FGraphicTransparency;
    // Copied by content, since each properties object owns its layout and has its own handler on
    // it.
    FPopupMenuLayout->Assign(ASource->FPopupMenuLayout.get());
    FStretch = ASource->FStretch;
    FShowFocusRect = ASource->FShowFocusRect;
    OnAssignPicture = ASource->OnAssignPicture;
    OnCustomClick = ASource->OnCustomClick;
    // The fields above are written directly and not through their setters, so the change is
    // announced by hand.
    Changed();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

const TGraphicClassInfo* TqcCustomImageProperties::GraphicClass() const { return FindGraphicClass(FGraphicClassName); }

// At design time the name of the class that was found is returned, so a name with no class reads
// as empty there. Otherwise the name comes back as it was set. The stored name is the same in both
// cases.
String TqcCustomImageProperties::GraphicClassName() const {
  auto* AComponent = dynamic_cast<TComponent*>(GetOwner());
  if (AComponent && (AComponent->ComponentState() & csDesigning)) {
    const TGraphicClassInfo* AClass = GraphicClass();
    return AClass ? AClass->ClassName : String();
  }
  return FGraphicClassName;
}

void TqcCustomImageProperties::SetGraphicClassName(const String& Value) { StoreSetting(FGraphicClassName, Value); }

// Stored when it differs from what the constructor gives: empty in an editor, TBitmap elsewhere.
// An empty name is therefore stored for a cell's properties but not for an editor's.
bool TqcCustomImageProperties::IsGraphicClassNameStored() const {
  if (OwnedByEditor()) return !FGraphicClassName.empty();
  return !qcStringsEqual(FGraphicClassName, "TBitmap", false);
}

// A custom filter replaces the one made from the graphic class; the two are not combined.
String TqcCustomImageProperties::LoadFilter() const {
  return FCustomFilter.empty() ? GraphicFilter(GraphicClass()) : FCustomFilter;
}

// Decodes a value into a picture and lets errors out; ReadPictureSafely is the form for callers
// that must not fail. A value that is no string, such as null, clears the picture.
void TqcCustomImageProperties::ReadPicture(TPicture& APicture, const Variant& AValue, TObject* ASender) const {
  if (VarType(AValue) != varString) {
    APicture.Assign(nullptr);
    return;
  }
  const String& AData = AValue.RawString();
  TMemoryStreamReadOnly AStream(AData);
  if (qcImageImpl::HasStoreHeader(AData)) AStream.SetPosition(int64_t(qcImageImpl::kHeaderSize));
  // True for an empty string, and for a header alone: 8 bytes with a stored length of 0 leave the
  // position at 8 of 8.
  if (AStream.Position() >= AStream.Size()) {
    APicture.Assign(nullptr);
    return;
  }
  const TGraphicClassInfo* AClass = GraphicClass();
  if (!AClass) {
    // Read aside first: bytes that fail leave no half-read bitmap behind.
    TBitmap ABitmap;
    ABitmap.LoadFromStream(AStream);
    APicture.Bitmap().Assign(&ABitmap);
    return;
  }
  // Loaded into a fresh graphic, so an error while loading leaves APicture as it was.
  std::unique_ptr<TGraphic> AGraphic = AClass->Create();
  AGraphic->LoadFromStream(AStream);
  bool AHandled = false;
  // The handler can fill the picture itself and set AHandled, which skips the assignment below.
  // The graphic is destroyed on return, so a handler may not keep its pointer.
  if (OnAssignPicture) OnAssignPicture(ASender, &APicture, AGraphic.get(), AHandled);
  if (!AHandled) APicture.Assign(AGraphic.get());
}

// False means that the picture was emptied because reading failed. An exception from an
// OnAssignPicture handler ends here as well.
bool TqcCustomImageProperties::ReadPictureSafely(TPicture& APicture, const Variant& AValue, TObject* ASender) const {
  try {
    ReadPicture(APicture, AValue, ASender);
    return true;
  } catch (...) {
    APicture.Assign(nullptr);
    return false;
  }
}

// The way back from ReadPicture. No store header is written, so a value that had one loses it once
// the picture is changed. No picture gives an empty string, which reads back as no picture.
Variant TqcCustomImageProperties::PictureValue(const TPicture& APicture) {
  TGraphic* AGraphic = APicture.Graphic();
  if (!AGraphic || AGraphic->Empty()) return Variant(String());
  TMemoryStream AStream;
  AGraphic->SaveToStream(AStream);
  return Variant(AStream.DataString());
}

void TqcCustomImageProperties::SetCaption(const String& Value) { StoreSetting(FCaption, Value); }

void TqcCustomImageProperties::SetCenter(bool Value) { StoreSetting(FCenter, Value); }

void TqcCustomImageProperties::SetGraphicTransparency(TqcImageTransparency Value) { StoreSetting(FGraphicTransparency, Value); }

void TqcCustomImageProperties::SetStretch(bool Value) { StoreSetting(FStretch, Value); }

void TqcCustomImageProperties::SetShowFocusRect(bool Value) { StoreSetting(FShowFocusRect, Value); }

// ================================================================ editor

const TClassInfo& TqcCustomImage::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomImage> p;
    return p.Build("TqcCustomImage", &TqcCustomEdit::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcImage::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcImage;
    TPublisher<C> p;
    p.Obj("Picture", &C::Picture, [](C& AImage, TObject* AValue) {
      AImage.SetPicture(dynamic_cast<TPicture*>(AValue));
    }, &TPicture::StaticClassInfo());
    p.Bool("AutoSize", &C::AutoSize, &C::SetAutoSize, 0);
    return p.Build("TqcImage", &TqcCustomImage::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomImage::TqcCustomImage(TComponent* AOwner, bool AIsInplace)
    : TqcCustomEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcImageProperties>()),
      FPicture(std::make_unique<TPicture>()) {
  // The value is set whole, never typed: there is no display text to take
  // over it, which would turn the picture's bytes into text.
  ++ValidationSuspended;
  SetAutoSize(false);
  SetParentColor(false);
  SetBounds(Left(), Top(), 140, 100);
  // From here on a change of the picture reaches PictureChanged, which writes it into the value.
  // The editing commands rely on this: they only assign to FPicture.
  FPicture->OnChange = [this](TObject* Sender) { PictureChanged(Sender); };
}

TqcCustomImage::~TqcCustomImage() {
  FPicture->OnChange = nullptr;
  // The menu items' handlers hold this editor's address, so the menu goes while the editor's
  // members still exist.
  FPopupMenu.reset();
}

// A graphic that exists but holds nothing counts as no picture.
bool TqcCustomImage::HasPicture() const { return FPicture->Graphic() && !FPicture->Graphic()->Empty(); }

bool TqcCustomImage::CanCutOrDelete() { return HasPicture() && CanModify(); }

bool TqcCustomImage::CanPaste() {
  return CanModify() && (ClipboardHasFormat(FClipboardFormat) || ClipboardHasFormat(CF_BITMAP));
}

// The direction from value to picture; PictureChanged is the other one. Each raises FReadingValue
// while it runs, so that the two do not set each other off.
void TqcCustomImage::InternalSetEditValue(const Variant& Value, bool AValidateEditValue) {
  TqcCustomEdit::InternalSetEditValue(Value, AValidateEditValue);
  // The picture follows the value; the value keeps its bytes even when they
  // are no picture, until the user changes the picture.
  {
    // Without the flag, filling the picture would make PictureChanged save it back into the value:
    // a store header would be lost, and unreadable bytes would be replaced by an empty string.
    TqcEditFlagScope AScope(FReadingValue, true);
    ActiveProperties()->ReadPictureSafely(*FPicture, EditValue(), this);
  }
  UpdateScrollBars();
  ShortRefreshContainer(false);
  Invalidate();
}

void TqcCustomImage::PictureChanged(TObject* Sender) {
  (void)Sender;
  // This is the nested call caused by SetTransparent below; the outer call does the rest.
  if (FForcingTransparency) return;
  TqcCustomImageProperties* AProperties = ActiveProperties();
  if (AProperties->GraphicTransparency() != gtDefault && FPicture->Graphic()) {
    TGraphic* AGraphic = FPicture->Graphic();
    const bool ATransparent = AProperties->GraphicTransparency() == gtTransparent;
    if (AGraphic->Transparent() != ATransparent) {
      // The graphic tells of this change too; the value is written once, below.
      TqcEditFlagScope AScope(FForcingTransparency, true);
      AGraphic->SetTransparent(ATransparent);
    }
  }
  UpdateScrollBars();
  ShortRefreshContainer(false);
  Invalidate();
  // The picture was just read from the value, so the display is refreshed but nothing is written
  // back.
  if (FReadingValue) return;
  // A change of the picture itself: the value becomes its bytes.
  const Variant AValue = TqcCustomImageProperties::PictureValue(*FPicture);
  {
    TqcEditFlagScope AScope(FReadingValue, true);
    // Calls the base method on purpose: this class's own version would decode the picture again
    // from the bytes just made of it.
    TqcCustomEdit::InternalSetEditValue(AValue, false);
  }
  // A picture assigned by code changes the value but does not mark it as modified; the editing
  // commands run inside AsUserAction for this.
  if (IsUserAction()) SetEditModified(true);
  // The tests stop at the first that fails, so validation runs only when a post is wanted and
  // possible.
  if (AProperties->ImmediatePost && EditModified() && CanPostEditValue() && ValidateEdit(false)) PostEditValue();
}

// Copying comes first, so an error there leaves the picture in place. ClearPicture checks
// CanModify itself: in an editor that cannot be modified, cutting just copies.
void TqcCustomImage::CutToClipboard() {
  CopyToClipboard();
  ClearPicture();
}

void TqcCustomImage::CopyToClipboard() {
  // Without a picture the clipboard keeps what it has.
  if (!HasPicture()) return;
  Clipboard()->Assign(FPicture.get());
}

void TqcCustomImage::PasteFromClipboard() {
  if (!CanPaste()) return;
  AsUserAction([&] {
    // When editing cannot start, the picture is left alone, and so is the value.
    if (!DoEditing()) return;
    // The assignment fires OnChange, and PictureChanged then writes the value and marks it
    // modified.
    FPicture->Assign(Clipboard());
  });
}

void TqcCustomImage::ClearPicture() {
  if (!HasPicture() || !CanModify()) return;
  AsUserAction([&] {
    if (!DoEditing()) return;
    // Goes the same way as a paste: PictureChanged turns the empty picture into an empty string
    // value.
    FPicture->Assign(nullptr);
  });
}

void TqcCustomImage::LoadFromFile() {
  if (!CanModify()) return;
  TOpenPictureDialog ADialog(nullptr);
  ADialog.Filter = ActiveProperties()->LoadFilter();
  ADialog.Options |= ofFileMustExist;
  // Asked again after the dialog, because the editor's state may have changed while it was open.
  if (!ADialog.Execute() || !CanModify()) return;
  // Loaded aside: a file that does not load leaves the picture as it is.
  TPicture ALoaded;
  try {
    ALoaded.LoadFromFile(ADialog.FileName);
  } catch (...) {
    Application()->ShowException(std::current_exception());
    return;
  }
  AsUserAction([&] {
    if (!DoEditing()) return;
    FPicture->Assign(&ALoaded);
  });
}

void TqcCustomImage::SaveToFile() {
  if (!HasPicture()) return;
  TSavePictureDialog ADialog(nullptr);
  // The filter and the default extension come from the class of the graphic held now, not from
  // GraphicClassName, so the suggested file type fits what is saved.
  const TGraphicClassInfo* AClass = GraphicClassOf(FPicture->Graphic());
  ADialog.Filter = GraphicFilter(AClass);
  ADialog.DefaultExt = GraphicExtension(AClass);
  ADialog.Options |= ofOverwritePrompt;
  if (!ADialog.Execute()) return;
  try {
    FPicture->SaveToFile(ADialog.FileName);
  } catch (...) {
    Application()->ShowException(std::current_exception());
  }
}

void TqcCustomImage::CustomClick() {
  TqcCustomImageProperties* AProperties = ActiveProperties();
  if (AProperties->OnCustomClick) AProperties->OnCustomClick(this);
}

// Shared by the menu and the keyboard. The commands check for themselves whether they may run,
// because a shortcut does not go through the enabling of the menu items.
void TqcCustomImage::ExecuteMenuCommand(int ATag) {
  // Makes the custom click a user action too; the commands that change the picture open a scope of
  // their own inside this one.
  AsUserAction([&] {
    switch (ATag) {
      case pmiCut: CutToClipboard(); break;
      case pmiCopy: CopyToClipboard(); break;
      case pmiPaste: PasteFromClipboard(); break;
      case pmiDelete: ClearPicture(); break;
      case pmiLoad: LoadFromFile(); break;
      case pmiSave: SaveToFile(); break;
      case pmiCustom: CustomClick(); break;
      default: break;
    }
  });
}

// The list is filled once and then shared. Indexes 0 to 5 are the built-in images;
// UpdatePopupMenuItems puts a custom glyph behind them.
TCustomImageList* TqcCustomImage::MenuImages() {
  std::unique_ptr<TImageList>& AList = qcImageImpl::MenuImageList();
  if (!AList) {
    AList = std::make_unique<TImageList>(16, 16);
    qcImageImpl::FillMenuImages(*AList);
  }
  return AList.get();
}

// Built once for each editor and then reused. Captions, visibility and enabling are brought up to
// date by UpdatePopupMenuItems.
TPopupMenu* TqcCustomImage::BuiltInPopupMenu() {
  if (FPopupMenu) return FPopupMenu.get();
  FPopupMenu = std::make_unique<TPopupMenu>(nullptr);
  FPopupMenu->Images = MenuImages();
  struct TEntry {
    const char* Caption;
    int Tag;
  };
  // UpdatePopupMenuItems relies on these positions: separators at 4 and 7, the custom item at 8. A
  // new or moved entry needs changes there and in kMenuImageNames.
  const TEntry AEntries[] = {{"Cu&t", pmiCut},   {"&Copy", pmiCopy},         {"&Paste", pmiPaste},
                             {"&Delete", pmiDelete}, {"-", -1},            {"&Load...", pmiLoad},
                             {"Save &As...", pmiSave}, {"-", -1},          {"", pmiCustom}};
  int AImage = 0;
  for (const TEntry& E : AEntries) {
    TMenuItem* AItem = TMenuItem::Create(E.Caption);
    AItem->Tag = E.Tag;
    if (E.Tag >= 0 && E.Tag != pmiCustom) {
      // Counted apart from the position: Load is item 5 but has image 4, because the separator
      // before it has none.
      AItem->ImageIndex = AImage++;
      const int ATag = E.Tag;
      AItem->OnClick = [this, ATag](TObject*) { ExecuteMenuCommand(ATag); };
    } else if (E.Tag == pmiCustom) {
      AItem->OnClick = [this](TObject*) { ExecuteMenuCommand(pmiCustom); };
    }
    FPopupMenu->Items().Add(AItem);
  }
  return FPopupMenu.get();
}

void TqcCustomImage::UpdatePopupMenuItems() {
  TPopupMenu* AMenu = BuiltInPopupMenu();
  TqcPopupMenuLayout* ALayout = ActiveProperties()->PopupMenuLayout();
  const TqcPopupMenuItems AItems = ALayout->MenuItems();
  auto AShown = [&](TqcPopupMenuItem I) { return (AItems & qcPopupMenuItemBit(I)) != 0; };
  // Found once before the loop, so that all items are judged by the same state.
  const bool APicture = HasPicture(), AModifiable = CanModify(), APaste = CanPaste();
  TMenuItem& ARoot = AMenu->Items();
  for (int i = 0; i < ARoot.Count(); ++i) {
    TMenuItem* AItem = ARoot.Items(i);
    const int ATag = int(AItem->Tag);
    switch (ATag) {
      case pmiCut:
      case pmiDelete: AItem->Enabled = APicture && AModifiable; break;
      case pmiCopy:
      case pmiSave: AItem->Enabled = APicture; break;
      case pmiPaste: AItem->Enabled = APaste; break;
      case pmiLoad: AItem->Enabled = AModifiable; break;
      case pmiCustom: AItem->Caption = ALayout->CustomMenuItemCaption(); break;
      default: break;
    }
    // Separators carry the tag -1 and are left out here; their visibility depends on the items
    // around them and is set after the loop.
    if (ATag >= 0) AItem->Visible = AShown(TqcPopupMenuItem(ATag));
  }
  // Separators show between groups that both have a visible item.
  auto AAnyVisible = [&](int AFrom, int ATo) {
    for (int i = AFrom; i <= ATo; ++i)
      if (ARoot.Items(i)->Visible && !ARoot.Items(i)->IsLine()) return true;
    return false;
  };
  // With just Copy and Save chosen, items 1 and 6 are visible, so this separator shows and the
  // next one does not. With just Cut and the custom item it is the other way round.
  ARoot.Items(4)->Visible = AAnyVisible(0, 3) && AAnyVisible(5, 6);
  // The range 0 to 6 includes the first separator, which the IsLine test keeps from counting as an
  // item.
  ARoot.Items(7)->Visible = AAnyVisible(0, 6) && AAnyVisible(8, 8);
  // The custom item's glyph goes into a list of the menu's own.
  TMenuItem* ACustom = ARoot.Items(8);
  // Reset first, so that a glyph removed from the layout no longer shows.
  ACustom->ImageIndex = -1;
  if (ALayout->HasCustomMenuItemGlyph()) {
    // The glyph takes index 6 in the list that MenuImages shares among the editors. Entries behind
    // the six built-in images are deleted first, so the list does not grow with every opening.
    // ShowBuiltInPopupMenu runs this method before each opening, which puts the right glyph in
    // place.
    TCustomImageList* AShared = MenuImages();
    while (AShared->Count() > 6) AShared->Delete(AShared->Count() - 1);
    TBitmap* AGlyph = ALayout->CustomMenuItemGlyph();
    // Brings the glyph to the size of the list's images without scaling: a larger one is cut off,
    // and a 12 x 12 one in a 16 x 16 list leaves 4 pixels at the right and bottom. These have the
    // transparent color and are masked out.
    TBitmap ASized(AShared->Width(), AShared->Height());
    ASized.Canvas().Brush().SetColor(AGlyph->TransparentColor());
    ASized.Canvas().FillRect(TRect(0, 0, ASized.Width(), ASized.Height()));
    ASized.Canvas().Draw(0, 0, AGlyph);
    ACustom->ImageIndex = AShared->AddMasked(&ASized, AGlyph->TransparentColor());
  }
}

// Returns false without showing anything when the editor has a PopupMenu assigned or the layout
// shows no items.
bool TqcCustomImage::ShowBuiltInPopupMenu(const TPoint& AClientPoint) {
  if (PopupMenu || ActiveProperties()->PopupMenuLayout()->MenuItems() == 0) return false;
  UpdatePopupMenuItems();
  TPoint AScreen = ClientToScreen(AClientPoint);
  BuiltInPopupMenu()->PopupComponent = this;
  BuiltInPopupMenu()->Popup(AScreen.X, AScreen.Y);
  return true;
}

void TqcCustomImage::WMContextMenu(TMessage& M) {
  // Tested here as well, because in these cases the message has to reach the base class.
  if (PopupMenu || ActiveProperties()->PopupMenuLayout()->MenuItems() == 0) {
    TqcCustomEdit::WMContextMenu(M);
    return;
  }
  // From the keyboard the menu opens at (10, 10) of the client area.
  TPoint AClient{10, 10};
  if (M.LParam != -1) {
    // The halves are signed: on a monitor left of the primary one, hex FFF6 means -10 and not
    // 65526.
    TPoint AScreen{int(int16_t(LOWORD(M.LParam))), int(int16_t(HIWORD(M.LParam)))};
    AClient = ScreenToClient(AScreen);
  }
  ShowBuiltInPopupMenu(AClient);
  M.Result = 1;
}

void TqcCustomImage::DoEditKeyDown(Word& Key, TShiftState Shift) {
  // Drops mouse buttons and other state bits, so the comparisons below ask for exactly one
  // modifier: Ctrl+Shift+C is no copy.
  const TShiftState AMods = Shift & (ssShift | ssCtrl | ssAlt);
  int ACommand = -1;
  if (Key == VK_INSERT && AMods == ssShift) ACommand = pmiPaste;
  else if (Key == VK_INSERT && AMods == ssCtrl) ACommand = pmiCopy;
  else if (Key == VK_DELETE && AMods == ssShift) ACommand = pmiCut;
  else if (AMods == ssCtrl && Key == 'C') ACommand = pmiCopy;
  else if (AMods == ssCtrl && Key == 'V') ACommand = pmiPaste;
  else if (AMods == ssCtrl && Key == 'X') ACommand = pmiCut;
  if (ACommand >= 0) {
    // Marks the key as used, even when the command then finds nothing to do.
    Key = 0;
    ExecuteMenuCommand(ACommand);
    return;
  }
  TqcCustomEdit::DoEditKeyDown(Key, Shift);
}

void TqcCustomImage::InitializeViewData(TqcCustomEditViewData* AViewData) {
  TqcCustomEdit::InitializeViewData(AViewData);
  if (auto* AData = dynamic_cast<TqcImageViewData*>(AViewData)) {
    // Lent to the view data, which then does not decode the value for each calculation.
    AData->Picture = FPicture.get();
    AData->ScrollPos = FScrollPos;
    AData->ScrollClientRect = TRect();
    // The window style tells whether a bar is there now; the client rectangle then leaves out the
    // space the bars take.
    if (HandleAllocated() && (GetWindowLong(Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)))
      GetClientRect(Handle(), AData->ScrollClientRect);
    AData->EditValue = EditValue();
  }
}

void TqcCustomImage::PropertiesChanged(TObject* Sender) {
  TqcCustomEdit::PropertiesChanged(Sender);
  // Center and Stretch decide whether the picture scrolls at all.
  UpdateScrollBars();
  Invalidate();
}

void TqcCustomImage::Resize() {
  TqcCustomEdit::Resize();
  UpdateScrollBars();
}

void TqcCustomImage::UpdateScrollBars() {
  // Showing or hiding a bar changes the client size and can lead back here through Resize; the
  // flag ends that.
  if (IsInplace() || FUpdatingScrollBars || !HandleAllocated()) return;
  TqcEditFlagScope AScope(FUpdatingScrollBars, true);
  TqcCustomImageProperties* AProperties = ActiveProperties();
  // Only a picture in its natural size at the top left scrolls; in the other modes both positions
  // return to 0.
  const bool AScrolls = !AutoSize() && !AProperties->Center() && !AProperties->Stretch() && HasPicture();
  TRect AClient;
  GetClientRect(Handle(), AClient);
  const int AExtents[2] = {FPicture->Width(), FPicture->Height()};
  const int APages[2] = {AClient.Width(), AClient.Height()};
  // Indexed by the bar itself: SB_HORZ is 0 and SB_VERT is 1, so the widths and X come first.
  int* APositions[2] = {&FScrollPos.X, &FScrollPos.Y};
  for (int ABar : {SB_HORZ, SB_VERT}) {
    const bool AShow = AScrolls && AExtents[ABar] > APages[ABar];
    int& APos = *APositions[ABar];
    // A picture 300 wide in a client 100 wide allows positions 0 to 200. A position of 200 becomes
    // 150 when the client grows to 150.
    APos = AShow ? std::clamp(APos, 0, std::max(0, AExtents[ABar] - APages[ABar])) : 0;
    TScrollInfo AInfo;
    AInfo.fMask = SIF_ALL;
    AInfo.nMin = 0;
    // The range includes its last value, hence the -1: 300 pixels run from 0 to 299.
    AInfo.nMax = AShow ? AExtents[ABar] - 1 : 0;
    AInfo.nPage = AShow ? UINT(std::max(APages[ABar], 0)) : 0;
    AInfo.nPos = APos;
    // Shown first: the frame is recalculated when the style changes, which
    // setting the range alone may already have done before the bar was shown.
    ShowScrollBar(Handle(), ABar, AShow);
    SetScrollInfo(Handle(), ABar, AInfo, true);
  }
}

void TqcCustomImage::ScrollBy(int ABar, int ACode) {
  TScrollInfo AInfo;
  AInfo.fMask = SIF_ALL;
  if (!GetScrollInfo(Handle(), ABar, AInfo)) return;
  int& APos = ABar == SB_HORZ ? FScrollPos.X : FScrollPos.Y;
  // The same limit as in UpdateScrollBars: 299 - 100 + 1 gives 200 for a picture of 300 in a page
  // of 100.
  const int AMax = std::max(0, AInfo.nMax - int(AInfo.nPage) + 1);
  int ANew = APos;
  switch (ACode) {
    case SB_LINEUP: ANew -= 10; break;
    case SB_LINEDOWN: ANew += 10; break;
    case SB_PAGEUP: ANew -= int(AInfo.nPage); break;
    case SB_PAGEDOWN: ANew += int(AInfo.nPage); break;
    case SB_THUMBTRACK:
    // Taken from the scroll info, which holds 32 bits; the message itself carries just 16 bits of
    // the position.
    case SB_THUMBPOSITION: ANew = AInfo.nTrackPos; break;
    case SB_TOP: ANew = 0; break;
    case SB_BOTTOM: ANew = AMax; break;
    default: return;
  }
  // Steps stop at the ends: one line down from 195 with a limit of 200 gives 200, not 205.
  ANew = std::clamp(ANew, 0, AMax);
  if (ANew == APos) return;
  APos = ANew;
  SetScrollPos(Handle(), ABar, ANew, true);
  // The view info has to be calculated anew, as the position enters PictureRect through
  // InitializeViewData and Calculate.
  ShortRefreshContainer(false);
  Invalidate();
}

void TqcCustomImage::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // The low word holds the scroll code. Both messages end here and do not reach the base class.
    case WM_HSCROLL: ScrollBy(SB_HORZ, int(LOWORD(Message.WParam))); return;
    case WM_VSCROLL: ScrollBy(SB_VERT, int(LOWORD(Message.WParam))); return;
    default: TqcCustomEdit::Dispatch(Message);
  }
}

// ================================================================ start-up

// The menu images are drawn when the first built-in menu asks for them.
void qcInitializeImage() {
  qcRegisterEditProperties<TqcImageProperties>("TqcImageProperties", "Image|Represents an image editor");
}

void qcFinalizeImage() {
  // An error while unregistering is swallowed, so the image list below is released in any case.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcImageProperties>());
  } catch (...) {
  }
  // Releases the images here instead of leaving them to the destruction of static objects at exit.
  qcImageImpl::MenuImageList().reset();
}
