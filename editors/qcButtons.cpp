// The look-and-feel push button: colours, the shared glyph cache, layout of
// glyph and caption, owner drawing through the painters and the drop-down kinds.
#include "editors/qcButtons.h"

#include <algorithm>

#include "controls/qcThemeManager.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"

namespace qcButtonsImpl {
namespace {

// The cache lives while a glyph object or a list of images does.
struct TGlyphCacheState {
  std::unique_ptr<TqcGlyphCache> Cache;
  // Counts the living TqcButtonGlyph objects, whether or not they hold a picture: the constructor
  // adds one, the destructor takes one away.
  int GlyphCount = 0;
};

TGlyphCacheState& GlyphCacheState() {
  // never destroyed by a static destructor: glyphs free their images first
  static TGlyphCacheState* AState = new TGlyphCacheState;
  return *AState;
}

// Called after a glyph object is gone. Both conditions are needed: a living glyph object may still
// ask for a list, and a remaining list may still be pointed to.
void ReleaseUnusedCache() {
  TGlyphCacheState& S = GlyphCacheState();
  if (S.GlyphCount == 0 && S.Cache && S.Cache->ListCount() == 0) S.Cache.reset();
}

// Turns a colour into the 0xRRGGBB layout of the bitmap rows. A COLORREF keeps red in its low
// byte, so pure red is 0x0000FF there and becomes 0xFF0000 here; without the swap, comparisons
// with pixels would fail for colours whose red and blue differ.
uint32_t PixelWord(TColor AColor) {
  COLORREF C = ColorToRGB(AColor);
  return uint32_t(GetRValue(C)) << 16 | uint32_t(GetGValue(C)) << 8 | GetBValue(C);
}

// Mask pixels follow the image list convention: white lets the background through, black shows the
// image.
constexpr uint32_t kMaskTransparent = 0xFFFFFF, kMaskOpaque = 0;

}  // namespace
}  // namespace qcButtonsImpl

const TTypeInfo* TypeInfo_TqcButtonKind() {
  static const TTypeInfo t = MakeEnumTypeInfo("TqcButtonKind", {"qcbkStandard", "qcbkDropDown", "qcbkDropDownButton"});
  return &t;
}

const TTypeInfo* TypeInfo_TButtonLayout() {
  static const TTypeInfo t =
      MakeEnumTypeInfo("TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
  return &t;
}

// ================================================================ colours

const TClassInfo& TqcButtonColors::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcButtonColors;
    TPublisher<C> p;
    // Published so that the set can be edited in the designer; SetAssignedColors ignores the value
    // outside design time, where the bits follow from the colours themselves.
    p.Int("AssignedColors", &C::AssignedColors, [](C& AObj, int64_t V) {
      AObj.SetAssignedColors(TqcButtonAssignedColors(V));
    });
    p.Int("Default", &C::Default, &C::SetDefault, clDefault);
    p.Int("Normal", &C::Normal, &C::SetNormal, clDefault);
    p.Int("Hot", &C::Hot, &C::SetHot, clDefault);
    p.Int("Pressed", &C::Pressed, &C::SetPressed, clDefault);
    p.Int("Disabled", &C::Disabled, &C::SetDisabled, clDefault);
    return p.Build("TqcButtonColors", &TPersistent::StaticClassInfo());
  }();
  return AInfo;
}

TqcButtonColors::TqcButtonColors(TqcCustomButton* AOwner) : FOwner(AOwner) {}

TPersistent* TqcButtonColors::GetOwner() const { return FOwner; }

void TqcButtonColors::Changed() {
  if (FOwner) FOwner->Invalidate();
}

// Keeps the rule that a state's bit is set exactly when its stored colour is not clDefault.
// Setting Hot to clRed stores it and sets the bit; setting it to clNone stores clDefault and
// clears the bit. States out of range are ignored, as they would index outside FColors.
void TqcButtonColors::SetColor(TqcButtonState AState, TColor AValue) {
  if (AState < qcbsDefault || AState > qcbsDisabled) return;
  bool AIsDefault = AValue == clNone || AValue == clDefault;
  TColor AStored = AIsDefault ? clDefault : AValue;
  TqcButtonAssignedColors ASet =
      AIsDefault ? TqcButtonAssignedColors(FAssignedColors & ~qcButtonStateBit(AState))
                 : TqcButtonAssignedColors(FAssignedColors | qcButtonStateBit(AState));
  if (FColors[AState] == AStored && FAssignedColors == ASet) return;
  FColors[AState] = AStored;
  FAssignedColors = ASet;
  Changed();
}

// Can only take colours away. A cleared bit resets its colour to clDefault, and a bit set for a
// state without a colour is dropped again, so bits and colours still agree afterwards.
void TqcButtonColors::SetAssignedColors(TqcButtonAssignedColors AValue) {
  if (!FOwner || !(FOwner->ComponentState() & csDesigning)) return;
  for (int S = qcbsDefault; S <= qcbsDisabled; ++S) {
    TqcButtonAssignedColors ABit = qcButtonStateBit(TqcButtonState(S));
    if (!(AValue & ABit)) FColors[S] = clDefault;
    if (FColors[S] == clDefault) AValue &= TqcButtonAssignedColors(~ABit);
  }
  if (AValue == FAssignedColors) return;
  FAssignedColors = AValue;
  Changed();
}

void TqcButtonColors::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcButtonColors*>(Source);
  if (!ASource) {
    TPersistent::Assign(Source);
    return;
  }
  // Colours and bits are copied together, past SetColor, because the source already keeps them in
  // step; this also gives one repaint instead of one for each colour.
  std::copy(std::begin(ASource->FColors), std::end(ASource->FColors), std::begin(FColors));
  FAssignedColors = ASource->FAssignedColors;
  Changed();
}

// ================================================================ glyph cache

TqcGlyphList::TqcGlyphList(int AWidth, int AHeight) : TImageList(AWidth, AHeight) {}

// Reuses the first free slot before growing the list. With slots used, free, used, the new image
// replaces the one at index 1, and the indexes held by other glyphs stay valid. Returns -1 when
// the image list refuses the image, with the counts unchanged.
int TqcGlyphList::AddGlyph(TBitmap* AImage, TBitmap* AMask) {
  auto AFree = std::find(FUsed.begin(), FUsed.end(), false);
  int AIndex = int(AFree - FUsed.begin());
  if (AFree == FUsed.end()) {
    AIndex = Add(AImage, AMask);
    if (AIndex < 0) return -1;
    // Add may have grown the list; the flags are brought to the same length so that AIndex is a
    // valid position in them.
    FUsed.resize(size_t(Count()), false);
  } else {
    Replace(AIndex, AImage, AMask);
  }
  FUsed[size_t(AIndex)] = true;
  ++FCount;
  return AIndex;
}

// The image itself stays in the list, since deleting it would shift the indexes after it, which
// other glyphs hold. An index that is not in use is ignored, so a second release does not upset
// the count.
void TqcGlyphList::FreeGlyph(int AIndex) {
  if (!IsUsed(AIndex)) return;
  FUsed[size_t(AIndex)] = false;
  --FCount;
}

// Glyphs of equal size share one list, because an image list has one image size. A list is added
// only when none matches, so there is at most one for a size.
TqcGlyphList* TqcGlyphCache::GetList(int AWidth, int AHeight) {
  for (auto I = FLists.rbegin(); I != FLists.rend(); ++I)
    if ((*I)->Width() == AWidth && (*I)->Height() == AHeight) return I->get();
  FLists.push_back(std::make_unique<TqcGlyphList>(AWidth, AHeight));
  return FLists.back().get();
}

// Giving back the last used image destroys the list, so the caller must drop its pointer
// afterwards, as FreeImages does. The list is looked up by address first and is not touched if the
// cache does not own it.
void TqcGlyphCache::ReturnGlyph(TqcGlyphList* AList, int AIndex) {
  auto I = std::find_if(FLists.begin(), FLists.end(), [&](const auto& L) { return L.get() == AList; });
  if (I == FLists.end()) return;
  AList->FreeGlyph(AIndex);
  if (AList->UsedCount() == 0) FLists.erase(I);
}

TqcGlyphCache* qcButtonGlyphCache() { return qcButtonsImpl::GlyphCacheState().Cache.get(); }

// ================================================================ glyph

TqcButtonGlyph::TqcButtonGlyph() : FGlyph(std::make_unique<TBitmap>()) {
  qcButtonsImpl::TGlyphCacheState& S = qcButtonsImpl::GlyphCacheState();
  if (!S.Cache) S.Cache = std::make_unique<TqcGlyphCache>();
  ++S.GlyphCount;
  FGlyph->OnChange = [this](TObject* Sender) { GlyphChanged(Sender); };
}

TqcButtonGlyph::~TqcButtonGlyph() {
  // The order matters: first the bitmap's callback is cut, then the images go back to the cache,
  // and only then is the count lowered. That way the last glyph finds no list of its own left and
  // the cache can be released.
  FGlyph->OnChange = nullptr;
  FreeImages();
  --qcButtonsImpl::GlyphCacheState().GlyphCount;
  qcButtonsImpl::ReleaseUnusedCache();
}

// Must run before anything that changes the slice size or the pixels. The list pointer is cleared
// last: returning the final image may have destroyed the list, and the next one may need another
// size.
void TqcButtonGlyph::FreeImages() {
  TqcGlyphCache* ACache = qcButtonGlyphCache();
  for (int& AIndex : FIndexes) {
    if (AIndex >= 0 && ACache && FGlyphList) ACache->ReturnGlyph(FGlyphList, AIndex);
    AIndex = -1;
  }
  FGlyphList = nullptr;
}

// Runs when the bitmap is changed in place. The cached images are stale then, but the number of
// slices is kept; only SetGlyph guesses it anew.
void TqcButtonGlyph::GlyphChanged(TObject* Sender) {
  (void)Sender;
  FreeImages();
  if (OnChange) OnChange(this);
}

void TqcButtonGlyph::SetGlyph(TBitmap* AValue) {
  // The bitmap's own notification is held back during the copy. Otherwise the owner would be told
  // while FNumGlyphs still belongs to the old picture; it is told once, at the end.
  auto AHandler = std::move(FGlyph->OnChange);
  FGlyph->OnChange = nullptr;
  if (AValue) FGlyph->Assign(AValue);
  else FGlyph->SetSize(0, 0);
  FGlyph->OnChange = std::move(AHandler);
  FreeImages();
  int W = FGlyph->Width(), H = FGlyph->Height();
  // a bitmap without width or height says nothing about its slices
  if (W > 0 && H > 0) FNumGlyphs = (W % H == 0 && W / H < 5) ? W / H : 1;
  if (OnChange) OnChange(this);
}

// Values below 1 are ignored and values above 4 become 4. The count therefore stays at least 1,
// which GlyphSize relies on when it divides by it.
void TqcButtonGlyph::SetNumGlyphs(int AValue) {
  if (AValue < 1) return;
  AValue = std::min(AValue, 4);
  if (AValue == FNumGlyphs) return;
  FreeImages();
  FNumGlyphs = AValue;
  if (OnChange) OnChange(this);
}

// The size of one slice, not of the whole bitmap: 64 by 16 with 4 glyphs gives 16 by 16. Without a
// glyph it is zero, which the layout takes as no glyph and no spacing.
TSize TqcButtonGlyph::GlyphSize() const {
  if (!HasGlyph()) return TSize{0, 0};
  return TSize{FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
}

// Pressed has a picture of its own only from three slices on. Hot, default and normal share the up
// image, so a move of the mouse makes no new image.
TqcButtonGlyphImage TqcButtonGlyph::ImageOfState(TqcButtonState AState, int ANumGlyphs) {
  switch (AState) {
    case qcbsPressed: return ANumGlyphs >= 3 ? bgiDown : bgiUp;
    case qcbsDisabled: return bgiDisabled;
    default: return bgiUp;
  }
}

// Fills the image and its mask for one slice. A slice the bitmap does not have falls back to the
// up slice, which is also what the made-up disabled look starts from.
void TqcButtonGlyph::MakeImage(TqcButtonGlyphImage AImage, TBitmap& AResult, TBitmap& AMask) {
  const TSize ASize = GlyphSize();
  const int W = ASize.cx, H = ASize.cy;
  const uint32_t ATransparent = qcButtonsImpl::PixelWord(TransparentColor);
  AResult.SetSize(W, H);
  AMask.SetSize(W, H);
  int ASlice = int(AImage) < FNumGlyphs ? int(AImage) : int(bgiUp);
  auto Source = [&](int X, int Y) {
    return static_cast<const uint32_t*>(FGlyph->ScanLine(Y))[ASlice * W + X] & 0xFFFFFF;
  };
  // The slice is copied as it is unless a disabled image is wanted and the bitmap has only one
  // slice. Pixels equal to TransparentColor become transparent in the mask.
  if (AImage != bgiDisabled || FNumGlyphs >= 2) {
    for (int Y = 0; Y < H; ++Y) {
      auto* ARow = static_cast<uint32_t*>(AResult.ScanLine(Y));
      auto* AMaskRow = static_cast<uint32_t*>(AMask.ScanLine(Y));
      for (int X = 0; X < W; ++X) {
        uint32_t P = Source(X, Y);
        ARow[X] = P;
        AMaskRow[X] = P == ATransparent ? qcButtonsImpl::kMaskTransparent : qcButtonsImpl::kMaskOpaque;
      }
    }
    return;
  }
  // The disabled look made from the up image: its dark pixels, once in the
  // highlight colour one pixel right and down, then in place in the shadow colour.
  std::vector<bool> AInk(size_t(W) * H, false);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      uint32_t P = Source(X, Y);
      // Weighted brightness from 0 to 255. Mid grey 0x808080 gives 128 and counts as ink, pure red
      // gives 76 and does too; 0xC0C0C0 gives exactly 192 and is left out, as is yellow with 226.
      int ALuminance = (int((P >> 16) & 0xFF) * 30 + int((P >> 8) & 0xFF) * 59 + int(P & 0xFF) * 11) / 100;
      AInk[size_t(Y) * W + X] = P != ATransparent && ALuminance < 192;
    }
  const uint32_t AFace = qcButtonsImpl::PixelWord(clBtnFace), AHighlight = qcButtonsImpl::PixelWord(clBtnHighlight),
                 AShadow = qcButtonsImpl::PixelWord(clBtnShadow);
  for (int Y = 0; Y < H; ++Y) {
    auto* ARow = static_cast<uint32_t*>(AResult.ScanLine(Y));
    auto* AMaskRow = static_cast<uint32_t*>(AMask.ScanLine(Y));
    for (int X = 0; X < W; ++X) {
      bool AHere = AInk[size_t(Y) * W + X];
      // A pixel takes the highlight from its upper left neighbour: ink at (3, 2) lights (4, 3).
      // The first row and column have no such neighbour, and the test keeps the index inside AInk.
      bool AShifted = X > 0 && Y > 0 && AInk[size_t(Y - 1) * W + X - 1];
      // Ink in place wins over the shifted copy, so the highlight shows only beside the shape. The
      // rest gets the face colour but is masked out.
      ARow[X] = AHere ? AShadow : AShifted ? AHighlight : AFace;
      AMaskRow[X] = AHere || AShifted ? qcButtonsImpl::kMaskOpaque : qcButtonsImpl::kMaskTransparent;
    }
  }
}

// Makes an image on its first use and remembers its index until FreeImages. Returns -1 without a
// glyph or when a slice would have no width, as with a bitmap 2 pixels wide and 4 glyphs.
int TqcButtonGlyph::ImageIndex(TqcButtonGlyphImage AImage) {
  if (!HasGlyph()) return -1;
  TSize ASize = GlyphSize();
  if (ASize.cx <= 0 || ASize.cy <= 0) return -1;
  int& AIndex = FIndexes[AImage];
  if (AIndex >= 0) return AIndex;
  qcButtonsImpl::TGlyphCacheState& S = qcButtonsImpl::GlyphCacheState();
  if (!S.Cache) S.Cache = std::make_unique<TqcGlyphCache>();
  // One list serves all images of this glyph, since they share one size; FreeImages clears the
  // pointer before the size can change.
  if (!FGlyphList) FGlyphList = S.Cache->GetList(ASize.cx, ASize.cy);
  TBitmap AResult, AMask;
  MakeImage(AImage, AResult, AMask);
  AIndex = FGlyphList->AddGlyph(&AResult, &AMask);
  return AIndex;
}

void TqcButtonGlyph::Draw(TCanvas& ACanvas, int X, int Y, TqcButtonState AState) {
  int AIndex = ImageIndex(ImageOfState(AState, FNumGlyphs));
  if (AIndex >= 0 && FGlyphList) FGlyphList->Draw(ACanvas, X, Y, AIndex);
}

// ================================================================ layout

TqcButtonLayoutResult qcCalcButtonLayout(const TRect& AClient, TSize AGlyphSize, TSize ATextSize,
                                         TButtonLayout ALayout, int AMargin, int ASpacing, bool ARightToLeft) {
  // Right to left only mirrors the horizontal layouts; top and bottom are left alone.
  if (ARightToLeft) {
    if (ALayout == blGlyphLeft) ALayout = blGlyphRight;
    else if (ALayout == blGlyphRight) ALayout = blGlyphLeft;
  }
  const bool AHorizontal = ALayout == blGlyphLeft || ALayout == blGlyphRight;
  // From here on C, G and T are the lengths of client, glyph and text along the layout's axis, and
  // the Cross values those at right angles to it, so one calculation serves all four layouts.
  const int C = AHorizontal ? AClient.Width() : AClient.Height();
  const int G = AHorizontal ? AGlyphSize.cx : AGlyphSize.cy;
  const int T = AHorizontal ? ATextSize.cx : ATextSize.cy;
  const int ACross = AHorizontal ? AClient.Height() : AClient.Width();
  const int AGlyphCross = AHorizontal ? AGlyphSize.cy : AGlyphSize.cx;
  const int ATextCross = AHorizontal ? ATextSize.cy : ATextSize.cx;
  int AMarginUsed = AMargin, ASpacingUsed = ASpacing;
  // With only one of the two present there is nothing to space. This has to come before the -1
  // cases: a caption of 40 in 100 with both values -1 is then centred at 30 instead of being
  // placed a third in, at 20.
  if (G == 0 || T == 0) ASpacingUsed = 0;
  if (AMarginUsed == -1 && ASpacingUsed == -1) {
    // Both values automatic: equal gaps before, between and after. For C 100, G 16 and T 40 each
    // gap is 14, so the glyph starts at 14 and the text at 44.
    AMarginUsed = ASpacingUsed = (C - G - T) / 3;
  } else if (AMarginUsed == -1) {
    // Automatic margin: glyph, spacing and text are centred as one block. For C 100, G 16, T 40
    // and spacing 4 the margin is 41 / 2 = 20, so the glyph starts at 20 and the text at 40.
    AMarginUsed = (C - (G + ASpacingUsed + T) + 1) / 2;
  } else if (ASpacingUsed == -1) {
    // Automatic spacing: the text is centred in what remains after margin and glyph. With a margin
    // of 10 and the same sizes, 34 pixels are free and the spacing is 17.
    ASpacingUsed = ((C - AMarginUsed - G) - T) / 2;
  }
  int AGlyphAt, ATextAt;
  if (ALayout == blGlyphLeft || ALayout == blGlyphTop) {
    AGlyphAt = AMarginUsed;
    ATextAt = AMarginUsed + G + ASpacingUsed;
  } else {
    // Measured from the far edge. With margin 20, spacing 4, C 100, G 16 and T 40 the glyph starts
    // at 64 and the text at 20.
    AGlyphAt = C - AMarginUsed - G;
    ATextAt = AGlyphAt - ASpacingUsed - T;
  }
  const int AGlyphAcross = (ACross - AGlyphCross + 1) / 2, ATextAcross = (ACross - ATextCross + 1) / 2;
  TqcButtonLayoutResult AResult;
  if (AHorizontal) {
    AResult.GlyphPos = TPoint{AClient.Left + AGlyphAt, AClient.Top + AGlyphAcross};
    AResult.TextBounds = Bounds(AClient.Left + ATextAt, AClient.Top + ATextAcross, ATextSize.cx, ATextSize.cy);
  } else {
    AResult.GlyphPos = TPoint{AClient.Left + AGlyphAcross, AClient.Top + AGlyphAt};
    AResult.TextBounds = Bounds(AClient.Left + ATextAcross, AClient.Top + ATextAt, ATextSize.cx, ATextSize.cy);
  }
  return AResult;
}

// ================================================================ button

const TClassInfo& TqcCustomButton::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcCustomButton;
    TPublisher<C> p;
    p.Bool("Cancel", &C::Cancel);
    p.Obj("Colors", &C::Colors, [](C& AObj, TObject* V) { AObj.SetColors(dynamic_cast<TqcButtonColors*>(V)); },
          &TqcButtonColors::StaticClassInfo());
    // Applies to Colors, published just before: the colours are stored only when their own
    // IsStored says so.
    p.StoredWhen([](const C& AObj) { return AObj.Colors()->IsStored(); });
    p.Bool("Default", &C::Default, &C::SetDefault, 0);
    p.Obj("Glyph", &C::Glyph, [](C& AObj, TObject* V) { AObj.SetGlyph(dynamic_cast<TBitmap*>(V)); },
          &TPersistent::StaticClassInfo());
    p.Enum("Kind", TypeInfo_TqcButtonKind(), &C::Kind, &C::SetKind, qcbkStandard);
    p.Enum("Layout", TypeInfo_TButtonLayout(), &C::Layout, &C::SetLayout, blGlyphLeft);
    p.Obj("LookAndFeel", &C::LookAndFeel,
          [](C& AObj, TObject* V) { AObj.SetLookAndFeel(dynamic_cast<TqcLookAndFeel*>(V)); },
          &TqcLookAndFeel::StaticClassInfo());
    p.Int("Margin", &C::Margin, &C::SetMargin, -1);
    p.Int("ModalResult", &C::ModalResult);
    p.Int("NumGlyphs", &C::NumGlyphs, &C::SetNumGlyphs, 1);
    p.Int("Spacing", &C::Spacing, &C::SetSpacing, 4);
    p.Bool("UseSystemPaint", &C::UseSystemPaint, &C::SetUseSystemPaint, 1);
    return p.Build("TqcCustomButton", &TComponent::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcButton::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcButton> p;
    return p.Build("TqcButton", &TqcCustomButton::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomButton::TqcCustomButton(TComponent* AOwner)
    : TCustomButton(AOwner),
      FColors(std::make_unique<TqcButtonColors>(this)),
      FGlyph(std::make_unique<TqcButtonGlyph>()),
      FLookAndFeel(std::make_unique<TqcLookAndFeel>(this)) {
  // The glyph and look-and-feel handlers capture this; the destructor clears both before the
  // members go, so none runs on a half-destroyed button.
  FGlyph->OnChange = [this](TObject* Sender) { GlyphChanged(Sender); };
  FLookAndFeel->OnChanged = [this](TqcLookAndFeel* Sender, TqcLookAndFeelValues AChanged) {
    LookAndFeelChanged(Sender, AChanged);
  };
  UpdateButtonStyle();
}

TqcCustomButton::~TqcCustomButton() {
  // The mouse tracking was given this button as its target and must not call it once it is gone.
  qcEndMouseTracking(this);
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
  FGlyph->OnChange = nullptr;
  FLookAndFeel->OnChanged = nullptr;
}

// The menu is not owned. Free notification is moved from the old menu to the new one, so that
// Notification can clear the pointer when the menu is destroyed first.
void TqcCustomButton::SetDropDownMenu(TPopupMenu* AValue) {
  if (FDropDownMenu == AValue) return;
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
  FDropDownMenu = AValue;
  if (FDropDownMenu) FDropDownMenu->FreeNotification(this);
}

void TqcCustomButton::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomButton::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDropDownMenu) FDropDownMenu = nullptr;
}

void TqcCustomButton::SetGlyph(TBitmap* AValue) { FGlyph->SetGlyph(AValue); }

void TqcCustomButton::GlyphChanged(TObject* Sender) {
  (void)Sender;
  // Having a glyph or not decides between system and owner drawing, so the window style may have
  // to change as well as the picture.
  UpdateButtonStyle();
  Invalidate();
}

void TqcCustomButton::SetKind(TqcButtonKind AValue) {
  if (FKind == AValue) return;
  FKind = AValue;
  UpdateButtonStyle();
  Invalidate();
}

void TqcCustomButton::SetLayout(TButtonLayout AValue) {
  if (FLayout == AValue) return;
  FLayout = AValue;
  Invalidate();
}

void TqcCustomButton::SetMargin(int AValue) {
  if (FMargin == AValue) return;
  FMargin = AValue;
  Invalidate();
}

void TqcCustomButton::SetSpacing(int AValue) {
  if (FSpacing == AValue) return;
  FSpacing = AValue;
  Invalidate();
}

void TqcCustomButton::SetUseSystemPaint(bool AValue) {
  if (FUseSystemPaint == AValue) return;
  FUseSystemPaint = AValue;
  UpdateButtonStyle();
  Invalidate();
}

void TqcCustomButton::LookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) {
  (void)Sender, (void)AChangedValues;
  UpdateButtonStyle();
  Invalidate();
}

// The themed painter serves two cases: native style with visual styles available, and the standard
// kind with system painting on. It also applies to buttons that are owner-drawn because of a glyph
// or a drop-down kind, so they match their system-drawn neighbours.
TqcLookAndFeelPainterClass TqcCustomButton::GetPainterClass() const {
  bool ANative = AreVisualStylesAvailable(totButton) && FLookAndFeel->NativeStyle();
  if (ANative || (FUseSystemPaint && FLookAndFeel->Kind() == lfStandard))
    return qcPainter<TqcWinXPLookAndFeelPainter>();
  switch (FLookAndFeel->Kind()) {
    case lfFlat: return qcPainter<TqcFlatLookAndFeelPainter>();
    case lfUltraFlat: return qcPainter<TqcUltraFlatLookAndFeelPainter>();
    default: return qcPainter<TqcStandardLookAndFeelPainter>();
  }
}

// True when Windows is to draw the button. A glyph or a drop-down part rules that out, since a
// plain push button shows neither. Whatever changes an input of this test has to call
// UpdateButtonStyle.
bool TqcCustomButton::IsSystemPaint() const {
  if (FKind != qcbkStandard || !FUseSystemPaint || FGlyph->HasGlyph()) return false;
  return (AreVisualStylesAvailable(totButton) && FLookAndFeel->NativeStyle()) || FLookAndFeel->Kind() == lfStandard;
}

void TqcCustomButton::UpdateButtonStyle() {
  DWORD AStyle = IsSystemPaint() ? DWORD(BS_PUSHBUTTON) : DWORD(BS_OWNERDRAW);
  // Only the type bits are compared. An unchanged type sends nothing; otherwise an existing window
  // is switched in place, and without one the style is just kept.
  if ((FButtonStyle & BS_TYPEMASK) == AStyle) return;
  if (HandleAllocated()) Perform(BM_SETSTYLE, WPARAM(AStyle), 1);
  else FButtonStyle = AStyle;
}

void TqcCustomButton::CreateParams(TCreateParams& Params) {
  FButtonStyle = IsSystemPaint() ? DWORD(BS_PUSHBUTTON) : DWORD(BS_OWNERDRAW);
  TCustomButton::CreateParams(Params);
}

// The order of the tests is the priority: disabled beats pressed, pressed beats hot, and hot beats
// default. A press on the arrow part does not count here, so the main part stays up; a plain
// drop-down button stays down while its menu is open.
TqcButtonState TqcCustomButton::GetButtonState() const {
  auto* ASelf = const_cast<TqcCustomButton*>(this);
  if (!ASelf->Enabled()) return qcbsDisabled;
  if ((Pressed() && !FArrowClick) || (FMenuOpen && FKind == qcbkDropDown)) return qcbsPressed;
  if (FIsHot) return qcbsHot;
  if ((HandleAllocated() && ASelf->Focused()) || Default()) return qcbsDefault;
  return qcbsNormal;
}

TRect TqcCustomButton::GetArrowPartRect() const {
  // Other kinds get an empty rectangle, which contains no point, so IsArrowPoint is false for them
  // without a test of its own.
  if (FKind != qcbkDropDownButton) return TRect();
  auto* ASelf = const_cast<TqcCustomButton*>(this);
  TRect R = ASelf->ClientRect();
  R.Left = std::max(R.Left, R.Right - qcButtonArrowPartWidth);
  return R;
}

bool TqcCustomButton::IsArrowPoint(int X, int Y) const { return PtInRect(GetArrowPartRect(), TPoint{X, Y}); }

void TqcCustomButton::SetHot(bool AValue) {
  if (FIsHot == AValue) return;
  FIsHot = AValue;
  Invalidate();
}

void TqcCustomButton::CMMouseEnter(TMessage& M) {
  TCustomButton::CMMouseEnter(M);
  if (!HandleAllocated()) return;
  SetHot(true);
  // The tracking backs up the leave message: whichever reports first ends the hot state, and
  // SetHot ignores the second.
  qcBeginMouseTracking(this, ClientRect(), this);
}

void TqcCustomButton::CMMouseLeave(TMessage& M) {
  TCustomButton::CMMouseLeave(M);
  qcEndMouseTracking(this);
  SetHot(false);
}

void TqcCustomButton::MouseTrackingLeave() { SetHot(false); }

void TqcCustomButton::CMEnabledChanged(TMessage& M) {
  TCustomButton::CMEnabledChanged(M);
  Invalidate();
}

void TqcCustomButton::CMFontChanged(TMessage& M) {
  TCustomButton::CMFontChanged(M);
  Invalidate();
}

void TqcCustomButton::WMLButtonDown(TWMMouse& M) {
  // Noted before the base class handles the press, because both the pressed look and the later
  // Click depend on which part was hit.
  FArrowClick = IsArrowPoint(M.Pos().X, M.Pos().Y);
  TCustomButton::WMLButtonDown(M);
}

// Either opens the menu or does the ordinary click, not both. The arrow mark is taken and cleared
// first, so it counts for one click only.
void TqcCustomButton::Click() {
  bool AArrow = FArrowClick;
  FArrowClick = false;
  bool AOpens = FDropDownMenu && (FKind == qcbkDropDown || (FKind == qcbkDropDownButton && AArrow));
  if (!AOpens) {
    TCustomButton::Click();
    return;
  }
  // the menu runs its own loop: it opens once the mouse handling is over
  if (HandleAllocated()) PostMessage(Handle(), QCM_BUTTONDROPDOWN, 0, 0);
}

// The menu goes below the button, or above it when it would pass the bottom of the monitor's work
// area. With the button's top at 1000, a height of 25, a menu of 100 and a work area ending at
// 1040, 1125 is too low and the menu starts at 900.
TPoint TqcCustomButton::GetMenuPosition(int AMenuHeight) const {
  auto* ASelf = const_cast<TqcCustomButton*>(this);
  TPoint ATop = ASelf->ClientToScreen(TPoint{0, 0});
  TPoint P{ATop.X, ATop.Y + ASelf->Height()};
  int ABottom = GetSystemMetrics(SM_CYSCREEN);
  TMonitorInfo AInfo;
  if (GetMonitorInfo(MonitorFromPoint(P, MONITOR_DEFAULTTONEAREST), AInfo)) ABottom = AInfo.rcWork.Bottom;
  if (P.Y + AMenuHeight > ABottom) P.Y = ATop.Y - AMenuHeight;
  P.X = std::max(P.X, 0);
  return P;
}

void TqcCustomButton::DropDown() {
  // FMenuOpen stays set until the posted close-up message is handled, so a second request before
  // that is dropped.
  if (!FDropDownMenu || FMenuOpen || !HandleAllocated()) return;
  TPoint P = GetMenuPosition(FDropDownMenu->PopupHeight());
  FMenuOpen = true;
  Invalidate();
  // Paints the pressed look now, before the menu takes over with its own message loop.
  UpdateWindow(Handle());
  FDropDownMenu->PopupComponent = this;
  // A menu command may free this button while Popup runs. The flag lives on the stack, so it can
  // still be read then; once it is set, no member may be touched.
  bool ADestroyed = false;
  RegisterDestroyFlag(&ADestroyed);
  try {
    FDropDownMenu->Popup(P.X, P.Y);
  } catch (...) {
    if (!ADestroyed) {
      UnregisterDestroyFlag(&ADestroyed);
      // No close-up message is posted on this path, so the open state is undone here before the
      // exception goes on.
      FMenuOpen = false;
      Invalidate();
    }
    throw;
  }
  if (ADestroyed) return;
  UnregisterDestroyFlag(&ADestroyed);
  PostMessage(Handle(), QCM_BUTTONCLOSEUP, 0, 0);
}

void TqcCustomButton::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CN_DRAWITEM: {
      auto* AItem = reinterpret_cast<TDrawItemStruct*>(M.LParam);
      // The pressed look comes from GetButtonState; the item supplies the device context and the
      // rectangle.
      if (AItem) DrawButton(AItem->hDC, AItem->rcItem, (AItem->itemState & ODS_SELECTED) != 0);
      M.Result = 1;
      return;
    }
    case QCM_BUTTONDROPDOWN:
      DropDown();
      return;
    case QCM_BUTTONCLOSEUP:
      FMenuOpen = false;
      Invalidate();
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Alt or Shift with Up or Down opens the menu from the keyboard; GetKeyState is negative
      // while a key is down. Alt makes it a WM_SYSKEYDOWN, hence both messages.
      if (FKind == qcbkDropDownButton && FDropDownMenu && (M.WParam == VK_UP || M.WParam == VK_DOWN) &&
          (GetKeyState(VK_MENU) < 0 || GetKeyState(VK_SHIFT) < 0)) {
        PostMessage(Handle(), QCM_BUTTONDROPDOWN, 0, 0);
        M.Result = 0;
        return;
      }
      // The space key presses the main part, so an arrow mark left by an earlier mouse press must
      // not turn its click into a menu.
      if (M.Msg == WM_KEYDOWN && M.WParam == VK_SPACE) FArrowClick = false;
      break;
    case WM_GETDLGCODE:
      TCustomButton::Dispatch(M);
      if (FKind == qcbkDropDownButton && (GetKeyState(VK_MENU) < 0 || GetKeyState(VK_SHIFT) < 0))
        M.Result |= DLGC_WANTARROWS;
      return;
    default: break;
  }
  TCustomButton::Dispatch(M);
}

// ---------------------------------------------------------------- painting

void TqcCustomButton::DrawButton(HDC ADC, const TRect& R, bool APressed) {
  (void)APressed;
  TCanvas* ACanvas = &Canvas();
  std::unique_ptr<TCanvas> ATemporary;
  // The item may come with another device context than the control's canvas; a temporary canvas
  // then wraps it for this one paint.
  if (ACanvas->Handle() != ADC) {
    ATemporary = std::make_unique<TCanvas>();
    ATemporary->SetHandle(ADC);
    ACanvas = ATemporary.get();
  }
  TqcCanvas AqcCanvas(ACanvas);
  const TqcButtonState AState = GetButtonState();
  TColor AColor = (FColors->AssignedColors() & qcButtonStateBit(AState)) ? FColors->Color(AState) : clDefault;
  TFont AFont;
  // The handler gets a copy of the font, so what it changes there lasts for this paint and leaves
  // the control's Font alone.
  AFont.Assign(&Font());
  if (OnGetDrawParams) OnGetDrawParams(this, AState, AColor, &AFont);
  AqcCanvas.SetFont(&AFont);

  TRect AMain = R;
  if (FKind == qcbkDropDownButton) {
    TRect AArrow = R;
    AArrow.Left = std::max(R.Left, R.Right - qcButtonArrowPartWidth);
    AMain.Right = AArrow.Left;
    TqcButtonState AArrowState = AState;
    // The arrow part has its own state: pressed while the menu is open or the arrow is held, and
    // otherwise hot or normal. It does not take the default look, and it does not go down with the
    // main part.
    if (AState != qcbsDisabled)
      AArrowState = FMenuOpen || (Pressed() && FArrowClick) ? qcbsPressed : FIsHot ? qcbsHot : qcbsNormal;
    DrawFace(AqcCanvas, AArrow, AArrowState, AColor);
    TqcLookAndFeelPainterClass APainter = GetPainterClass();
    TRect AMark = AArrow;
    int ABorder = APainter->ButtonBorderSize(AArrowState);
    InflateRect(AMark, -ABorder, -ABorder);
    APainter->DrawButtonArrow(AqcCanvas, AMark, AArrowState, adDown);
  }
  DrawFace(AqcCanvas, AMain, AState, AColor);
  DrawContent(AqcCanvas, AMain, AState);
  if (HandleAllocated() && Focused()) {
    TRect AFocus = GetPainterClass()->ButtonFocusRect(AMain);
    // The caption's font may carry another colour, so text and background colours are set to the
    // button's own before the focus rectangle is drawn.
    AqcCanvas.GetFont().SetColor(clBtnText);
    SetTextColor(AqcCanvas.GetHandle(), ColorToRGB(clBtnText));
    SetBkColor(AqcCanvas.GetHandle(), ColorToRGB(clBtnFace));
    AqcCanvas.DrawFocusRect(AFocus);
  }
}

void TqcCustomButton::DrawFace(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState, TColor AColor) {
  // The caption passed is empty because DrawContent places glyph and text itself, on top of this
  // face.
  GetPainterClass()->DrawButton(ACanvas, R, String(), AState, true, AColor);
}

void TqcCustomButton::DrawContent(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) {
  const String ACaption = Caption();
  const int ATextFlags = qcSingleLine | qcAlignHCenter | qcAlignVCenter | qcShowPrefix;
  TSize ATextSize{0, 0};
  if (!ACaption.empty()) {
    TRect ACalc(0, 0, 0, 0);
    // Measured without the centring flags, as there is no box to centre in yet; the layout does
    // the centring with the resulting size.
    ACanvas.CalculateTextRect(ACaption, ACalc, ATextFlags & ~(qcAlignHCenter | qcAlignVCenter));
    ATextSize = TSize{ACalc.Width(), ACalc.Height()};
  }
  TqcButtonLayoutResult ALayout =
      qcCalcButtonLayout(R, FGlyph->GlyphSize(), ATextSize, FLayout, FMargin, FSpacing);
  if (AState == qcbsPressed) {
    // Glyph and text move by the same amount, so the content goes down with the face as one piece.
    int AShift = GetPainterClass()->ButtonTextShift();
    ALayout.GlyphPos.X += AShift;
    ALayout.GlyphPos.Y += AShift;
    OffsetRect(ALayout.TextBounds, AShift, AShift);
  }
  ACanvas.SaveClipRegion();
  // Keeps a long caption or a large glyph inside this part, so it cannot run over the arrow part,
  // which was painted earlier.
  ACanvas.IntersectClipRect(R);
  if (FGlyph->HasGlyph()) FGlyph->Draw(*ACanvas.Canvas(), ALayout.GlyphPos.X, ALayout.GlyphPos.Y, AState);
  if (!ACaption.empty()) {
    SetBkMode(ACanvas.GetHandle(), TRANSPARENT);
    // Engraved look: the highlight copy goes first, one pixel right and down, and the shadow copy
    // drawn after it covers all but its edge.
    if (AState == qcbsDisabled) {
      TRect AShifted = ALayout.TextBounds;
      OffsetRect(AShifted, 1, 1);
      ACanvas.GetFont().SetColor(clBtnHighlight);
      ACanvas.DrawText(ACaption, AShifted, ATextFlags);
      ACanvas.GetFont().SetColor(clBtnShadow);
    }
    ACanvas.DrawText(ACaption, ALayout.TextBounds, ATextFlags);
  }
  ACanvas.RestoreClipRegion();
}
