// Radio glyphs from the system's radio image, the shared glyph list with its
// colour-change receiver, the look-and-feel radio button, and the radio group:
// its properties, layout, painting without a window, and the editor.
#include "editors/qcRadioGroup.h"

#include <algorithm>
#include <set>

#include "controls/qcEditConsts.h"
#include "controls/qcThemeManager.h"
#include "controls/qcUxTheme.h"
#include "controls/qcVariants.h"
#include "editors/qcEditPaintUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"

namespace qcRadioGroupImpl {
namespace {

// Everything the radio glyphs share within the process. The three pointers start empty and are
// filled on first use, so each user goes through the accessor functions or tests the pointer
// first. Buttons holds plain pointers it does not own: a button enters the set in its constructor
// and leaves it in its destructor.
struct TRadioShared {
  std::unique_ptr<TqcRadioGlyphGeometry> Geometry;
  std::unique_ptr<TqcRadioButtonImageList> ImageList;
  std::unique_ptr<TqcRadioButtonColorChangeEventReceiver> Receiver;
  std::set<TqcRadioButton*> Buttons;  // live radio button windows
};

// The struct itself is never deleted; finalisation only resets its three pointers. A button
// destroyed after that can therefore still take itself out of the set.
TRadioShared& Shared() {
  // freed by the unit's finalisation while the window system still runs
  static TRadioShared* AShared = new TRadioShared;
  return *AShared;
}

// A glyph-sized bitmap drawn on by one routine, read back as "lit" pixels:
// those whose brightness passes half, whatever the background was.
std::vector<bool> RadioSnapshot(int AWidth, int AHeight, TColor ABackground,
                                const std::function<void(HDC DC)>& ADraw) {
  // Both sizes are raised to 0 before the cast, since a negative width would become a huge size_t.
  // A size without area gives an empty vector, and ADraw is not called.
  std::vector<bool> ALit(size_t(std::max(0, AWidth)) * std::max(0, AHeight), false);
  if (AWidth <= 0 || AHeight <= 0) return ALit;
  TBitmap ABitmap(AWidth, AHeight);
  HDC DC = ABitmap.Canvas().Handle();
  HBRUSH ABrush = CreateSolidBrush(ColorToRGB(ABackground));
  TRect R(0, 0, AWidth, AHeight);
  // The routine may leave pixels alone, so the background decides how those read: over white an
  // untouched pixel is lit, over black it is not. Callers choose the background with that in mind.
  FillRect(DC, R, ABrush);
  DeleteObject(static_cast<void*>(ABrush));
  ADraw(DC);
  for (int Y = 0; Y < AHeight; ++Y) {
    auto* ARow = static_cast<const uint32_t*>(ABitmap.ScanLine(Y));
    for (int X = 0; X < AWidth; ++X) {
      uint32_t P = ARow[X];
      // The three channels are added and compared with 384. Light grey (192, 192, 192) gives 576
      // and is lit; pure red (255, 0, 0) gives 255 and is not.
      int ASum = int((P >> 16) & 0xFF) + int((P >> 8) & 0xFF) + int(P & 0xFF);
      ALit[size_t(Y) * AWidth + X] = ASum >= 3 * 128;
    }
  }
  return ALit;
}

// The system image as colours, to find where the dot differs from its centre.
std::vector<uint32_t> RadioImagePixels(int AWidth, int AHeight) {
  // There is no check for an empty size here, so the caller must pass at least 1 by 1, as
  // MeasureGlyph does. The whole 32-bit words are copied, and they are later compared for equality
  // only.
  std::vector<uint32_t> APixels(size_t(AWidth) * AHeight, 0);
  TBitmap ABitmap(AWidth, AHeight);
  HDC DC = ABitmap.Canvas().Handle();
  TRect R(0, 0, AWidth, AHeight);
  FillRect(DC, R, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DrawFrameControl(DC, R, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_FLAT | DFCS_CHECKED);
  for (int Y = 0; Y < AHeight; ++Y) {
    auto* ARow = static_cast<const uint32_t*>(ABitmap.ScanLine(Y));
    std::copy(ARow, ARow + AWidth, APixels.begin() + ptrdiff_t(Y) * AWidth);
  }
  return APixels;
}

// Measures the system's radio image in three steps that build on each other: the circle's box from
// the mask, the dot's box by walking out from the circle's centre, and the class map from both
// boxes. It runs once, when qcRadioGlyphGeometry finds no geometry.
std::unique_ptr<TqcRadioGlyphGeometry> MeasureGlyph() {
  auto AGeometry = std::make_unique<TqcRadioGlyphGeometry>();
  TSize ASize = qcGetEditCheckSize();
  // At least one pixel each way keeps the bitmaps valid and keeps W - 1 and H - 1 from going below
  // 0, which the clamps of the centre further down rely on.
  const int W = std::max(1, ASize.cx), H = std::max(1, ASize.cy);
  AGeometry->GlyphSize = TSize{W, H};
  // the circle: the pixels the flat mask marks as the glyph's. The mask is
  // drawn over black and over white; what it paints dark over white is the
  // glyph (this system's mask marks the glyph black), and should it paint
  // nothing dark, what it lights over black is.
  auto AMaskDraw = [&](HDC DC) {
    TRect R(0, 0, W, H);
    DrawFrameControl(DC, R, DFC_BUTTON, DFCS_BUTTONRADIOMASK | DFCS_FLAT | DFCS_CHECKED);
  };
  std::vector<bool> AOverWhite = RadioSnapshot(W, H, clWhite, AMaskDraw);
  std::vector<bool> AMask(AOverWhite.size());
  // Over white the glyph's pixels are the dark ones, so the lit map is inverted to make true mean
  // "part of the glyph". The black snapshot on the next line needs no inversion, because there the
  // glyph would be the lit part.
  for (size_t I = 0; I < AMask.size(); ++I) AMask[I] = !AOverWhite[I];
  if (std::find(AMask.begin(), AMask.end(), true) == AMask.end()) AMask = RadioSnapshot(W, H, clBlack, AMaskDraw);
  int ALeft = -1, ATop = -1, AColumns = 0, ARows = 0;
  // Takes the first column with a marked pixel and counts the columns that have one; the rows
  // follow in the same way. Marks in columns 1 to 11 give a left edge of 1 and a width of 11.
  for (int X = 0; X < W; ++X) {
    bool AAny = false;
    for (int Y = 0; Y < H && !AAny; ++Y) AAny = AMask[size_t(Y) * W + X];
    if (!AAny) continue;
    if (ALeft < 0) ALeft = X;
    ++AColumns;
  }
  for (int Y = 0; Y < H; ++Y) {
    bool AAny = false;
    for (int X = 0; X < W && !AAny; ++X) AAny = AMask[size_t(Y) * W + X];
    if (!AAny) continue;
    if (ATop < 0) ATop = Y;
    ++ARows;
  }
  // With no marked pixel in either snapshot the whole glyph counts as the circle, so later steps
  // still get a box with an area.
  if (ALeft < 0 || ATop < 0) {
    AGeometry->CircleBox = TRect(0, 0, W, H);
  } else {
    AGeometry->CircleBox = Bounds(ALeft, ATop, AColumns, ARows);
  }
  // the dot: from the circle's centre, the first pixel that differs in each direction
  std::vector<uint32_t> AImage = RadioImagePixels(W, H);
  const TRect& C = AGeometry->CircleBox;
  // The centre is in glyph coordinates, not relative to the box. A box from 1 to 12 is 11 wide,
  // and 1 + 11 / 2 gives 6. The clamp keeps the index into AImage valid for a one-pixel glyph too.
  const int CX = std::clamp(C.Left + C.Width() / 2, 0, W - 1), CY = std::clamp(C.Top + C.Height() / 2, 0, H - 1);
  const uint32_t ACentre = AImage[size_t(CY) * W + CX];
  auto Differs = [&](int X, int Y) { return AImage[size_t(Y) * W + X] != ACentre; };
  // Each walk goes on while the next pixel has the centre's colour and stops at the image's edge
  // at the latest. Only the centre row and column are looked at, so the result is the dot's extent
  // through its middle.
  int AUp = CY, ADown = CY, ALeftX = CX, ARightX = CX;
  while (AUp > 0 && !Differs(CX, AUp - 1)) --AUp;
  while (ADown < H - 1 && !Differs(CX, ADown + 1)) ++ADown;
  while (ALeftX > 0 && !Differs(ALeftX - 1, CY)) --ALeftX;
  while (ARightX < W - 1 && !Differs(ARightX + 1, CY)) ++ARightX;
  // Right and bottom are exclusive, hence the added 1. If the centre is 6 and pixels 5 to 7 share
  // its colour, the box runs from 5 to 8 and is 3 wide.
  AGeometry->DotBox = TRect(ALeftX, AUp, ARightX + 1, ADown + 1);
  AGeometry->ClassMap = qcBuildRadioClassMap(AGeometry->CircleBox, AGeometry->DotBox);
  return AGeometry;
}

// A COLORREF keeps red in its lowest byte, while the bitmap's words keep it in bits 16 to 23, so
// red and blue change places. RGB(255, 0, 0) is 0x0000FF as a COLORREF and 0xFF0000 here.
uint32_t RadioPixelWord(TColor AColor) {
  COLORREF C = ColorToRGB(AColor);
  return uint32_t(GetRValue(C)) << 16 | uint32_t(GetGValue(C)) << 8 | GetBValue(C);
}

// On a change of the system colours the glyph list is reset before the buttons are invalidated, so
// their repaint comes after the reset. The pointer is tested rather than asked for through
// qcRadioButtonImageList, which would create a list just to reset it. The message goes on to the
// default handler in every case.
LRESULT ColorReceiverProc(HWND AWnd, TMessage& AMessage) {
  if (AMessage.Msg == WM_SYSCOLORCHANGE) {
    if (TRadioShared& S = Shared(); S.ImageList) S.ImageList->Reset();
    qcInvalidateRadioButtons();
  }
  return DefWindowProc(AWnd, AMessage.Msg, AMessage.WParam, AMessage.LParam);
}

// The text flags of a caption.
int CaptionFlags(bool AWordWrap) { return AWordWrap ? qcRadioCaptionWordWrapFlags : qcRadioCaptionFlags; }

// The focus rectangle around a caption drawn in ATextRect: its measured
// rectangle grown by 1 pixel and 1 more at the bottom, kept in AClient.
void DrawCaptionFocus(TqcCanvas& ACanvas, const String& ACaption, const TRect& ATextRect, int AFlags,
                      const TRect& AClient, TColor ABackground) {
  if (ACaption.empty()) return;
  // CalculateTextRect replaces the copy with the measured rectangle, so ATextRect stays as the
  // caller gave it. Text measured at 20 to 60 across and 4 to 17 down gets a focus rectangle of 19
  // to 61 and 3 to 19, before it is cut to AClient.
  TRect AFocus = ATextRect;
  ACanvas.CalculateTextRect(ACaption, AFocus, AFlags);
  InflateRect(AFocus, 1, 1);
  AFocus.Bottom += 1;
  TRect AClipped;
  IntersectRect(AClipped, AFocus, AClient);
  if (AClipped.IsEmpty()) return;
  HDC DC = ACanvas.GetHandle();
  SetTextColor(DC, ColorToRGB(clBtnText));
  SetBkColor(DC, ColorToRGB(ABackground));
  ACanvas.DrawFocusRect(AClipped);
}

void DrawCaption(TqcCanvas& ACanvas, const String& ACaption, const TRect& R, int AFlags, bool AEnabled,
                 TColor ATextColor) {
  if (ACaption.empty()) return;
  // Without the transparent mode the text output would fill a box behind the letters and cover the
  // background painted earlier. The colour is set on the canvas's font, so callers select their
  // font before calling this.
  SetBkMode(ACanvas.GetHandle(), TRANSPARENT);
  ACanvas.GetFont().SetColor(AEnabled ? ATextColor : TColor(clGrayText));
  ACanvas.DrawText(ACaption, R, AFlags);
}

// Gives the size the theme reports for an unchecked, normal radio part. One state stands for all
// of them, so the layout does not shift when a button is checked or hot. Without a theme, or with
// a size that is not positive, the measured size of the classic glyph is used.
TSize ThemedRadioSize(HDC DC) {
  TSize ASize = qcRadioGlyphGeometry().GlyphSize;
  if (HTHEME ATheme = OpenTheme(totButton)) {
    TSize AThemed{0, 0};
    if (qcUxTheme::GetThemePartSize(ATheme, DC, BP_RADIOBUTTON, RBS_UNCHECKEDNORMAL, nullptr, TS_TRUE, &AThemed) ==
            S_OK &&
        AThemed.cx > 0 && AThemed.cy > 0)
      ASize = AThemed;
  }
  return ASize;
}

}  // namespace
}  // namespace qcRadioGroupImpl

// ================================================================ glyph geometry

uint8_t TqcRadioGlyphGeometry::ClassAt(int X, int Y) const {
  // Takes a position in the whole glyph and turns it into one in the circle's box. With the box at
  // (1, 1) and 11 wide, the glyph pixel (3, 2) becomes (2, 1) and reads entry 1 * 11 + 2 = 13.
  // Positions off the box, or a map shorter than the box needs, read as outside.
  int MX = X - CircleBox.Left, MY = Y - CircleBox.Top, W = CircleBox.Width(), H = CircleBox.Height();
  if (MX < 0 || MY < 0 || MX >= W || MY >= H || ClassMap.size() < size_t(W) * H) return rpcOutside;
  return ClassMap[size_t(MY) * W + MX];
}

// Works in place on a map where the ring is already marked and all other cells are outside. The
// interior must be filled before the inner ring is looked for, since only interior cells can
// become inner ring. A map too small for the given size is left untouched.
void qcRadioClassifyInterior(std::vector<uint8_t>& AMap, int AWidth, int AHeight) {
  if (AWidth <= 0 || AHeight <= 0 || AMap.size() < size_t(AWidth) * AHeight) return;
  auto At = [&](int X, int Y) -> uint8_t& { return AMap[size_t(Y) * AWidth + X]; };
  auto IsRing = [&](int X, int Y) { return At(X, Y) == rpcOuterUpperLeft || At(X, Y) == rpcOuterLowerRight; };
  const int CX = AWidth / 2, CY = AHeight / 2;
  // (2) interior: from the centre column outward on each side to the ring;
  // a side that reaches the edge without meeting it is open, and the row gets none
  for (int Y = 1; Y < AHeight - 1; ++Y) {
    // In a row where the ring itself crosses the centre column, as at the very top and bottom,
    // there is nothing to fill from the centre.
    if (At(CX, Y) != rpcOutside) continue;
    int ALeft = CX, ARight = CX;
    while (ALeft > 0 && At(ALeft - 1, Y) == rpcOutside) --ALeft;
    while (ARight < AWidth - 1 && At(ARight + 1, Y) == rpcOutside) ++ARight;
    if (ALeft == 0 || ARight == AWidth - 1) continue;
    for (int X = ALeft; X <= ARight; ++X) At(X, Y) = rpcInterior;
  }
  // (3) inner ring: the interior pixel just inside the ring, walking from the
  // centre outward along each row and then each column
  auto Classify = [&](int X, int Y) {
    if (At(X, Y) != rpcInterior) return;
    // D is positive above the diagonal from the top right corner to the bottom left one. In an 11
    // by 11 box it is 10 * (10 - X - Y): (3, 3) gives 40, upper left, and (7, 7) gives -40, lower
    // right. On the diagonal X decides, with 11 / 2 - 1 = 4 as the limit: (7, 3) is upper left and
    // (3, 7) lower right. The 64-bit product avoids overflow.
    int64_t D = int64_t(AWidth - 1 - X) * (AHeight - 1) - int64_t(Y) * (AWidth - 1);
    At(X, Y) = (D > 0 || (D == 0 && X > AWidth / 2 - 1)) ? rpcInnerUpperLeft : rpcInnerLowerRight;
  };
  // Remembers the last cell before the ring and classifies it. Nothing is classified when the walk
  // starts on the ring, where PX stays -1, or when it leaves the map without meeting the ring.
  // Inner-ring cells do not stop a walk, since IsRing knows only the outer classes.
  auto Walk = [&](int X, int Y, int DX, int DY) {
    int PX = -1, PY = -1;
    while (X >= 0 && Y >= 0 && X < AWidth && Y < AHeight && !IsRing(X, Y)) {
      PX = X, PY = Y;
      X += DX, Y += DY;
    }
    bool AHitRing = X >= 0 && Y >= 0 && X < AWidth && Y < AHeight;
    if (AHitRing && PX >= 0) Classify(PX, PY);
  };
  // Rows alone would find just one cell on each side per row and miss most cells along the flat
  // stretches at the top and bottom of the circle; the column walks below add those. A cell
  // reached by both gets one class, since the class depends on its position alone.
  for (int Y = 1; Y < AHeight - 1; ++Y) {
    Walk(CX, Y, -1, 0);
    Walk(CX, Y, 1, 0);
  }
  for (int X = 1; X < AWidth - 1; ++X) {
    Walk(X, CY, 0, -1);
    Walk(X, CY, 0, 1);
  }
}

// Builds the map in the order ring, interior with inner ring, dot. Each step reads or overwrites
// what the one before it left, so the order is fixed. A box without area gives an empty map, which
// ClassAt answers with outside everywhere.
std::vector<uint8_t> qcBuildRadioClassMap(const TRect& ACircleBox, const TRect& ADotBox) {
  const int W = ACircleBox.Width(), H = ACircleBox.Height();
  if (W <= 0 || H <= 0) return {};
  std::vector<uint8_t> AMap(size_t(W) * H, rpcOutside);
  // (1) the ring: a rounded rectangle as round as the box, its upper-left and
  // lower-right halves split by the diagonal
  std::vector<bool> ARing = qcRadioGroupImpl::RadioSnapshot(W, H, clWhite, [&](HDC DC) {
    HPEN APen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    void* AOldPen = SelectObject(DC, APen);
    void* AOldBrush = SelectObject(DC, GetStockObject(NULL_BRUSH));
    // Corner ellipses as large as the rectangle turn it into an ellipse. The null brush leaves the
    // inside white, so only the outline comes back dark.
    RoundRect(DC, 0, 0, W, H, W, H);
    // The old objects go back into the DC before the pen is deleted, because GDI does not delete
    // an object properly while it is selected.
    SelectObject(DC, AOldBrush);
    SelectObject(DC, AOldPen);
    DeleteObject(static_cast<void*>(APen));
  });
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      if (ARing[size_t(Y) * W + X]) continue;  // white stays outside
      // Cells on the diagonal count as upper left here. In an 11 by 11 box (2, 2) compares 80 with
      // 20 and is upper left, (8, 2) compares 20 with 20 and is upper left too, and (8, 8)
      // compares 20 with 80 and is lower right.
      bool AUpperLeft = int64_t(H - 1) * (W - 1 - X) >= int64_t(W - 1) * Y;
      AMap[size_t(Y) * W + X] = AUpperLeft ? rpcOuterUpperLeft : rpcOuterLowerRight;
    }
  // (2), (3) interior and inner ring
  qcRadioClassifyInterior(AMap, W, H);
  // (4) the dot, moved into the box's coordinates
  TRect ADot = ADotBox;
  // A dot from 5 to 8 in a glyph whose circle starts at 1 becomes 4 to 7, which matches the map's
  // own coordinates.
  OffsetRect(ADot, -ACircleBox.Left, -ACircleBox.Top);
  if (ADot.Width() > 0 && ADot.Height() > 0) {
    std::vector<bool> ADotPixels = qcRadioGroupImpl::RadioSnapshot(W, H, clWhite, [&](HDC DC) {
      HPEN APen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
      void* AOldPen = SelectObject(DC, APen);
      void* AOldBrush = SelectObject(DC, GetStockObject(BLACK_BRUSH));
      RoundRect(DC, ADot.Left, ADot.Top, ADot.Right, ADot.Bottom, ADot.Width(), ADot.Height());
      SelectObject(DC, AOldBrush);
      SelectObject(DC, AOldPen);
      DeleteObject(static_cast<void*>(APen));
    });
    // Comes last because a dark dot pixel replaces whatever class the cell had, inner ring
    // included. The snapshot has the map's size, so both share one index.
    for (size_t I = 0; I < AMap.size(); ++I)
      if (!ADotPixels[I]) AMap[I] = rpcDot;
  }
  return AMap;
}

// Measures on the first call and then returns the same object. The reference stays valid until
// finalisation resets the geometry, so it should not be kept beyond that.
const TqcRadioGlyphGeometry& qcRadioGlyphGeometry() {
  auto& S = qcRadioGroupImpl::Shared();
  if (!S.Geometry) S.Geometry = qcRadioGroupImpl::MeasureGlyph();
  return *S.Geometry;
}

// ================================================================ glyph list

TqcRadioButtonImageList::TqcRadioButtonImageList() {
  TSize ASize = qcRadioGlyphGeometry().GlyphSize;
  FImages = std::make_unique<TImageList>(ASize.cx, ASize.cy);
  TBitmap ABlank(ASize.cx, ASize.cy), AMask(ASize.cx, ASize.cy);
  AMask.Canvas().Brush().SetColor(clWhite);
  AMask.Canvas().FillRect(TRect(0, 0, ASize.cx, ASize.cy));
  // Fills every slot with an empty, fully masked image, so that Build can later replace any slot
  // by its index without caring which glyph is asked for first. White in the mask means
  // transparent, as in Build.
  for (int I = 0; I < GlyphCount; ++I) FImages->Add(&ABlank, &AMask);
}

// Packs the four choices into one index: 24 for checked, 8 for each kind, 4 for emphasis, then the
// state. Unchecked, kind 1, no emphasis, state 2 gives 8 + 2 = 10; the largest combination gives
// 24 + 16 + 4 + 3 = 47. Values out of range are clamped, so they share a slot with the nearest
// valid one.
int TqcRadioButtonImageList::GlyphIndex(bool AChecked, TqcLookAndFeelKind AKind, bool AEmphasized,
                                        TqcRadioPaintState AState) {
  int AKindIndex = std::clamp(int(AKind), 0, 2), AStateIndex = std::clamp(int(AState), 0, 3);
  return (AChecked ? 24 : 0) + AKindIndex * 8 + (AEmphasized ? 4 : 0) + AStateIndex;
}

// Picks the colour of one class of pixels. Ultra-flat glyphs draw both ring halves alike and let
// the inner ring merge into the interior; the other kinds use different colours for the two halves
// to look sunken. Colours stay symbolic here and are resolved in Build.
TColor TqcRadioButtonImageList::ClassColor(uint8_t AClass, bool AChecked, TqcLookAndFeelKind AKind, bool AEmphasized,
                                           TqcRadioPaintState AState) {
  TColor AInterior;
  if (AState == rpsDisabled) AInterior = clBtnFace;
  else if (AKind == lfUltraFlat)
    AInterior = AState == rpsPressed ? qcGetPressedColor() : AState == rpsHot ? qcGetHotTrackColor() : TColor(clWindow);
  else AInterior = AState == rpsPressed ? TColor(clBtnFace) : TColor(clWindow);
  switch (AClass) {
    case rpcOuterUpperLeft:
    case rpcOuterLowerRight:
      if (AKind == lfUltraFlat)
        return AState != rpsDisabled && (AState == rpsHot || AEmphasized) ? TColor(clHighlight) : TColor(clBtnShadow);
      return AClass == rpcOuterUpperLeft ? TColor(clBtnShadow) : TColor(clBtnHighlight);
    case rpcInnerUpperLeft:
      return AKind == lfFlat ? TColor(cl3DLight) : AKind == lfStandard ? TColor(cl3DDkShadow) : AInterior;
    case rpcInnerLowerRight:
      return AKind == lfUltraFlat ? AInterior : TColor(cl3DLight);
    case rpcInterior: return AInterior;
    case rpcDot:
      // The class map contains the dot whether or not the button is checked, so an unchecked glyph
      // hides it by painting it as interior.
      if (!AChecked) return AInterior;
      return AState == rpsDisabled ? TColor(clBtnShadow) : TColor(clBtnText);
    default: return clNone;
  }
}

void TqcRadioButtonImageList::Build(int AIndex, bool AChecked, TqcLookAndFeelKind AKind, bool AEmphasized,
                                    TqcRadioPaintState AState) {
  const TqcRadioGlyphGeometry& G = qcRadioGlyphGeometry();
  const int W = FImages->Width(), H = FImages->Height();
  TBitmap AImage(W, H), AMask(W, H);
  uint32_t AColors[7];
  // The seven class colours are resolved once per glyph and then looked up for each pixel. They
  // are fixed in the image at this point, which is why a change of the system colours calls for a
  // reset of the list.
  for (uint8_t C = 0; C < 7; ++C)
    AColors[C] = C == rpcOutside ? 0 : qcRadioGroupImpl::RadioPixelWord(ClassColor(C, AChecked, AKind, AEmphasized, AState));
  for (int Y = 0; Y < H; ++Y) {
    auto* ARow = static_cast<uint32_t*>(AImage.ScanLine(Y));
    auto* AMaskRow = static_cast<uint32_t*>(AMask.ScanLine(Y));
    for (int X = 0; X < W; ++X) {
      uint8_t C = G.ClassAt(X, Y);
      ARow[X] = AColors[std::min<uint8_t>(C, 6)];
      // Outside pixels are white in the mask, which makes them transparent, and their image word
      // is 0. The other pixels have a black mask and show their colour.
      AMaskRow[X] = C == rpcOutside ? 0xFFFFFF : 0;
    }
  }
  FImages->Replace(AIndex, &AImage, &AMask);
  FBuilt[size_t(AIndex)] = true;
  ++FBuildCount;
}

void TqcRadioButtonImageList::Draw(TCanvas& ACanvas, int X, int Y, bool AChecked, TqcLookAndFeelKind AKind,
                                   bool AEmphasized, TqcRadioPaintState AState) {
  int AIndex = GlyphIndex(AChecked, AKind, AEmphasized, AState);
  // A glyph is built when it is first drawn, so combinations that never appear cost nothing beyond
  // their empty slot.
  if (!FBuilt[size_t(AIndex)]) Build(AIndex, AChecked, AKind, AEmphasized, AState);
  FImages->Draw(ACanvas, X, Y, AIndex);
}

TqcRadioButtonColorChangeEventReceiver::TqcRadioButtonColorChangeEventReceiver() {
  // The callback captures this, so the object must stay where it is while the window exists. The
  // destructor gives the window back.
  FHandle = AllocateHWnd([this](TMessage& AMessage) { WndProc(AMessage); });
}

TqcRadioButtonColorChangeEventReceiver::~TqcRadioButtonColorChangeEventReceiver() {
  if (FHandle) DeallocateHWnd(FHandle);
}

void TqcRadioButtonColorChangeEventReceiver::WndProc(TMessage& AMessage) {
  AMessage.Result = qcRadioGroupImpl::ColorReceiverProc(FHandle, AMessage);
}

// Returns the shared list, which the caller must not delete. The list's constructor measures the
// geometry, so the objects come to life as geometry, list, receiver, and finalisation releases
// them in the opposite order.
TqcRadioButtonImageList* qcRadioButtonImageList() {
  auto& S = qcRadioGroupImpl::Shared();
  if (!S.ImageList) S.ImageList = std::make_unique<TqcRadioButtonImageList>();
  if (!S.Receiver) S.Receiver = std::make_unique<TqcRadioButtonColorChangeEventReceiver>();
  return S.ImageList.get();
}

TqcRadioButtonColorChangeEventReceiver* qcRadioButtonColorChangeEventReceiver() {
  // Called for its side effect: it creates the receiver if there is none yet, so the pointer
  // returned below is set.
  qcRadioButtonImageList();
  return qcRadioGroupImpl::Shared().Receiver.get();
}

void qcInvalidateRadioButtons() {
  for (TqcRadioButton* AButton : qcRadioGroupImpl::Shared().Buttons) AButton->Invalidate();
}

// ================================================================ radio button

TRect qcRadioTextInsets(bool AInplace, bool AWordWrap, bool ACaptionRight, bool ANative) {
  if (AInplace) return ANative ? TRect(3, 0, 0, 0) : TRect(5, 0, 1, 0);
  if (!AWordWrap) {
    if (!ACaptionRight) return ANative ? TRect(0, -1, 1, 0) : TRect(2, -1, 1, 0);
    return ANative ? TRect(3, -1, 0, 0) : TRect(5, -1, 0, 0);
  }
  if (!ACaptionRight) return ANative ? TRect(0, -1, 3, 0) : TRect(2, -1, 6, 0);
  return ANative ? TRect(3, -1, 0, 0) : TRect(5, -1, 2, 0);
}

int qcRadioButtonThemeState(bool AChecked, TqcRadioButtonState AState) {
  // The order follows TqcRadioButtonState: disabled, hot, normal, pressed. The group's items use
  // another order and have their own table in PaintItem. The theme's checked states lie 4 above
  // the unchecked ones, so normal goes from 1 to 5.
  static const int AStates[4] = {RBS_UNCHECKEDDISABLED, RBS_UNCHECKEDHOT, RBS_UNCHECKEDNORMAL, RBS_UNCHECKEDPRESSED};
  return AStates[std::clamp(int(AState), 0, 3)] + (AChecked ? 4 : 0);
}

TqcRadioButton::TqcRadioButton(TComponent* AOwner)
    : TRadioButton(AOwner), FLookAndFeel(std::make_unique<TqcLookAndFeel>(this)) {
  ControlStyle |= csDoubleClicks;
  FLookAndFeel->OnChanged = [this](TqcLookAndFeel* Sender, TqcLookAndFeelValues AChanged) {
    LookAndFeelChanged(Sender, AChanged);
  };
  // Makes sure that the glyph list and the colour-change receiver exist from the first button on,
  // even before anything is painted.
  qcRadioButtonImageList();
  qcRadioGroupImpl::Shared().Buttons.insert(this);
}

TqcRadioButton::~TqcRadioButton() {
  // The set and the mouse tracking both refer to this button, so it leaves them before its members
  // go. Clearing OnChanged keeps the look and feel from calling back into a button that is being
  // destroyed.
  qcRadioGroupImpl::Shared().Buttons.erase(this);
  qcEndMouseTracking(this);
  FLookAndFeel->OnChanged = nullptr;
}

void TqcRadioButton::SetParentBackground(bool AValue) {
  if (FParentBackground == AValue) return;
  FParentBackground = AValue;
  Invalidate();
}

void TqcRadioButton::SetWordWrap(bool AValue) {
  if (WordWrap == AValue) return;
  WordWrap = AValue;
  Invalidate();
}

bool TqcRadioButton::IsNativePainting() const {
  return FLookAndFeel->NativeStyle() && AreVisualStylesAvailable(totButton);
}

void TqcRadioButton::LookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) {
  (void)Sender, (void)AChangedValues;
  Invalidate();
}

TRect TqcRadioButton::GetTextRectOffsets() const {
  return qcRadioTextInsets(IsInplace(), WordWrap, Alignment == taRightSide, IsNativePainting());
}

// The caption gets what the glyph leaves free on its side of the client area, less the insets.
// With a client from 0 to 100, a glyph from 1 to 14 and a left inset of 5, the text runs from 19
// to 100.
TRect TqcRadioButton::TextRect(const TRect& AClient, const TRect& AGlyph) const {
  TRect R = AClient;
  if (Alignment == taRightSide) R.Left = AGlyph.Right;
  else R.Right = AGlyph.Left;
  TRect AInsets = GetTextRectOffsets();
  R.Left += AInsets.Left;
  R.Top += AInsets.Top;
  R.Right -= AInsets.Right;
  R.Bottom -= AInsets.Bottom;
  return R;
}

// Paints glyph, background and caption in one pass on the control's own canvas; the dc passed in
// is not used. The glyph's place is worked out anew each time and kept in FGlyphRect, which
// SetButtonState later uses to invalidate just that part.
void TqcRadioButton::PaintButton(HDC dc, TRect r) {
  (void)dc;
  TqcCanvas ACanvas(&Canvas());
  HDC DC = ACanvas.GetHandle();
  const bool ANative = IsNativePainting();
  const bool ACaptionRight = Alignment == taRightSide;
  TSize AGlyphSize = ANative ? qcRadioGroupImpl::ThemedRadioSize(DC) : qcRadioButtonImageList()->GlyphSize();
  // With the caption on the right the glyph stands 1 pixel in from the left edge, or right at the
  // edge in place. With the caption on the left it ends at the right edge.
  int X = ACaptionRight ? (IsInplace() ? r.Left : r.Left + 1) : r.Right - AGlyphSize.cx;
  FGlyphRect = Bounds(X, r.Top + (r.Height() - AGlyphSize.cy) / 2, AGlyphSize.cx, AGlyphSize.cy);
  if (ANative) {
    // The parent can only be asked for its background through a window handle, so without one the
    // control's own colour is used.
    if (FParentBackground && HandleAllocated()) qcUxTheme::DrawThemeParentBackground(Handle(), DC, &r);
    else ACanvas.FillRect(r, Color());
    if (HTHEME ATheme = OpenTheme(totButton))
      qcUxTheme::DrawThemeBackground(ATheme, DC, BP_RADIOBUTTON, qcRadioButtonThemeState(Checked(), FButtonState),
                                     &FGlyphRect, nullptr);
  } else {
    static const TqcRadioPaintState APaintStates[4] = {rpsDisabled, rpsHot, rpsNormal, rpsPressed};
    TqcLookAndFeelKind AKind = FLookAndFeel->Kind();
    bool AEmphasized = AKind == lfUltraFlat && HandleAllocated() && Focused();
    ACanvas.SaveClipRegion();
    // the glyph's corners are transparent: they show the control's colour
    ACanvas.FillRect(FGlyphRect, Color());
    qcRadioButtonImageList()->Draw(Canvas(), FGlyphRect.Left, FGlyphRect.Top, Checked(), AKind, AEmphasized,
                                   APaintStates[std::clamp(int(FButtonState), 0, 3)]);
    // The glyph is finished first and then cut out of the clip region, so that the fill of the
    // remaining area cannot wipe it. The region must be restored before the caption is drawn, or
    // the caption would be clipped as well.
    ACanvas.ExcludeClipRect(FGlyphRect);
    ACanvas.FillRect(r, Color());
    ACanvas.RestoreClipRegion();
  }
  const String ACaption = Caption();
  const int AFlags = qcRadioGroupImpl::CaptionFlags(WordWrap);
  TRect AText = TextRect(r, FGlyphRect);
  ACanvas.SetFont(&Font());
  qcRadioGroupImpl::DrawCaption(ACanvas, ACaption, AText, AFlags, Enabled(), Font().Color());
  if (HandleAllocated() && Focused())
    qcRadioGroupImpl::DrawCaptionFocus(ACanvas, ACaption, AText, AFlags, r, Color());
}

// The new state is stored even without a window, so a window made later paints it. With one, only
// the glyph of the last paint and a 1 pixel margin are invalidated, which leaves the caption
// alone.
void TqcRadioButton::SetButtonState(TqcRadioButtonState AValue) {
  if (FButtonState == AValue) return;
  FButtonState = AValue;
  if (!HandleAllocated()) return;
  TRect R = FGlyphRect;
  InflateRect(R, 1, 1);
  InvalidateRect(Handle(), &R, false);
}

// Works out the state from scratch out of the pointer's position. Disabled comes before everything
// else, and in the designer the button never looks hot. While the button holds the mouse capture
// it is pressed inside and hot outside; without capture it is hot inside and normal outside.
void TqcRadioButton::UpdateState(const TPoint& P) {
  TqcRadioButtonState AState;
  bool AInside = PtInRect(ClientRect(), P);
  if (!Enabled()) AState = rbsDisabled;
  else if (ComponentState() & csDesigning) AState = rbsNormal;
  else if (HandleAllocated() && GetCapture() == Handle()) AState = AInside ? rbsPressed : rbsHot;
  else AState = AInside ? rbsHot : rbsNormal;
  SetButtonState(AState);
}

// The point (-1, -1) lies outside any client area, so it stands for "the pointer is elsewhere"
// here and in the handlers below.
void TqcRadioButton::MouseTrackingLeave() { UpdateState(TPoint{-1, -1}); }

void TqcRadioButton::CMMouseEnter(TMessage& M) {
  TRadioButton::CMMouseEnter(M);
  if (!HandleAllocated()) return;
  UpdateState(ScreenToClient(qcGetMouseCursorPos()));
  qcBeginMouseTracking(this, ClientRect(), this);
}

void TqcRadioButton::CMMouseLeave(TMessage& M) {
  TRadioButton::CMMouseLeave(M);
  qcEndMouseTracking(this);
  // While the button has the capture, leaving it must not end the press. The mouse moves that
  // still arrive then set the state themselves.
  if (!HandleAllocated() || GetCapture() != Handle()) UpdateState(TPoint{-1, -1});
}

void TqcRadioButton::WMMouseMove(TWMMouse& M) {
  TRadioButton::WMMouseMove(M);
  UpdateState(M.Pos());
  if (HandleAllocated() && PtInRect(ClientRect(), M.Pos())) qcBeginMouseTracking(this, ClientRect(), this);
}

void TqcRadioButton::WMLButtonDown(TWMMouse& M) {
  // The inherited handler can run event code that frees this button. The flag lives on the stack
  // and is set on destruction; after that neither the members nor UnregisterDestroyFlag may be
  // touched, so the method returns at once.
  bool ADestroyed = false;
  RegisterDestroyFlag(&ADestroyed);
  TRadioButton::WMLButtonDown(M);
  if (ADestroyed) return;
  UnregisterDestroyFlag(&ADestroyed);
  UpdateState(M.Pos());
}

void TqcRadioButton::WMLButtonUp(TWMMouse& M) {
  bool ADestroyed = false;
  RegisterDestroyFlag(&ADestroyed);
  // The state is updated only after the inherited handler, so that UpdateState sees the mouse
  // capture as that handler left it. The destroy flag serves the same purpose as in WMLButtonDown.
  TRadioButton::WMLButtonUp(M);
  if (ADestroyed) return;
  UnregisterDestroyFlag(&ADestroyed);
  UpdateState(M.Pos());
}

void TqcRadioButton::CMEnabledChanged(TMessage& M) {
  TRadioButton::CMEnabledChanged(M);
  UpdateState(HandleAllocated() ? ScreenToClient(qcGetMouseCursorPos()) : TPoint{-1, -1});
  Invalidate();
}

void TqcRadioButton::CMColorChanged(TMessage& M) {
  TRadioButton::CMColorChanged(M);
  Invalidate();
}

void TqcRadioButton::Dispatch(TMessage& M) {
  if (M.Msg == WM_SYSCOLORCHANGE) {
    if (auto& S = qcRadioGroupImpl::Shared(); S.ImageList) S.ImageList->Reset();
    Invalidate();
  }
  TRadioButton::Dispatch(M);
}

// ================================================================ items

const TClassInfo& TqcRadioGroupItem::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcRadioGroupItem;
    TPublisher<C> p;
    p.Str("Caption", &C::Caption, &C::SetCaption);
    p.Var("Value", &C::Value, &C::SetValue);
    p.StoredWhen(&C::IsValueStored);
    return p.Build("TqcRadioGroupItem", &TCollectionItem::StaticClassInfo());
  }();
  return AInfo;
}

// A Null value is meaningful: it tells the properties to use the item's caption as its value, both
// when looking up an edit value and when returning one.
TqcRadioGroupItem::TqcRadioGroupItem() : FValue(Variant::Null()) {}

void TqcRadioGroupItem::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcRadioGroupItem*>(Source);
  if (!ASource) {
    TCollectionItem::Assign(Source);
    return;
  }
  // The fields are written directly instead of through the setters, so copying both of them
  // reports a single change to the collection.
  FCaption = ASource->FCaption;
  FValue = ASource->FValue;
  Changed(false);
}

void TqcRadioGroupItem::SetCaption(const String& AValue) {
  if (FCaption == AValue) return;
  FCaption = AValue;
  Changed(false);
}

void TqcRadioGroupItem::SetValue(const Variant& AValue) {
  if (qcVarIsExactMatch(FValue, AValue)) return;
  FValue = AValue;
  Changed(false);
}

const TClassInfo& TqcRadioGroupItems::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcRadioGroupItems> p;
    return p.Build("TqcRadioGroupItems", &TOwnedCollection::StaticClassInfo());
  }();
  return AInfo;
}

TqcRadioGroupItems::TqcRadioGroupItems(TPersistent* AOwner)
    : TOwnedCollection(AOwner, TqcRadioGroupItem::StaticClassInfo()) {}

// Passes every change of an item or of the list on to the owning properties, which is how an
// edited caption ends up in the editor. An owner of another type is left alone.
void TqcRadioGroupItems::Update(TCollectionItem* Item) {
  TOwnedCollection::Update(Item);
  if (auto* AProperties = dynamic_cast<TqcCustomEditProperties*>(GetOwner())) AProperties->Changed();
}

// ================================================================ style

TColor TqcRadioGroupStyle::GetColor() const {
  auto* AGroup = dynamic_cast<TqcCustomRadioGroup*>(Container());
  // A standalone group that follows its parent's colour paints with the control's own Color, so
  // the style's colour counts only in place or when ParentColor is off.
  if (AGroup && AGroup->ParentColor() && !AGroup->IsInplace()) return AGroup->Color();
  return TqcCustomEditStyle::GetColor();
}

void TqcRadioGroupStyle::RestoreDefaults() {
  TqcCustomEditStyle::RestoreDefaults();
  if (auto* AGroup = dynamic_cast<TqcCustomRadioGroup*>(Container())) AGroup->SetParentColor(true);
}

// ================================================================ properties

const TClassInfo& TqcCustomRadioGroupProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcCustomRadioGroupProperties;
    TPublisher<C> p;
    p.Int("Columns", &C::Columns, &C::SetColumns, 1);
    p.Str("DefaultCaption", &C::DefaultCaption, &C::SetDefaultCaption);
    p.StoredWhen(&C::IsDefaultCaptionStored);
    p.Var("DefaultValue", &C::DefaultValue, &C::SetDefaultValue);
    p.StoredWhen(&C::IsDefaultValueStored);
    TqcCustomEditProperties::Publish(p, "ImmediatePost");
    p.Obj("Items", &C::Items, [](C& AObj, TObject* V) { AObj.SetItems(dynamic_cast<TqcRadioGroupItems*>(V)); },
          &TqcRadioGroupItems::StaticClassInfo());
    TqcCustomEditProperties::Publish(p, "ReadOnly");
    p.Bool("WordWrap", &C::WordWrap, &C::SetWordWrap, 0);
    return p.Build("TqcCustomRadioGroupProperties", &TqcCustomEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcRadioGroupProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcRadioGroupProperties> p;
    return p.Build("TqcRadioGroupProperties", &TqcCustomRadioGroupProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomRadioGroupProperties::TqcCustomRadioGroupProperties(TPersistent* AOwner)
    : TqcCustomEditProperties(AOwner),
      FDefaultValue(Variant::Null()),
      FItems(std::make_unique<TqcRadioGroupItems>(this)) {}

TqcCustomRadioGroupProperties::~TqcCustomRadioGroupProperties() = default;

TqcCustomEditClass TqcCustomRadioGroupProperties::ContainerClass() { return qcEditClass<TqcRadioGroup>(); }

void TqcCustomRadioGroupProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomRadioGroupProperties*>(Source);
  if (!ASource) {
    TqcCustomEditProperties::Assign(Source);
    return;
  }
  // The update bracket must be closed on both ways out. An exception from any setter passes
  // through the handler, which ends the update before throwing on.
  BeginUpdate();
  try {
    TqcCustomEditProperties::Assign(Source);
    // only the two sides a radio caption can take
    TAlignment AHorz = ASource->Alignment()->Horz() == taRightJustify ? taRightJustify : taLeftJustify;
    // Any horizontal alignment other than right-justified is taken as left-justified, so a centred
    // source ends up on the left.
    Alignment()->SetHorz(AHorz);
    SetColumns(ASource->Columns());
    SetDefaultValue(ASource->DefaultValue());
    FItems->Assign(ASource->Items());
    SetWordWrap(ASource->WordWrap());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcCustomRadioGroupProperties::SetColumns(int AValue) {
  // Zero and negative numbers become 1, since the layout divides by the number of columns.
  AValue = std::max(AValue, 1);
  if (FColumns == AValue) return;
  FColumns = AValue;
  Changed();
}

void TqcCustomRadioGroupProperties::SetDefaultCaption(const String& AValue) {
  if (FDefaultCaption == AValue) return;
  FDefaultCaption = AValue;
  Changed();
}

bool TqcCustomRadioGroupProperties::IsDefaultCaptionStored() const { return !FDefaultCaption.empty(); }

void TqcCustomRadioGroupProperties::SetDefaultValue(const Variant& AValue) {
  if (qcVarIsExactMatch(FDefaultValue, AValue)) return;
  FDefaultValue = AValue;
  Changed();
}

void TqcCustomRadioGroupProperties::SetWordWrap(bool AValue) {
  if (FWordWrap == AValue) return;
  FWordWrap = AValue;
  Changed();
}

// Finds the item for an edit value; the first match wins. An item with its own value is compared
// exactly, one with a Null value by its caption. With "Red" (Null) and "Blue" (value 2), the edit
// value "Red" gives 0, 2 gives 1 and 3 gives -1. A Null or empty edit value counts as empty text
// and can match only a Null item with an empty caption.
int TqcCustomRadioGroupProperties::GetRadioGroupItemIndex(const Variant& AEditValue) const {
  const bool AValueIsNull = AEditValue.IsNull() || AEditValue.IsEmpty();
  String AText;
  bool AHasText = false;
  for (int I = 0; I < FItems->Count(); ++I) {
    TqcRadioGroupItem* AItem = FItems->Items(I);
    if (AItem->Value().IsNull()) {
      // The conversion to text is done once, and only if an item without a value of its own is
      // met.
      if (!AHasText) {
        // a value without text (an array, for one) matches no caption
        try {
          AText = AValueIsNull ? String() : VarToStr(AEditValue);
        } catch (...) {
          AText.clear();
        }
        AHasText = true;
      }
      if (AItem->Caption() == AText) return I;
    } else if (!AValueIsNull && qcVarEqualsExact(AItem->Value(), AEditValue)) {
      return I;
    }
  }
  return -1;
}

// The way back from index to value: the item's value, or its caption when that is Null. An index
// outside the list, such as -1 for no choice, gives the default value.
Variant TqcCustomRadioGroupProperties::GetEditValueOfIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= FItems->Count()) return FDefaultValue;
  TqcRadioGroupItem* AItem = FItems->Items(AIndex);
  return AItem->Value().IsNull() ? Variant(AItem->Caption()) : AItem->Value();
}

void TqcCustomRadioGroupProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText) const {
  int AIndex = GetRadioGroupItemIndex(AEditValue);
  DisplayText = AIndex < 0 ? FDefaultCaption : FItems->Items(AIndex)->Caption();
}

void TqcCustomRadioGroupProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue,
                                                        bool AEditFocused) const {
  (void)AEditFocused;
  // The display value is the item's index rather than a text, and it is -1 when no item matches.
  DisplayValue = GetRadioGroupItemIndex(AEditValue);
}

TqcContainerStyleClass TqcCustomRadioGroupProperties::GetStyleClass() const {
  return qcContainerStyleClass<TqcRadioGroupStyle>();
}

TqcEditSupportedOperations TqcCustomRadioGroupProperties::GetSupportedOperations() const {
  // The two masks differ only in bit 0x10, which is set only when the group has items.
  return FItems->Count() > 0 ? 0xDF : 0xCF;
}

TqcContainerViewInfoClass TqcCustomRadioGroupProperties::GetViewInfoClass() const {
  return qcContainerViewInfoClass<TqcCustomRadioGroupViewInfo>();
}

TqcCustomEditViewDataClass TqcCustomRadioGroupProperties::GetViewDataClass() const {
  return qcEditViewDataClass<TqcCustomRadioGroupViewData>();
}

// ================================================================ view info

TqcLookAndFeelKind TqcCustomRadioGroupViewInfo::GlyphKind(TqcEditButtonStyle AStyle) {
  switch (AStyle) {
    case btsFlat: return lfFlat;
    case btsUltraFlat: return lfUltraFlat;
    default: return lfStandard;
  }
}

void TqcCustomRadioGroupViewInfo::Assign(const TqcContainerViewInfo& Source) {
  TqcCustomEditViewInfo::Assign(Source);
  if (auto* ASource = dynamic_cast<const TqcCustomRadioGroupViewInfo*>(&Source)) {
    RadioButtons = ASource->RadioButtons;
    ItemIndex = ASource->ItemIndex;
    FocusedIndex = ASource->FocusedIndex;
    Columns = ASource->Columns;
    Rows = ASource->Rows;
    Caption = ASource->Caption;
    // This is a pointer to the editor's font, so the copy shares the font with its source and must
    // not outlive the editor that owns it.
    Font = ASource->Font;
    TextColor = ASource->TextColor;
    WordWrap = ASource->WordWrap;
    NativeButtons = ASource->NativeButtons;
    DrawItems = ASource->DrawItems;
    Ctl3D = ASource->Ctl3D;
    CaptionRect = ASource->CaptionRect;
    CaptionHeight = ASource->CaptionHeight;
  }
}

void TqcCustomRadioGroupViewInfo::Offset(int DX, int DY) {
  TqcCustomEditViewInfo::Offset(DX, DY);
  // All rectangles are kept in absolute coordinates, so glyph and text rectangles have to move
  // together with the bounds they were derived from.
  for (TqcRadioGroupButtonViewInfo& AButton : RadioButtons) {
    OffsetRect(AButton.Bounds, DX, DY);
    OffsetRect(AButton.GlyphRect, DX, DY);
    OffsetRect(AButton.TextRect, DX, DY);
  }
  OffsetRect(CaptionRect, DX, DY);
}

bool TqcCustomRadioGroupViewInfo::Repaint(TWinControl* AControl, const TqcCustomEditViewInfo* AOld) {
  auto* AOldInfo = dynamic_cast<const TqcCustomRadioGroupViewInfo*>(AOld);
  if (!AControl || !AControl->HandleAllocated()) return false;
  // If the outer data is unchanged, only the items that differ are invalidated, and the result
  // tells whether there were any. Choosing another item changes ItemIndex and so takes the other
  // path, which repaints the whole control. Without a window nothing is done and the result is
  // false.
  if (AOldInfo && AOldInfo->Bounds == Bounds && AOldInfo->EditState == EditState &&
      AOldInfo->ItemIndex == ItemIndex && AOldInfo->Caption == Caption &&
      AOldInfo->RadioButtons.size() == RadioButtons.size() && AOldInfo->BackgroundColor() == BackgroundColor()) {
    bool AAny = false;
    for (size_t I = 0; I < RadioButtons.size(); ++I) {
      const auto &A = RadioButtons[I], &B = AOldInfo->RadioButtons[I];
      if (A.Bounds == B.Bounds && A.State == B.State && A.Checked == B.Checked && A.Caption == B.Caption) continue;
      TRect R = A.Bounds;
      InvalidateRect(AControl->Handle(), &R, false);
      AAny = true;
    }
    return AAny;
  }
  AControl->Invalidate();
  return true;
}

void TqcCustomRadioGroupViewInfo::PaintFrame(TqcCanvas& ACanvas) {
  if (IsInplace) return;
  TRect AFrame = Bounds;
  // Lowers the frame's top line to the middle of the caption. A caption 13 pixels high with a
  // border of 1 gives 6 + 1 - 1 = 6 pixels; without a border it is 7.
  AFrame.Top += CaptionHeight / 2 + 1 - std::min(BorderWidth, 1);
  TColor ABackground = BackgroundColor();
  HTHEME ATheme = NativeStyle ? OpenTheme(totButton) : nullptr;
  if (ATheme) {
    qcUxTheme::DrawThemeBackground(ATheme, ACanvas.GetHandle(), BP_GROUPBOX, Enabled ? 1 : 2, &AFrame, nullptr);
  } else {
    switch (EditBorderStyle) {
      case ebsSingle:
      case ebsUltraFlat: ACanvas.FrameRect(AFrame, BorderColor); break;
      case ebsThick: ACanvas.FrameRect(AFrame, BorderColor, 2); break;
      case ebsFlat: {
        TRect AInner = AFrame;
        ACanvas.FrameRect(AInner, clBtnShadow);
        InflateRect(AInner, -1, -1);
        ACanvas.FrameRect(AInner, clBtnHighlight);
        break;
      }
      case ebs3D:
        if (Ctl3D) {
          // a highlight frame one pixel right and down under a shadow frame
          TRect AHighlight = AFrame;
          AHighlight.Left += 1;
          AHighlight.Top += 1;
          ACanvas.FrameRect(AHighlight, clBtnHighlight);
          TRect AShadow = AFrame;
          AShadow.Right -= 1;
          AShadow.Bottom -= 1;
          ACanvas.FrameRect(AShadow, clBtnShadow);
        } else {
          ACanvas.FrameRect(AFrame, clWindowFrame);
        }
        break;
      default: break;
    }
  }
  if (Caption.empty()) return;
  TRect ACalc(0, 0, 0, 0);
  ACanvas.CalculateTextRect(Caption, ACalc, qcSingleLine | qcShowPrefix);
  // Keeps 8 pixels free at each end of the frame: in a group 100 pixels wide the caption gets at
  // most 84, and a longer one is cut off. The filled rectangle below interrupts the frame line
  // behind the text, so it has to come after the frame.
  int AWidth = std::min(ACalc.Width(), std::max(0, Bounds.Width() - 16));
  CaptionRect = ::Bounds(Bounds.Left + 8, Bounds.Top, AWidth, CaptionHeight);
  ACanvas.FillRect(CaptionRect, ABackground);
  SetBkMode(ACanvas.GetHandle(), TRANSPARENT);
  ACanvas.GetFont().SetColor(Enabled ? TextColor : TColor(clGrayText));
  ACanvas.DrawText(Caption, CaptionRect, qcSingleLine | qcShowPrefix | qcAlignLeft | qcAlignVCenter);
}

void TqcCustomRadioGroupViewInfo::PaintItem(TqcCanvas& ACanvas, const TqcRadioGroupButtonViewInfo& AItem,
                                            int AIndex) {
  ACanvas.SaveClipRegion();
  ACanvas.IntersectClipRect(AItem.Bounds);
  // over a background of the host's, an opaque item fills its own rectangle
  if (Transparent && !AItem.Transparent) ACanvas.FillRect(AItem.Bounds, BackgroundColor());
  HDC DC = ACanvas.GetHandle();
  HTHEME ATheme = NativeButtons ? OpenTheme(totButton) : nullptr;
  if (ATheme) {
    // The order follows the group's item states: disabled, normal, pressed, hot. It differs from
    // the order in qcRadioButtonThemeState, so the two tables cannot be exchanged.
    static const int AThemeStates[4] = {RBS_UNCHECKEDDISABLED, RBS_UNCHECKEDNORMAL, RBS_UNCHECKEDPRESSED,
                                        RBS_UNCHECKEDHOT};
    int AState = AThemeStates[std::clamp(int(AItem.State), 0, 3)] + (AItem.Checked ? 4 : 0);
    qcUxTheme::DrawThemeBackground(ATheme, DC, BP_RADIOBUTTON, AState, &AItem.GlyphRect, nullptr);
  } else {
    // The item state is cast directly to the paint state, so both enumerations must keep the same
    // order.
    qcRadioButtonImageList()->Draw(*ACanvas.Canvas(), AItem.GlyphRect.Left, AItem.GlyphRect.Top, AItem.Checked,
                                   GlyphKind(AItem.Style), false, TqcRadioPaintState(AItem.State));
  }
  const int AFlags = qcRadioGroupImpl::CaptionFlags(WordWrap);
  qcRadioGroupImpl::DrawCaption(ACanvas, AItem.Caption, AItem.TextRect, AFlags, Enabled, TextColor);
  if (AIndex == FocusedIndex && Focused && !IsInplace)
    qcRadioGroupImpl::DrawCaptionFocus(ACanvas, AItem.Caption, AItem.TextRect, AFlags, AItem.Bounds,
                                       BackgroundColor());
  ACanvas.RestoreClipRegion();
}

void TqcCustomRadioGroupViewInfo::Paint(TqcCanvas& ACanvas) {
  if (!ACanvas.RectVisible(Bounds)) return;
  // The font is selected first because both the frame's caption and the items are measured and
  // drawn with it.
  if (Font) ACanvas.SetFont(Font);
  if (!Transparent) ACanvas.FillRect(Bounds, BackgroundColor());
  PaintFrame(ACanvas);
  // In a live editor the buttons are windows that paint themselves, so only the frame and the
  // background are drawn here. Items are painted only when the view data has no editor behind it,
  // as Calculate decides.
  if (!DrawItems) return;
  for (size_t I = 0; I < RadioButtons.size(); ++I) PaintItem(ACanvas, RadioButtons[I], int(I));
}

// ================================================================ view data

TqcEditButtonStyle TqcCustomRadioGroupViewData::GetButtonStyle() const {
  // An ultra-flat border in the style wins over everything, even in place. Otherwise an in-place
  // group follows the look and feel, and a standalone one follows its border.
  if (Style() && Style()->EditBorderStyle() == ebsUltraFlat) return btsUltraFlat;
  if (IsInplace()) {
    switch (LookAndFeelKind) {
      case lfFlat: return btsFlat;
      case lfUltraFlat: return btsUltraFlat;
      default: return bts3D;
    }
  }
  switch (BorderStyle) {
    case ebsSingle:
    case ebsThick:
    case ebsFlat: return btsFlat;
    case ebsUltraFlat: return btsUltraFlat;
    default: return bts3D;
  }
}

void TqcCustomRadioGroupViewData::GetClientExtent(TqcCustomEditViewInfo* AViewInfo, TRect& AExtent) {
  TqcCustomEditViewData::GetClientExtent(AViewInfo, AExtent);
  if (IsInplace()) return;
  // the caption stands on the frame's top line, the items start below it
  int ABorder = qcGetEditBorderWidth(BorderStyle);
  // These are margins on the four sides, not a rectangle. A border of 1 and a caption height of 13
  // give (1, 13, 1, 1), so the items begin below the caption even though the frame line runs
  // through its middle.
  AExtent = TRect(ABorder, std::max(ABorder, FCaptionHeight), ABorder, ABorder);
}

void TqcCustomRadioGroupViewData::Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                            TMouseButton AButton, TShiftState AShift,
                                            TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
  (void)AButton;
  auto* AInfo = dynamic_cast<TqcCustomRadioGroupViewInfo*>(AViewInfo);
  // The caption height is set before the inherited calculation and before GetClientExtent is
  // called below, because the top margin depends on it. In place it stays 0.
  FCaptionHeight = 0;
  if (ACanvas && !IsInplace()) {
    if (Font) ACanvas->SetFont(Font);
    FCaptionHeight = ACanvas->TextHeight("Qq");
  }
  // Read before the field is set to -1 further down. The state test in the loop needs it to keep
  // an item pressed during a refresh that no mouse event caused.
  int AOldPressed = AInfo ? AInfo->PressedButton : -1;
  TqcCustomEditViewData::Calculate(ACanvas, ABounds, P, AButton, AShift, AViewInfo, AIsMouseEvent);
  if (!AInfo) return;
  TqcCustomRadioGroupProperties* AProperties = RadioProperties();
  const int ACount = AProperties->Items()->Count();
  const int AInplace = IsInplace() ? 1 : 0;
  AInfo->Caption = Caption;
  AInfo->Font = Font;
  AInfo->TextColor = Font ? Font->Color() : Style() && Style()->Font() ? Style()->Font()->Color() : TColor(clBtnText);
  AInfo->WordWrap = AProperties->WordWrap();
  AInfo->NativeButtons = NativeStyle && AreVisualStylesAvailable(totButton);
  AInfo->NativeStyle = AInfo->NativeStyle || (AInfo->NativeButtons && !IsInplace());
  AInfo->DrawItems = Edit == nullptr;
  AInfo->ItemIndex = ItemIndex;
  AInfo->FocusedIndex = FocusedIndex;
  AInfo->CaptionHeight = FCaptionHeight;
  AInfo->RadioButtons.clear();
  AInfo->PressedButton = -1;
  AInfo->HotButton = -1;
  // a group without items lays out no buttons
  const int AColumns = ACount > 0 ? std::max(1, std::min(AProperties->Columns(), ACount)) : 1;
  const int ARows = ACount > 0 ? (ACount + AColumns - 1) / AColumns : 0;
  AInfo->Columns = AColumns;
  AInfo->Rows = ARows;
  if (ACount == 0) return;
  TRect AExtent;
  GetClientExtent(AViewInfo, AExtent);
  const TRect& C = ABounds;
  // From the client width a standalone group gives up 6 more pixels and an in-place one 2. At 200
  // pixels wide with side margins of 1 and 2 columns, a standalone column is (200 - 2 - 6) / 2 =
  // 96 wide.
  const int AColumnWidth = (C.Width() - AExtent.Left - AExtent.Right - 6 + 4 * AInplace) / AColumns;
  const int AHeight = C.Height() - AExtent.Top - AExtent.Bottom;
  const int ARowHeight = AHeight / ARows;
  int AFirstTop = C.Top + AExtent.Top;
  // Half of the pixels that do not divide evenly go above the first row, and the whole block moves
  // up by 2. A height of 101 with 3 rows gives rows of 33 and a remainder of 2, so the first row
  // starts 1 pixel above the margin.
  if (!AInplace) AFirstTop += -2 + (AHeight % ARows) / 2;
  const TqcEditButtonStyle AStyle = GetButtonStyle();
  const bool ATransparent = Style() && (Style()->ButtonTransparency() == ebtAlways ||
                                        (Style()->ButtonTransparency() == ebtInactive && !Focused));
  const TSize AGlyphSize = AInfo->NativeButtons && ACanvas ? qcRadioGroupImpl::ThemedRadioSize(ACanvas->GetHandle())
                                                           : qcRadioGlyphGeometry().GlyphSize;
  const bool AAnyButtonHeld = (AShift & (ssLeft | ssRight | ssMiddle)) != 0;
  for (int I = 0; I < ACount; ++I) {
    TqcRadioGroupButtonViewInfo AItem;
    // Items run down each column before the next begins. With 5 items and 3 rows, items 0 to 2 are
    // in the first column and 3 and 4 in the second. HandleArrowKey uses the same arithmetic, so
    // the two must change together.
    AItem.Column = I / ARows;
    AItem.Row = I % ARows;
    AItem.Bounds = Bounds(C.Left + AItem.Column * AColumnWidth + AExtent.Left + 6 - 5 * AInplace,
                          AFirstTop + AItem.Row * ARowHeight, AColumnWidth, ARowHeight);
    AItem.GlyphRect = Bounds(AItem.Bounds.Left, AItem.Bounds.Top + (AItem.Bounds.Height() - AGlyphSize.cy) / 2,
                             AGlyphSize.cx, AGlyphSize.cy);
    TRect AText = AItem.Bounds;
    AText.Left = AItem.GlyphRect.Right;
    TRect AInsets = qcRadioTextInsets(IsInplace(), AProperties->WordWrap(), true, AInfo->NativeButtons);
    AText.Left += AInsets.Left;
    AText.Top += AInsets.Top;
    AText.Right -= AInsets.Right;
    AText.Bottom -= AInsets.Bottom;
    AItem.TextRect = AText;
    AItem.Style = AStyle;
    AItem.Transparent = ATransparent;
    AItem.Checked = I == ItemIndex;
    AItem.Caption = AProperties->Items()->Items(I)->Caption();
    // the item's state from the pointer
    bool AInside = PtInRect(AItem.Bounds, P);
    // An item under the pointer is pressed only if the left button is down and either this is a
    // mouse event or the item was already pressed. It is hot only with no mouse button and no
    // Shift, Ctrl or Alt held. With NoTracking set, enabled items stay normal, as the editor wants
    // for its button windows.
    if (!Enabled) {
      AItem.State = ebstDisabled;
    } else if (NoTracking || !AInside) {
      AItem.State = ebstNormal;
    } else if ((AShift & ssLeft) && (AIsMouseEvent || AOldPressed == I)) {
      AItem.State = ebstPressed;
      AInfo->PressedButton = I;
    } else if (!AAnyButtonHeld && (AShift & (ssShift | ssCtrl | ssAlt)) == 0) {
      AItem.State = ebstHot;
      AInfo->HotButton = I;
    } else {
      AItem.State = ebstNormal;
    }
    AInfo->RadioButtons.push_back(AItem);
  }
}

void TqcCustomRadioGroupViewData::EditValueToDrawValue(const Variant& AEditValue) {
  // When a value is painted without an editor, this finds the item to show as checked; -1 leaves
  // them all unchecked.
  ItemIndex = RadioProperties()->GetRadioGroupItemIndex(AEditValue);
}

// Has two modes. Without a width limit it measures the natural size from the widest caption; with
// one it keeps the given width and finds the height the captions need. Columns and rows are worked
// out as in Calculate. Without a canvas nothing can be measured and the size is 0 by 0.
TSize TqcCustomRadioGroupViewData::GetEditContentSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                                                      const TqcEditSizeProperties& ASizeProperties) {
  (void)AEditValue;
  TqcCustomRadioGroupProperties* AProperties = RadioProperties();
  const int ACount = AProperties->Items()->Count();
  const int AInplace = IsInplace() ? 1 : 0;
  const int AColumns = ACount > 0 ? std::max(1, std::min(AProperties->Columns(), ACount)) : 1;
  const int ARows = ACount > 0 ? (ACount + AColumns - 1) / AColumns : 0;
  if (!ACanvas) return TSize{0, 0};
  if (Font) ACanvas->SetFont(Font);
  const bool ANative = NativeStyle && AreVisualStylesAvailable(totButton);
  const int AGlyphWidth = ANative ? qcRadioGroupImpl::ThemedRadioSize(ACanvas->GetHandle()).cx
                                  : qcRadioGlyphGeometry().GlyphSize.cx;
  TRect AExtent;
  GetClientExtent(nullptr, AExtent);
  const int ALineHeight = ACanvas->TextHeight("Zg");
  const int AVertical = AExtent.Top + AExtent.Bottom;
  if (ASizeProperties.MaxWidth < 0) {
    int AWidest = 0;
    for (int I = 0; I < ACount; ++I)
      AWidest = std::max(AWidest, ACanvas->TextWidth(AProperties->Items()->Items(I)->Caption()));
    // Every column is as wide as the widest caption needs. For 2 columns, a caption of 40, a glyph
    // of 13 and classic painting this is 2 * (40 + 13 + 5) + 6 = 122, or 117 in place.
    int AWidth = AColumns * (AWidest + AGlyphWidth + (ANative ? 7 : 5)) + 6 - 5 * AInplace;
    int AHeight = ACount > 0 ? ARows * (ALineHeight + AVertical) : ALineHeight;
    return TSize{AWidth, AHeight};
  }
  // What is left for a caption in one column. With a limit of 200, side margins of 1, 2 columns, a
  // classic glyph of 13 and no in-place editing it is 96 - 13 - 1 = 82. The minimum of 1 on the
  // next line covers widths too small for the glyph.
  int ACaptionWidth = (ASizeProperties.MaxWidth - AExtent.Left - AExtent.Right - 6 + AInplace) / AColumns -
                      AGlyphWidth - (ANative ? 3 : 1);
  ACaptionWidth = std::max(ACaptionWidth, 1);
  int AHeight = 0;
  for (int ACol = 0; ACol < AColumns && ARows > 0; ++ACol) {
    int AColumnHeight = 0;
    // The upper limit is capped because the last column can be shorter, or even empty: 5 items in
    // 4 columns make 2 rows and fill only three of them. The tallest column sets the height.
    for (int I = ACol * ARows; I < std::min(ACount, (ACol + 1) * ARows); ++I) {
      if (!AProperties->WordWrap()) {
        AColumnHeight += ALineHeight;
        continue;
      }
      TRect R(0, 0, ACaptionWidth, 0);
      ACanvas->CalculateTextRect(AProperties->Items()->Items(I)->Caption(), R, qcRadioCaptionWordWrapFlags);
      // A wrapped caption takes at least one line, so an empty one still keeps its row.
      AColumnHeight += std::max(R.Height(), ALineHeight);
    }
    AHeight = std::max(AHeight, AColumnHeight);
  }
  return TSize{ASizeProperties.MaxWidth, ACount > 0 ? AHeight : ALineHeight};
}

// ================================================================ group button

TqcCustomRadioGroupButton::TqcCustomRadioGroupButton(TqcCustomRadioGroup* AGroup, int AIndex)
    : TqcRadioButton(AGroup), FGroup(AGroup), FIndex(AIndex) {
  SetParentColor(true);
  Alignment = taRightSide;
}

bool TqcCustomRadioGroupButton::IsInplace() const { return FGroup->IsInplace(); }

void TqcCustomRadioGroupButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcRadioButton::MouseDown(Button, Shift, X, Y);
  // Mouse events are passed on as the group's own, with the coordinates moved into the group: a
  // press at 3 in a button whose left edge is at 10 is reported at 13. MouseMove and MouseUp do
  // the same.
  if (FGroup->OnMouseDown) FGroup->OnMouseDown(FGroup, Button, Shift, X + Left(), Y + Top());
}

void TqcCustomRadioGroupButton::MouseMove(TShiftState Shift, int X, int Y) {
  TqcRadioButton::MouseMove(Shift, X, Y);
  if (FGroup->OnMouseMove) FGroup->OnMouseMove(FGroup, Shift, X + Left(), Y + Top());
}

void TqcCustomRadioGroupButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcRadioButton::MouseUp(Button, Shift, X, Y);
  if (FGroup->OnMouseUp) FGroup->OnMouseUp(FGroup, Button, Shift, X + Left(), Y + Top());
}

void TqcCustomRadioGroupButton::DblClick() {
  TqcRadioButton::DblClick();
  if (FGroup->OnDblClick) FGroup->OnDblClick(FGroup);
}

// The inherited Click is not called. The group decides whether the click counts and then sets the
// check marks of all buttons.
void TqcCustomRadioGroupButton::Click() { FGroup->ButtonClicked(FIndex); }

void TqcCustomRadioGroupButton::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_GETDLGCODE:
      TqcRadioButton::Dispatch(M);
      // Asks the dialog navigation to hand over the arrow keys, which would otherwise not arrive
      // as WM_KEYDOWN. The flag is added after the inherited call, so it joins that result instead
      // of being overwritten by it.
      M.Result |= DLGC_WANTARROWS;
      return;
    case WM_KEYDOWN: {
      Word AKey = Word(M.WParam);
      if (AKey == VK_LEFT || AKey == VK_RIGHT || AKey == VK_UP || AKey == VK_DOWN) {
        // If the group has no use for the arrow, as with Left in the first column, the key goes on
        // to the group's key handling like any other.
        if (FGroup->HandleArrowKey(AKey, FIndex)) {
          M.Result = 0;
          return;
        }
      }
      // Space goes straight to the button, which uses it to check itself. Other keys pass through
      // the group's handler first; it can set the key to 0 to end the processing, or change it,
      // and the change is written back to the message.
      if (AKey != VK_SPACE) {
        TShiftState AShift = KeyDataToShiftState(M.LParam);
        FGroup->EditorKeyDown(AKey, AShift);
        if (AKey == 0) {
          M.Result = 0;
          return;
        }
        M.WParam = AKey;
      }
      break;
    }
    default: break;
  }
  TqcRadioButton::Dispatch(M);
}

// ================================================================ group

const TClassInfo& TqcCustomRadioGroup::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using C = TqcCustomRadioGroup;
    TPublisher<C> p;
    p.Str("Caption", [](const C& AObj) { return const_cast<C&>(AObj).Caption(); },
          [](C& AObj, const String& V) { AObj.SetCaption(V); });
    p.Int("ItemIndex", &C::ItemIndex, &C::SetItemIndex, -1);
    p.Bool("ParentBackground", &C::ParentBackground, &C::SetParentBackground, 1);
    return p.Build("TqcCustomRadioGroup", &TqcCustomEdit::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcRadioGroup::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcRadioGroup> p;
    p.Obj("Properties", &TqcRadioGroup::Properties,
          [](TqcRadioGroup& AObj, TObject* V) {
            // The setter copies the settings into the group's own properties and does not take
            // over the object. A value of another type is ignored.
            if (auto* AValue = dynamic_cast<TqcCustomEditProperties*>(V)) AObj.TqcCustomEdit::Properties()->Assign(AValue);
          },
          &TqcRadioGroupProperties::StaticClassInfo());
    return p.Build("TqcRadioGroup", &TqcCustomRadioGroup::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomRadioGroup::TqcCustomRadioGroup(TComponent* AOwner, bool AIsInplace)
    : TqcCustomEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcRadioGroupProperties>()) {
  ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks | csReplicatable;
  SetWidth(185);
  SetAutoSize(false);
  SetTabStop(false);
  SetParentColor(true);
  // The value is chosen, never typed: there is no display text to validate
  // and take back into the edit value.
  ValidationSuspended = 1;
  RecreateStyleObjects();
  // Virtual calls made while the base constructor runs do not reach this class, so the first pass
  // that creates and places the buttons is started here.
  PropertiesChanged(GetActiveProperties());
}

TqcCustomRadioGroup::~TqcCustomRadioGroup() {
  std::vector<TqcCustomRadioGroupButton*> AButtons;
  // The list is emptied before the first button is deleted, so code that runs during the deletion,
  // such as IsEditFocused, finds no half-destroyed buttons in it.
  AButtons.swap(FButtons);
  for (TqcCustomRadioGroupButton* AButton : AButtons) delete AButton;
}

void TqcCustomRadioGroup::SetParentBackground(bool AValue) {
  if (FParentBackground == AValue) return;
  FParentBackground = AValue;
  for (TqcCustomRadioGroupButton* AButton : FButtons) AButton->SetParentBackground(AValue);
  Invalidate();
}

// Brings the number of buttons in line with the items and copies captions, word wrap and native
// style to them. Positions are not set here; PlaceButtons does that once the layout has been
// calculated.
void TqcCustomRadioGroup::SynchronizeButtons() {
  if (IsDestroying()) return;
  TqcCustomRadioGroupProperties* AProperties = ActiveProperties();
  const int ACount = AProperties->Items()->Count();
  while (int(FButtons.size()) > ACount) {
    TqcCustomRadioGroupButton* AButton = FButtons.back();
    // Taken out of the list before the deletion, so the list never holds a dangling pointer.
    FButtons.pop_back();
    delete AButton;
  }
  while (int(FButtons.size()) < ACount) {
    auto* AButton = new TqcCustomRadioGroupButton(this, int(FButtons.size()));
    // Stays hidden until PlaceButtons knows its bounds, so it does not show up at a default
    // position.
    AButton->SetVisible(false);
    AButton->SetParent(this);
    FButtons.push_back(AButton);
  }
  // An index past the end moves to the last item: 4 with 3 items becomes 2. Without items it
  // becomes -1, which means no choice.
  if (FItemIndex >= ACount) FItemIndex = ACount - 1;
  TqcLookAndFeel* AStyleLookAndFeel = Style() ? Style()->LookAndFeel() : nullptr;
  for (int I = 0; I < ACount; ++I) {
    TqcCustomRadioGroupButton* AButton = FButtons[size_t(I)];
    AButton->SetCaption(AProperties->Items()->Items(I)->Caption());
    AButton->SetWordWrap(AProperties->WordWrap());
    if (AStyleLookAndFeel) AButton->LookAndFeel()->SetNativeStyle(AStyleLookAndFeel->NativeStyle());
  }
  CheckButtons();
}

void TqcCustomRadioGroup::CheckButtons() {
  // Setting a check mark can raise a click, and ButtonClicked ignores clicks while this flag is
  // set. It must be cleared on an exception too, or the group would stop reacting to the user.
  FSyncingButtons = true;
  try {
    for (size_t I = 0; I < FButtons.size(); ++I) {
      // unchecking first, so checking never has a second checked sibling to clear
      if (int(I) != FItemIndex) FButtons[I]->SetChecked(false);
    }
    const bool AAnyChecked = FItemIndex >= 0 && FItemIndex < int(FButtons.size());
    if (AAnyChecked) FButtons[size_t(FItemIndex)]->SetChecked(true);
    // Just one button is a tab stop, the checked one or else the first, so Tab enters and leaves
    // the group in a single step and the arrow keys move within it.
    for (size_t I = 0; I < FButtons.size(); ++I)
      FButtons[I]->SetTabStop(AAnyChecked ? int(I) == FItemIndex : I == 0);
  } catch (...) {
    FSyncingButtons = false;
    throw;
  }
  FSyncingButtons = false;
}

// Moves the button windows onto the rectangles from the last layout and hands them the group's
// colours, font, cursor and state. It needs an up-to-date view info, so it runs after the base
// class has recalculated. Buttons without a place in the layout are hidden.
void TqcCustomRadioGroup::PlaceButtons() {
  TqcCustomRadioGroupViewInfo* AInfo = RadioViewInfo();
  if (!AInfo || IsDestroying()) return;
  for (size_t I = 0; I < FButtons.size(); ++I) {
    TqcCustomRadioGroupButton* AButton = FButtons[I];
    if (I >= AInfo->RadioButtons.size()) {
      AButton->SetVisible(false);
      continue;
    }
    const TqcRadioGroupButtonViewInfo& AItem = AInfo->RadioButtons[I];
    AButton->LookAndFeel()->SetKind(TqcCustomRadioGroupViewInfo::GlyphKind(AItem.Style));
    AButton->SetParentBackground(FParentBackground);
    AButton->SetColor(AInfo->BackgroundColor());
    AButton->SetCursor(Cursor());
    AButton->SetEnabled(Enabled());
    AButton->Font().Assign(&Font());
    const TRect& R = AItem.Bounds;
    AButton->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    AButton->SetVisible(true);
  }
}

void TqcCustomRadioGroup::PropertiesChanged(TObject* Sender) {
  if (IsDestroying()) return;
  // The order matters: the buttons must match the items before the base class works out the
  // layout, and the layout must be ready before the buttons are placed on it.
  SynchronizeButtons();
  TqcCustomEdit::PropertiesChanged(Sender);
  PlaceButtons();
}

void TqcCustomRadioGroup::InitializeViewData(TqcCustomEditViewData* AViewData) {
  TqcCustomEdit::InitializeViewData(AViewData);
  auto* AData = dynamic_cast<TqcCustomRadioGroupViewData*>(AViewData);
  if (!AData) return;
  AData->ItemIndex = FItemIndex;
  AData->FocusedIndex = -1;
  for (size_t I = 0; I < FButtons.size(); ++I)
    if (FButtons[I]->HandleAllocated() && FButtons[I]->Focused()) AData->FocusedIndex = int(I);
  AData->Caption = Caption();
  AData->Font = &Font();
  AData->NoTracking = true;  // the button windows track the mouse themselves
  if (TqcLookAndFeel* ALookAndFeel = Style() ? Style()->LookAndFeel() : nullptr) {
    AData->LookAndFeelKind = ALookAndFeel->Kind();
    AData->NativeStyle = ALookAndFeel->NativeStyle();
  }
}

bool TqcCustomRadioGroup::RefreshContainer(const TPoint& P, int Button, TShiftState Shift, bool IsMouseEvent) {
  bool AResult = TqcCustomEdit::RefreshContainer(P, Button, Shift, IsMouseEvent);
  if (AResult) PlaceButtons();
  return AResult;
}

// Focus on one of the buttons counts as focus on the editor; otherwise moving into a button would
// look like leaving the group.
bool TqcCustomRadioGroup::IsEditFocused() {
  if (TqcCustomEdit::IsEditFocused()) return true;
  for (TqcCustomRadioGroupButton* AButton : FButtons)
    if (AButton->HandleAllocated() && AButton->Focused()) return true;
  return false;
}

void TqcCustomRadioGroup::SynchronizeDisplayValue() {
  // While SetItemIndex stores the value the index is already right and must not be looked up
  // again. If items 0 and 2 both have the value 5, choosing item 2 would otherwise jump back to 0,
  // the first match.
  if (FSettingValue) return;
  TqcCustomRadioGroupProperties* AProperties = ActiveProperties();
  int AIndex = AProperties ? AProperties->GetRadioGroupItemIndex(EditValue()) : -1;
  if (AIndex == FItemIndex) return;
  FItemIndex = AIndex;
  CheckButtons();
  ShortRefreshContainer(false);
}

// Chooses an item and stores its value as the edit value. During loading the index is only kept,
// because the items may not have been read yet. Otherwise it is brought into the range from -1 to
// the last item. Setting the current index again clears the modified-after-enter mark, unless a
// click is being handled.
void TqcCustomRadioGroup::SetItemIndex(int AValue) {
  if (IsLoading()) {
    FLoadedItemIndex = AValue;
    return;
  }
  const int ACount = ActiveProperties()->Items()->Count();
  if (AValue >= ACount) AValue = ACount - 1;
  if (AValue < -1) AValue = -1;
  if (AValue == FItemIndex) {
    if (!FInButtonClick) SetModifiedAfterEnter(false);
    return;
  }
  FItemIndex = AValue;
  // The flag covers just the storing of the value and is cleared on an exception as well; left
  // set, it would keep later changes of the value from moving the check mark.
  FSettingValue = true;
  try {
    InternalSetEditValue(ActiveProperties()->GetEditValueOfIndex(AValue), true);
  } catch (...) {
    FSettingValue = false;
    throw;
  }
  FSettingValue = false;
  CheckButtons();
  ShortRefreshContainer(false);
}

void TqcCustomRadioGroup::Loaded() {
  // The inherited call comes first because it ends the loading state. Before that, SetItemIndex
  // would merely store the index again.
  TqcCustomEdit::Loaded();
  if (FLoadedItemIndex != -1) {
    int AIndex = FLoadedItemIndex;
    // Reset before use; -1 means that no index is waiting.
    FLoadedItemIndex = -1;
    SetItemIndex(AIndex);
  }
}

// Handles a click on a button, whether from the mouse, from Space or by way of FocusButton. Clicks
// caused by the group's own check marks and clicks on the current item are ignored. If editing is
// refused, CheckButtons puts the old check mark back; otherwise the item is chosen, marked as
// modified and, with ImmediatePost, posted after validation.
void TqcCustomRadioGroup::ButtonClicked(int AIndex) {
  if (FSyncingButtons || IsDestroying()) return;
  if (AIndex == FItemIndex) return;
  if (!DoEditing()) {
    // the click is undone
    CheckButtons();
    return;
  }
  FInButtonClick = true;
  try {
    SetItemIndex(AIndex);
    SetEditModified(true);
    SetModifiedAfterEnter(true);
  } catch (...) {
    FInButtonClick = false;
    throw;
  }
  FInButtonClick = false;
  if (ActiveProperties()->ImmediatePost && CanPostEditValue() && ValidateEdit(true)) PostEditValue();
}

void TqcCustomRadioGroup::FocusButton(int AIndex) {
  if (AIndex < 0 || AIndex >= int(FButtons.size())) return;
  TqcCustomRadioGroupButton* AButton = FButtons[size_t(AIndex)];
  if (!AButton->CanFocus()) return;
  AButton->SetFocus();
  // The focus change can be refused or redirected, so the item is chosen only if the focus really
  // arrived. If the focus change already chose the item, ButtonClicked returns at once.
  if (AButton->Focused()) ButtonClicked(AIndex);
}

// Moves within the grid that Calculate laid out. With 5 items in 3 rows, Right from item 2 goes to
// min(2 + 3, 4) = 4, and Left from 4 goes to 1. Up and Down wrap within a column: Up from item 3
// goes to 4, and Down from 4 goes back to 3. The result is false when the key was not used, so the
// caller can pass it on.
bool TqcCustomRadioGroup::HandleArrowKey(Word AKey, int AFromIndex) {
  const int ACount = int(FButtons.size());
  TqcCustomRadioGroupViewInfo* AInfo = RadioViewInfo();
  const int ARows = AInfo ? AInfo->Rows : 0;
  if (ACount == 0 || ARows <= 0 || AFromIndex < 0 || AFromIndex >= ACount) return false;
  const int AColumn = AFromIndex / ARows, ARow = AFromIndex % ARows;
  const int ALastColumn = (ACount - 1) / ARows;
  // Only the last column can be short. With 5 items in 3 rows its length is 5 - 1 * 3 = 2.
  const int AColumnLength = AColumn == ALastColumn ? ACount - ALastColumn * ARows : ARows;
  switch (AKey) {
    case VK_LEFT:
      if (AColumn == 0) return false;
      FocusButton(AFromIndex - ARows);
      return true;
    case VK_RIGHT:
      if (AColumn >= ALastColumn) return false;
      // into a shorter last column: its last item
      FocusButton(std::min(AFromIndex + ARows, ACount - 1));
      return true;
    // The step across the column's end is posted rather than done directly, so the focus moves
    // only after the current key message has been handled. Dispatch receives it and calls
    // FocusButton.
    case VK_UP:
      if (ARow > 0) FocusButton(AFromIndex - 1);
      else if (HandleAllocated()) PostMessage(Handle(), QCM_RADIOGROUPFOCUSITEM, WPARAM(AColumn * ARows + AColumnLength - 1), 0);
      return true;
    case VK_DOWN:
      if (ARow < AColumnLength - 1) FocusButton(AFromIndex + 1);
      else if (HandleAllocated()) PostMessage(Handle(), QCM_RADIOGROUPFOCUSITEM, WPARAM(AColumn * ARows), 0);
      return true;
    default: return false;
  }
}

// The key is passed by reference, so an event handler that sets it to 0 is noticed by the button
// that forwarded it.
void TqcCustomRadioGroup::EditorKeyDown(Word& Key, TShiftState Shift) { KeyDown(Key, Shift); }

void TqcCustomRadioGroup::Dispatch(TMessage& M) {
  if (M.Msg == QCM_RADIOGROUPFOCUSITEM) {
    // Items may have been removed since the message was posted; FocusButton checks the index and
    // ignores one that no longer exists.
    FocusButton(int(M.WParam));
    return;
  }
  TqcCustomEdit::Dispatch(M);
}

void TqcCustomRadioGroup::EnabledChanged() {
  TqcCustomEdit::EnabledChanged();
  // The buttons are separate windows and keep their own enabled state, so each of them has to be
  // told.
  for (TqcCustomRadioGroupButton* AButton : FButtons) AButton->SetEnabled(Enabled());
  ShortRefreshContainer(false);
}

void TqcCustomRadioGroup::FontChanged() {
  TqcCustomEdit::FontChanged();
  for (TqcCustomRadioGroupButton* AButton : FButtons) AButton->Font().Assign(&Font());
  ShortRefreshContainer(false);
}

void TqcCustomRadioGroup::CMTextChanged(TMessage& M) {
  TqcCustomEdit::CMTextChanged(M);
  ShortRefreshContainer(false);
  Invalidate();
}

// ================================================================ start-up

// The glyph geometry and the glyph list are made by the first radio button or
// group that needs them, not at start-up.
void qcInitializeRadioGroup() {
  qcRegisterEditProperties<TqcRadioGroupProperties>("TqcRadioGroupProperties",
                           qcGetResourceString(sqcEditRadioGroupDescription));
}

void qcFinalizeRadioGroup() {
  // A failure to unregister is swallowed, so that the shared objects below are released in any
  // case.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcRadioGroupProperties>());
  } catch (...) {
  }
  auto& S = qcRadioGroupImpl::Shared();
  // The receiver goes first, so no colour change can arrive while the list is being released. The
  // geometry goes last, as the list was built on it.
  S.Receiver.reset();
  S.ImageList.reset();
  S.Geometry.reset();
}
