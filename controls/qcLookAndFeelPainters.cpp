// The painter interface's shared behaviour and the resources every painter
// draws with: indicator images, scroll-bar track patterns, radio images and the
// hidden window that drops the colour-dependent ones on a colour change.
#include "controls/qcLookAndFeelPainters.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "controls/qcLookAndFeelPaintersInternal.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Windows.h"

namespace qcPaintersShared {

// ---------------------------------------------------------------- shared resources

namespace {

// Pixel classes of the radio glyph map.
enum TRadioPixel : uint8_t { rpOutside, rpOuterRing, rpInnerRing, rpFace, rpDot };

struct TRadioMap {
  int Width = 0, Height = 0;          // of an image
  TRect Glyph;                        // the glyph's bounds inside an image
  std::vector<uint8_t> Pixels;        // TRadioPixel by row
};

constexpr int kRadioStyleCount = 3;  // flat, standard, ultra-flat
constexpr int kRadioStateCount = 5;
constexpr int kRadioImageCount = kRadioStyleCount * kRadioStateCount * 2 * 2;

struct TPainterResources {
  std::unique_ptr<TImageList> IndicatorImages;
  bool IndicatorImagesMade = false;
  std::unique_ptr<TBitmap> TrackBitmaps[2];  // normal, pressed
  HBRUSH TrackBrushes[2] = {nullptr, nullptr};
  std::unique_ptr<TRadioMap> RadioMap;
  std::unique_ptr<TImageList> RadioImages;
  std::array<int, kRadioImageCount> RadioImageIndexes{};
  HWND ColorListener = nullptr;
};

TPainterResources& Resources() {
  // Never destroyed by a static destructor: the finalisation call frees what it
  // holds while the window system still runs.
  static TPainterResources* AResources = new TPainterResources;
  return *AResources;
}

void FreeTrackPatterns() {
  TPainterResources& R = Resources();
  for (int I = 0; I < 2; ++I) {
    if (R.TrackBrushes[I]) DeleteObject(R.TrackBrushes[I]);
    R.TrackBrushes[I] = nullptr;
    R.TrackBitmaps[I].reset();
  }
}

void FreeRadioImages() {
  TPainterResources& R = Resources();
  R.RadioImages.reset();
  R.RadioImageIndexes.fill(-1);
}

// Colour-dependent images are made again in the new colours on their next use.
void ColorListenerMessage(TMessage& AMessage) {
  TPainterResources& R = Resources();
  AMessage.Result = DefWindowProc(R.ColorListener, AMessage.Msg, AMessage.WParam, AMessage.LParam);
  if (AMessage.Msg == WM_SYSCOLORCHANGE) {
    FreeRadioImages();
    FreeTrackPatterns();
  }
}

void EnsureColorListener() {
  TPainterResources& R = Resources();
  // made again should the window system have destroyed it
  if (!R.ColorListener || !IsWindow(R.ColorListener)) R.ColorListener = AllocateHWnd(ColorListenerMessage);
}

// An 8 x 8 checkerboard: AEven where x and y have the same parity.
std::unique_ptr<TBitmap> MakeCheckerboard(TColor AEven, TColor AOdd) {
  auto ABitmap = std::make_unique<TBitmap>(8, 8);
  COLORREF Even = ColorToRGB(AEven), Odd = ColorToRGB(AOdd);
  // rows hold 0x00RRGGBB words; COLORREF is 0x00BBGGRR
  auto ToWord = [](COLORREF C) { return uint32_t(GetRValue(C)) << 16 | uint32_t(GetGValue(C)) << 8 | GetBValue(C); };
  for (int Y = 0; Y < 8; ++Y) {
    auto* Row = static_cast<uint32_t*>(ABitmap->ScanLine(Y));
    for (int X = 0; X < 8; ++X) Row[X] = ToWord((X & 1) == (Y & 1) ? Even : Odd);
  }
  return ABitmap;
}

HBRUSH TrackBrush(bool APressed) {
  TPainterResources& R = Resources();
  int I = APressed ? 1 : 0;
  if (!R.TrackBrushes[I]) {
    EnsureColorListener();
    R.TrackBitmaps[I] = APressed ? MakeCheckerboard(clBlack, cl3DDkShadow) : MakeCheckerboard(clBtnFace, clBtnHighlight);
    R.TrackBrushes[I] = CreatePatternBrush(R.TrackBitmaps[I]->Handle());
  }
  return R.TrackBrushes[I];
}

TImageList* IndicatorImages() {
  TPainterResources& R = Resources();
  if (!R.IndicatorImagesMade) {
    R.IndicatorImagesMade = true;
    static const char* const Names[] = {"QC_ARROWBITMAP", "QC_EDITBITMAP", "QC_INSERTBITMAP", "QC_MULTIDOTBITMAP",
                                        "QC_MULTIARROWBITMAP"};
    auto AList = std::make_unique<TImageList>();
    for (const char* Name : Names) {
      HBITMAP Handle = LoadBitmap(nullptr, Name);
      if (!Handle) return nullptr;
      TBitmap ABitmap;
      ABitmap.SetHandle(Handle);
      if (AList->Count() == 0) {
        AList->SetWidth(ABitmap.Width());
        AList->SetHeight(ABitmap.Height());
      }
      AList->AddMasked(&ABitmap, clWhite);
    }
    R.IndicatorImages = std::move(AList);
  }
  return R.IndicatorImages.get();
}

// The radio glyph is taken from the system's flat, checked radio button: drawn
// over two backgrounds, the pixels that stay are the glyph; its frame is the
// outer ring, the pixels just inside it the inner ring, and what the check adds
// is the dot.
std::unique_ptr<TRadioMap> ScanRadioGlyph() {
  auto Map = std::make_unique<TRadioMap>();
  HBITMAP Boxes = LoadSystemBitmap(OBM_CHECKBOXES);
  TSize BoxesSize = GetBitmapSize(Boxes);
  if (Boxes) DeleteObject(Boxes);
  Map->Width = std::max(1, BoxesSize.cx / 4);
  Map->Height = std::max(1, BoxesSize.cy / 3);
  const int W = Map->Width, H = Map->Height;

  HDC DC = CreateCompatibleDC(nullptr);
  HBITMAP Scratch = CreateBitmap(W, H);
  void* Old = SelectObject(DC, Scratch);
  auto Snapshot = [&](COLORREF ABackground, UINT AChecked) {
    HBRUSH Brush = CreateSolidBrush(ABackground);
    TRect R(0, 0, W, H);
    FillRect(DC, R, Brush);
    DeleteObject(Brush);
    DrawFrameControl(DC, R, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_FLAT | AChecked);
    std::vector<COLORREF> Pixels(size_t(W) * H);
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) Pixels[size_t(Y) * W + X] = GetPixel(DC, X, Y);
    return Pixels;
  };
  std::vector<COLORREF> CheckedA = Snapshot(RGB(255, 0, 255), DFCS_CHECKED);
  std::vector<COLORREF> CheckedB = Snapshot(RGB(0, 255, 0), DFCS_CHECKED);
  std::vector<COLORREF> UncheckedA = Snapshot(RGB(255, 0, 255), 0);
  SelectObject(DC, Old);
  DeleteObject(Scratch);
  DeleteDC(DC);

  auto At = [&](int X, int Y) { return size_t(Y) * W + X; };
  auto InGlyph = [&](int X, int Y) {
    return X >= 0 && Y >= 0 && X < W && Y < H && CheckedA[At(X, Y)] == CheckedB[At(X, Y)];
  };
  Map->Pixels.assign(size_t(W) * H, rpOutside);
  TRect Glyph(W, H, 0, 0);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      if (!InGlyph(X, Y)) continue;
      Glyph = TRect(std::min(Glyph.Left, X), std::min(Glyph.Top, Y), std::max(Glyph.Right, X + 1),
                    std::max(Glyph.Bottom, Y + 1));
      bool Edge = !InGlyph(X - 1, Y) || !InGlyph(X + 1, Y) || !InGlyph(X, Y - 1) || !InGlyph(X, Y + 1);
      Map->Pixels[At(X, Y)] = Edge ? rpOuterRing : rpFace;
    }
  auto Is = [&](int X, int Y, uint8_t AClass) {
    return X >= 0 && Y >= 0 && X < W && Y < H && Map->Pixels[At(X, Y)] == AClass;
  };
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      if (!Is(X, Y, rpFace)) continue;
      if (Is(X - 1, Y, rpOuterRing) || Is(X + 1, Y, rpOuterRing) || Is(X, Y - 1, rpOuterRing) ||
          Is(X, Y + 1, rpOuterRing))
        Map->Pixels[At(X, Y)] = rpInnerRing;
      else if (CheckedA[At(X, Y)] != UncheckedA[At(X, Y)])
        Map->Pixels[At(X, Y)] = rpDot;
    }
  Map->Glyph = Glyph.IsEmpty() ? TRect() : Glyph;
  return Map;
}

const TRadioMap& RadioMap() {
  TPainterResources& R = Resources();
  if (!R.RadioMap) R.RadioMap = ScanRadioGlyph();
  return *R.RadioMap;
}

int RadioStyleIndex(TqcLookAndFeelStyle AStyle) {
  switch (AStyle) {
    case lfsFlat: return 0;
    case lfsUltraFlat: return 2;
    default: return 1;
  }
}

TColor RadioFaceColor(int AStyle, TqcButtonState AState) {
  if (AState == qcbsDisabled) return clBtnFace;
  if (AStyle == 2) {
    switch (AState) {
      case qcbsNormal: return clWindow;
      case qcbsHot: return qcGetHotTrackColor();
      case qcbsPressed: return qcGetPressedColor();
      default: return clBtnFace;
    }
  }
  return AState == qcbsPressed ? clBtnFace : clWindow;
}

// Colours a radio image and its mask from the glyph map.
int MakeRadioImage(TImageList& AList, int AStyle, TqcButtonState AState, bool AChecked, bool AFocused) {
  const TRadioMap& Map = RadioMap();
  COLORREF Face = ColorToRGB(RadioFaceColor(AStyle, AState));
  COLORREF OuterDark, OuterLight, InnerDark, InnerLight;
  if (AStyle == 2) {
    // one ring of a single colour; the pixels inside it belong to the face
    bool Highlighted = AState == qcbsHot || AState == qcbsPressed || AFocused;
    OuterDark = OuterLight = ColorToRGB(Highlighted ? clHighlight : clBtnShadow);
    InnerDark = InnerLight = Face;
  } else {
    OuterDark = ColorToRGB(clBtnShadow);
    OuterLight = ColorToRGB(clBtnHighlight);
    InnerDark = ColorToRGB(AStyle == 0 ? cl3DLight : cl3DDkShadow);
    InnerLight = ColorToRGB(cl3DLight);
  }
  COLORREF Dot = AChecked ? ColorToRGB(AState == qcbsDisabled ? clBtnShadow : clBtnText) : Face;
  const int Diagonal = (Map.Glyph.Width() + Map.Glyph.Height()) / 2 - 1;

  TBitmap Image(Map.Width, Map.Height), Mask(Map.Width, Map.Height);
  auto ToWord = [](COLORREF C) { return uint32_t(GetRValue(C)) << 16 | uint32_t(GetGValue(C)) << 8 | GetBValue(C); };
  for (int Y = 0; Y < Map.Height; ++Y) {
    auto* ImageRow = static_cast<uint32_t*>(Image.ScanLine(Y));
    auto* MaskRow = static_cast<uint32_t*>(Mask.ScanLine(Y));
    for (int X = 0; X < Map.Width; ++X) {
      uint8_t Class = Map.Pixels[size_t(Y) * Map.Width + X];
      bool UpperLeft = (X - Map.Glyph.Left) + (Y - Map.Glyph.Top) < Diagonal;
      COLORREF C = 0;
      switch (Class) {
        case rpOuterRing: C = UpperLeft ? OuterDark : OuterLight; break;
        case rpInnerRing: C = UpperLeft ? InnerDark : InnerLight; break;
        case rpDot: C = Dot; break;
        case rpFace: C = Face; break;
        default: break;
      }
      ImageRow[X] = ToWord(C);
      MaskRow[X] = Class == rpOutside ? 0xFFFFFF : 0;
    }
  }
  return AList.Add(&Image, &Mask);
}

}  // namespace

void FillScrollBarTrack(TqcCanvas& ACanvas, const TRect& R, bool APressed) {
  if (R.IsEmpty()) return;
  FillRect(ACanvas.GetHandle(), R, TrackBrush(APressed));
}

void DrawIndicatorImage(TqcCanvas& ACanvas, const TRect& R, TqcIndicatorKind AKind) {
  if (AKind <= ikNone || AKind > ikMultiArrow || R.IsEmpty()) return;
  TImageList* AList = IndicatorImages();
  if (!AList || AKind - 1 >= AList->Count()) return;
  int X = R.Left + (R.Width() - AList->Width()) / 2, Y = R.Top + (R.Height() - AList->Height()) / 2;
  AList->Draw(*ACanvas.Canvas(), X, Y, AKind - 1);
}

TSize RadioImageSize() {
  const TRadioMap& Map = RadioMap();
  return TSize{Map.Width, Map.Height};
}

void DrawRadioImage(TqcCanvas& ACanvas, int X, int Y, TqcLookAndFeelStyle AStyle, TqcButtonState AState,
                    bool AChecked, bool AFocused, TColor ABrushColor) {
  TPainterResources& R = Resources();
  int Style = RadioStyleIndex(AStyle);
  // only the ultra-flat ring shows the focus
  bool Focused = Style == 2 && AFocused;
  size_t Key = ((size_t(Style) * kRadioStateCount + size_t(AState)) * 2 + (AChecked ? 1 : 0)) * 2 + (Focused ? 1 : 0);
  if (Key >= R.RadioImageIndexes.size()) return;
  if (!R.RadioImages) {
    EnsureColorListener();
    const TRadioMap& Map = RadioMap();
    R.RadioImages = std::make_unique<TImageList>(Map.Width, Map.Height);
    R.RadioImageIndexes.fill(-1);
  }
  int& Index = R.RadioImageIndexes[Key];
  if (Index < 0) Index = MakeRadioImage(*R.RadioImages, Style, AState, AChecked, Focused);
  if (ABrushColor != clNone && ABrushColor != clDefault)
    ACanvas.FillRect(Bounds(X, Y, R.RadioImages->Width(), R.RadioImages->Height()), ABrushColor);
  R.RadioImages->Draw(*ACanvas.Canvas(), X, Y, Index);
}

// ---------------------------------------------------------------- shared drawing

void DrawEdgeFrame(TqcCanvas& ACanvas, const TRect& R, TColor ALeftTop, TColor ARightBottom, TqcBorders ABorders) {
  if (R.IsEmpty()) return;
  ACanvas.DrawComplexFrame(R, ALeftTop, ARightBottom, ABorders, 1);
}

void DrawExpandSign(TqcCanvas& ACanvas, const TRect& R, bool AExpanded, TColor AColor) {
  // bars of (width - 4) pixels, made odd so that they cross at a pixel
  int Length = R.Width() - 4;
  if (Length % 2 == 0) --Length;
  if (Length < 1 || R.Height() < 1) return;
  int Left = R.Left + (R.Width() - Length) / 2, Top = R.Top + (R.Height() - Length) / 2;
  int Middle = Length / 2;
  ACanvas.FillRect(TRect(Left, Top + Middle, Left + Length, Top + Middle + 1), AColor);
  if (!AExpanded) ACanvas.FillRect(TRect(Left + Middle, Top, Left + Middle + 1, Top + Length), AColor);
}

void DrawSortingTriangle(TqcCanvas& ACanvas, const TRect& R, bool AAscending, TSize ASize, TColor ALight,
                         TColor ADark) {
  if (ASize.cx < 2 || ASize.cy < 2 || R.IsEmpty()) return;
  const int L = R.Left + (R.Width() - ASize.cx) / 2, T = R.Top + (R.Height() - ASize.cy) / 2;
  const int Rt = L + ASize.cx - 1, B = T + ASize.cy - 1;
  // an even width has a two-pixel apex
  const int ApexLeft = L + (ASize.cx - 1) / 2, ApexRight = L + ASize.cx / 2;
  // lines include both ends
  auto Line = [&](int X1, int Y1, int X2, int Y2, TColor AColor) {
    ACanvas.SetPenColor(AColor);
    ACanvas.MoveTo(X1, Y1);
    ACanvas.LineTo(X2, Y2);
    ACanvas.SetPixel(X2, Y2, AColor);
  };
  if (AAscending) {
    Line(ApexLeft, T, L, B, ADark);
    Line(ApexRight, T, Rt, B, ALight);
    Line(L, B, Rt, B, ALight);
  } else {
    // the dark base covers the corner the light side starts from
    Line(Rt, T, ApexRight, B, ALight);
    Line(L, T, Rt, T, ADark);
    Line(L, T, ApexLeft, B, ADark);
  }
}

void DrawClassicScrollBarPart(TqcCanvas& ACanvas, bool AHorizontal, const TRect& R, TqcScrollBarPart APart,
                              TqcButtonState AState) {
  if (R.IsEmpty()) return;
  switch (APart) {
    case sbpLineUp:
    case sbpLineDown: {
      // the frame control's arrows come in the order of the directions
      UINT Kind = DFCS_SCROLLUP + UINT(ScrollBarArrowDirection(AHorizontal, APart));
      if (AState == qcbsPressed) Kind |= DFCS_PUSHED | DFCS_FLAT;
      if (AState == qcbsDisabled) Kind |= DFCS_INACTIVE;
      TRect Frame = R;
      DrawFrameControl(ACanvas.GetHandle(), Frame, DFC_SCROLL, Kind);
      break;
    }
    case sbpThumbnail:
      ACanvas.DrawEdge(R, false, true);
      ACanvas.DrawEdge(Shrunk(R, 1), false, false);
      ACanvas.FillRect(Shrunk(R, 2), clBtnFace);
      break;
    case sbpPageUp:
    case sbpPageDown:
      FillScrollBarTrack(ACanvas, R, AState == qcbsPressed);
      break;
    default:
      break;
  }
}

void DrawTransparentText(TqcCanvas& ACanvas, const TRect& R, const String& AText, TFont* AFont, TColor AColor,
                         int AFlags) {
  if (AFont) ACanvas.SetFont(AFont);
  ACanvas.GetFont().SetColor(AColor);
  ACanvas.GetBrush().SetStyle(bsClear);
  ACanvas.DrawText(AText, R, AFlags);
  ACanvas.GetBrush().SetStyle(bsSolid);
}

TqcArrowDirection ScrollBarArrowDirection(bool AHorizontal, TqcScrollBarPart APart) {
  if (AHorizontal) return APart == sbpLineUp ? adLeft : adRight;
  return APart == sbpLineUp ? adUp : adDown;
}

int ContentTextFlags(TAlignment AAlignmentHorz, TqcAlignmentVert AAlignmentVert, bool AMultiLine,
                     bool AShowEndEllipsis) {
  int Flags = AAlignmentHorz == taRightJustify ? qcAlignRight : AAlignmentHorz == taCenter ? qcAlignHCenter : qcAlignLeft;
  Flags |= AAlignmentVert == vaBottom ? qcAlignBottom : AAlignmentVert == vaCenter ? qcAlignVCenter : qcAlignTop;
  Flags |= AMultiLine ? qcWordBreak : qcSingleLine;
  if (AShowEndEllipsis) Flags |= qcShowEndEllipsis;
  return Flags;
}

}  // namespace qcPaintersShared

// ---------------------------------------------------------------- unit functions

int qcButtonStateToThemeState(TqcButtonState AState) {
  switch (AState) {
    case qcbsDefault: return PBS_DEFAULTED;
    case qcbsHot: return PBS_HOT;
    case qcbsPressed: return PBS_PRESSED;
    case qcbsDisabled: return PBS_DISABLED;
    default: return PBS_NORMAL;
  }
}

void qcUpdateScrollBarBitmaps() { qcPaintersShared::FreeTrackPatterns(); }

void qcFinalizeLookAndFeelPainters() {
  qcPaintersShared::TPainterResources& R = qcPaintersShared::Resources();
  try {
    if (R.ColorListener && IsWindow(R.ColorListener)) DeallocateHWnd(R.ColorListener);
  } catch (...) {
    // finalisation goes on whatever the window system says
  }
  R.ColorListener = nullptr;
  qcPaintersShared::FreeRadioImages();
  R.RadioMap.reset();
  qcPaintersShared::FreeTrackPatterns();
  R.IndicatorImages.reset();
  R.IndicatorImagesMade = false;
}

// ---------------------------------------------------------------- the base painter

void TqcCustomLookAndFeelPainter::DrawDropDownMark(TqcCanvas& ACanvas, const TRect& R, TColor AColor) const {
  // the arrow's geometry, no wider than 7 pixels
  int Width = (R.Width() - 1) / 2;
  if (Width % 2 == 0) ++Width;
  Width = std::min(Width, 7);
  if (Width < 1 || R.Height() < 1) return;
  int Height = Width / 2 + 1;
  int X = R.Left + (R.Width() - Width) / 2, Y = R.Top + (R.Height() - Height) / 2;
  ACanvas.SetBrushColor(AColor);
  ACanvas.SetPenColor(AColor);
  ACanvas.Polygon({TPoint(X, Y), TPoint(X + Width - 1, Y), TPoint(X + Width / 2, Y + Height - 1)});
}

void TqcCustomLookAndFeelPainter::DrawContent(TqcCanvas& ACanvas, const TRect& Bounds, const TRect& TextAreaBounds,
                                              TColor AColor, TColor ATextColor, TFont* AFont, const String& AText,
                                              TAlignment AAlignmentHorz, TqcAlignmentVert AAlignmentVert,
                                              bool AMultiLine, bool AShowEndEllipsis,
                                              const TqcPainterBackgroundProc& OnBackground) const {
  if (!OnBackground || !OnBackground(ACanvas, Bounds))
    ACanvas.FillRect(Bounds, AColor == clDefault ? DefaultContentColor() : AColor);
  if (AText.empty() || TextAreaBounds.IsEmpty()) return;
  qcPaintersShared::DrawTransparentText(
      ACanvas, TextAreaBounds, AText, AFont, ATextColor == clDefault ? DefaultContentTextColor() : ATextColor,
      qcPaintersShared::ContentTextFlags(AAlignmentHorz, AAlignmentVert, AMultiLine, AShowEndEllipsis));
}

TRect TqcCustomLookAndFeelPainter::FooterCellContentBounds(const TRect& R) const {
  return qcPaintersShared::Shrunk(R, FooterCellBorderSize());
}

TRect TqcCustomLookAndFeelPainter::FooterCellTextAreaBounds(const TRect& R) const {
  return qcPaintersShared::Shrunk(FooterCellContentBounds(R), 2);
}

void TqcCustomLookAndFeelPainter::DrawArrow(TqcCanvas& ACanvas, const TRect& R, TqcArrowDirection ADirection,
                                            TColor AColor, bool ASquare) const {
  TRect Box = R;
  if (ASquare) {
    int Delta = Box.Width() - Box.Height();
    if (Delta > 0) {
      Box.Left += Delta / 2;
      Box.Right = Box.Left + Box.Height();
    } else if (Delta < 0) {
      Box.Top += -Delta / 2;
      Box.Bottom = Box.Top + Box.Width();
    }
  }
  bool Vertical = ADirection == adUp || ADirection == adDown;
  // the base across the arrow: half the rectangle, made odd; the height half of that, plus one
  int Base = ((Vertical ? Box.Width() : Box.Height()) - 1) / 2;
  if (Base % 2 == 0) ++Base;
  int Height = Base / 2 + 1;
  if (Base < 1 || Box.IsEmpty()) return;
  int W = Vertical ? Base : Height, H = Vertical ? Height : Base;
  int X = Box.Left + (Box.Width() - W) / 2, Y = Box.Top + (Box.Height() - H) / 2;
  std::vector<TPoint> Points;
  switch (ADirection) {
    case adUp: Points = {TPoint(X + Base / 2, Y), TPoint(X, Y + H - 1), TPoint(X + W - 1, Y + H - 1)}; break;
    case adDown: Points = {TPoint(X, Y), TPoint(X + W - 1, Y), TPoint(X + Base / 2, Y + H - 1)}; break;
    case adLeft: Points = {TPoint(X, Y + Base / 2), TPoint(X + W - 1, Y), TPoint(X + W - 1, Y + H - 1)}; break;
    case adRight: Points = {TPoint(X, Y), TPoint(X, Y + H - 1), TPoint(X + W - 1, Y + Base / 2)}; break;
  }
  ACanvas.SetBrushColor(AColor);
  ACanvas.SetPenColor(AColor);
  ACanvas.Polygon(Points);
}

void TqcCustomLookAndFeelPainter::DrawScrollBarArrow(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                                     TqcArrowDirection ADirection, bool AButtonBox) const {
  if (R.IsEmpty()) return;
  if (AButtonBox) DrawEmptyButton(ACanvas, R, AState);
  else ACanvas.FillRect(R, ButtonColor(AState));
  DrawArrow(ACanvas, R, ADirection, ButtonSymbolColor(AState));
}

void TqcCustomLookAndFeelPainter::DrawEmptyButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const {
  if (R.IsEmpty()) return;
  ACanvas.FillRect(R, ButtonColor(AState));
  DrawButtonBorder(ACanvas, R, AState);
}

void TqcCustomLookAndFeelPainter::DrawButtonArrow(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                                  TqcArrowDirection ADirection) const {
  TRect Box = R;
  if (AState == qcbsPressed) OffsetRect(Box, ButtonTextShift(), ButtonTextShift());
  if (AState == qcbsDisabled) {
    TRect Emboss = Box;
    OffsetRect(Emboss, 1, 1);
    DrawArrow(ACanvas, Emboss, ADirection, clBtnHighlight);
    DrawArrow(ACanvas, Box, ADirection, clBtnShadow);
  } else {
    DrawArrow(ACanvas, Box, ADirection, ButtonSymbolColor(AState));
  }
}

void TqcCustomLookAndFeelPainter::DrawBorder(TqcCanvas&, const TRect&) const {}

int TqcCustomLookAndFeelPainter::ButtonBorderSize(TqcButtonState) const { return 0; }

TColor TqcCustomLookAndFeelPainter::ButtonColor(TqcButtonState) const { return clBtnFace; }

TRect TqcCustomLookAndFeelPainter::ButtonFocusRect(const TRect& R) const {
  TRect Result = qcPaintersShared::Shrunk(R, 4);
  return Result.IsEmpty() ? R : Result;
}

TColor TqcCustomLookAndFeelPainter::ButtonSymbolColor(TqcButtonState AState) const {
  return AState == qcbsDisabled ? clBtnShadow : clBtnText;
}

void TqcCustomLookAndFeelPainter::DrawButton(TqcCanvas& ACanvas, const TRect& R, const String& ACaption,
                                             TqcButtonState AState, bool ADrawBorder, TColor AColor,
                                             TColor ATextColor) const {
  if (R.IsEmpty()) return;
  TRect Inner = R;
  if (ADrawBorder) {
    DrawButtonBorder(ACanvas, R, AState);
    Inner = qcPaintersShared::Shrunk(R, ButtonBorderSize(AState));
  }
  if (!Inner.IsEmpty()) ACanvas.FillRect(Inner, AColor == clDefault ? ButtonColor(AState) : AColor);
  if (!ACaption.empty()) {
    ACanvas.GetFont().SetColor(ATextColor == clDefault ? ButtonSymbolColor(AState) : ATextColor);
    TRect Text = Inner;
    if (Text.Height() % 2 != 0) --Text.Bottom;
    if (Text.Height() < 18) --Text.Top;
    if (AState == qcbsPressed) OffsetRect(Text, ButtonTextShift(), ButtonTextShift());
    ACanvas.GetBrush().SetStyle(bsClear);
    ACanvas.DrawText(ACaption, Text, qcAlignHCenter | qcAlignVCenter | qcSingleLine, AState != qcbsDisabled);
  }
  ACanvas.GetBrush().SetStyle(bsSolid);
}

void TqcCustomLookAndFeelPainter::DrawButtonInGroup(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState, int,
                                                    int, TColor) const {
  DrawButton(ACanvas, R, String(), AState);
}

void TqcCustomLookAndFeelPainter::DrawSmallExpandButton(TqcCanvas& ACanvas, const TRect& R, bool AExpanded,
                                                        TColor AColor) const {
  if (R.IsEmpty()) return;
  ACanvas.FrameRect(R, clBtnShadow);
  if (AColor != clDefault) ACanvas.FillRect(qcPaintersShared::Shrunk(R, 1), AColor);
  qcPaintersShared::DrawExpandSign(ACanvas, R, AExpanded, clBtnText);
}

TColor TqcCustomLookAndFeelPainter::CheckButtonColor(TqcButtonState AState) const {
  return AState == qcbsPressed || AState == qcbsDisabled ? clBtnFace : clWindow;
}

void TqcCustomLookAndFeelPainter::DrawCheck(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState, bool AChecked,
                                            TColor AColor) const {
  if (R.IsEmpty()) return;
  ACanvas.FillRect(R, CheckButtonColor(AState));
  if (!AChecked) return;
  // two strokes, down-right from the left third and up-right to the top,
  // three times one pixel apart; the mark box is R less 1 each side across and
  // 2 each side down, the strokes straddling its middle row
  TRect Box(R.Left + 1, R.Top + 2, R.Right - 1, R.Bottom - 2);
  if (Box.Width() < 3 || Box.Height() < 2) return;
  int Low = (Box.Width() - 1) / 3;
  int Drop = std::min(Low, Box.Height() - 1);
  int Rise = std::min(Box.Width() - 1 - Low, Box.Height() - 1);
  int X0 = Box.Left + Low - Drop, Y0 = Box.Bottom - 1 - Drop;
  int X1 = Box.Left + Low, Y1 = Box.Bottom - 1;
  int X2 = X1 + Rise, Y2 = Y1 - Rise;
  if (AColor == clDefault) AColor = clBtnText;
  ACanvas.SetPenColor(AColor);
  for (int D = -1; D <= 1; ++D) {
    ACanvas.MoveTo(X0, Y0 + D);
    ACanvas.LineTo(X1, Y1 + D);
    ACanvas.LineTo(X2, Y2 + D);
    ACanvas.SetPixel(X2, Y2 + D, AColor);
  }
}

void TqcCustomLookAndFeelPainter::DrawCheckButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                                  bool AChecked) const {
  if (R.IsEmpty()) return;
  DrawCheckBorder(ACanvas, R, AState);
  DrawCheck(ACanvas, qcPaintersShared::Shrunk(R, CheckBorderSize()), AState, AChecked,
            AState == qcbsDisabled ? clGrayText : clBtnText);
}

void TqcCustomLookAndFeelPainter::DrawRadioButton(TqcCanvas& ACanvas, int X, int Y, TqcButtonState AButtonState,
                                                  bool AChecked, bool AFocused, TColor ABrushColor) const {
  qcPaintersShared::DrawRadioImage(ACanvas, X, Y, LookAndFeelStyle(), AButtonState, AChecked, AFocused, ABrushColor);
}

void TqcCustomLookAndFeelPainter::DrawHeader(TqcCanvas& ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                                             TqcNeighbors ANeighbors, TqcBorders ABorders, TqcButtonState AState,
                                             TAlignment AAlignmentHorz, TqcAlignmentVert AAlignmentVert,
                                             bool AMultiLine, bool AShowEndEllipsis, const String& AText,
                                             TFont* AFont, TColor ATextColor, TColor ABkColor,
                                             const TqcPainterBackgroundProc& OnBackground) const {
  if (ABounds.IsEmpty()) return;
  DrawHeaderBorder(ACanvas, ABounds, ANeighbors, ABorders);
  DrawContent(ACanvas, HeaderContentBounds(ABounds, ABorders), ATextAreaBounds,
              ABkColor == clDefault ? DefaultHeaderColor() : ABkColor,
              ATextColor == clDefault ? DefaultHeaderTextColor() : ATextColor, AFont, AText, AAlignmentHorz,
              AAlignmentVert, AMultiLine, AShowEndEllipsis, OnBackground);
  if (AState == qcbsPressed) DrawHeaderPressed(ACanvas, ABounds);
}

void TqcCustomLookAndFeelPainter::DrawHeaderEx(TqcCanvas& ACanvas, const TRect& ABounds,
                                               const TRect& ATextAreaBounds, TqcNeighbors ANeighbors,
                                               TqcBorders ABorders, TqcButtonState AState, TAlignment AAlignmentHorz,
                                               TqcAlignmentVert AAlignmentVert, bool AMultiLine,
                                               bool AShowEndEllipsis, const String& AText, TFont* AFont,
                                               TColor ATextColor, TColor ABkColor,
                                               const TqcPainterBackgroundProc& OnBackground) const {
  DrawHeader(ACanvas, ABounds, ATextAreaBounds, ANeighbors, ABorders, AState, AAlignmentHorz, AAlignmentVert,
             AMultiLine, AShowEndEllipsis, AText, AFont, ATextColor, ABkColor, OnBackground);
}

void TqcCustomLookAndFeelPainter::DrawHeaderPressed(TqcCanvas& ACanvas, const TRect& R) const {
  if (!R.IsEmpty()) ACanvas.InvertRect(R);
}

TqcBorders TqcCustomLookAndFeelPainter::HeaderBorders(TqcNeighbors) const { return qcAllBorders; }

TRect TqcCustomLookAndFeelPainter::HeaderContentBounds(const TRect& ABounds, TqcBorders ABorders) const {
  TRect R = ABounds;
  int Size = HeaderBorderSize();
  if (ABorders & qcBorderBit(bLeft)) R.Left += Size;
  if (ABorders & qcBorderBit(bTop)) R.Top += Size;
  if (ABorders & qcBorderBit(bRight)) R.Right -= Size;
  if (ABorders & qcBorderBit(bBottom)) R.Bottom -= Size;
  return R;
}

int TqcCustomLookAndFeelPainter::HeaderHeight(int AFontHeight) const {
  return AFontHeight + 2 * (HeaderBorderSize() + 2);
}

int TqcCustomLookAndFeelPainter::HeaderWidth(TqcCanvas& ACanvas, TqcBorders ABorders, const String& AText,
                                             TFont* AFont) const {
  if (AFont) ACanvas.SetFont(AFont);
  int Result = ACanvas.TextWidth(AText) + 4;
  if (ABorders & qcBorderBit(bLeft)) Result += HeaderBorderSize();
  if (ABorders & qcBorderBit(bRight)) Result += HeaderBorderSize();
  return Result;
}

TSize TqcCustomLookAndFeelPainter::SortingMarkAreaSize() const { return TSize{16, SortingMarkSize().cy}; }

void TqcCustomLookAndFeelPainter::DrawFooterCell(TqcCanvas& ACanvas, const TRect& ABounds, TAlignment AAlignmentHorz,
                                                 TqcAlignmentVert AAlignmentVert, bool AMultiLine,
                                                 const String& AText, TFont* AFont, TColor ATextColor,
                                                 TColor ABkColor, const TqcPainterBackgroundProc& OnBackground) const {
  if (ABounds.IsEmpty()) return;
  DrawFooterCellBorder(ACanvas, ABounds);
  DrawContent(ACanvas, FooterCellContentBounds(ABounds), FooterCellTextAreaBounds(ABounds),
              ABkColor == clDefault ? DefaultFooterColor() : ABkColor,
              ATextColor == clDefault ? DefaultFooterTextColor() : ATextColor, AFont, AText, AAlignmentHorz,
              AAlignmentVert, AMultiLine, false, OnBackground);
}

TqcBorders TqcCustomLookAndFeelPainter::FooterBorders() const { return qcAllBorders; }

void TqcCustomLookAndFeelPainter::DrawFooterBorder(TqcCanvas&, const TRect&) const {}

void TqcCustomLookAndFeelPainter::DrawFooterCellBorder(TqcCanvas&, const TRect&) const {}

void TqcCustomLookAndFeelPainter::DrawFilterActivateButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                                           bool AChecked) const {
  DrawCheckButton(ACanvas, R, AState, AChecked);
}

void TqcCustomLookAndFeelPainter::DrawFilterCloseButton(TqcCanvas& ACanvas, const TRect& R,
                                                        TqcButtonState AState) const {
  if (R.IsEmpty()) return;
  DrawButton(ACanvas, R, String(), AState);
  // a cross of two diagonals, two pixels wide, in a square that leaves a margin
  TRect Inner = qcPaintersShared::Shrunk(R, ButtonBorderSize(AState));
  int Side = std::min(Inner.Width(), Inner.Height()) - 4;
  if (Side < 3) return;
  int X = Inner.Left + (Inner.Width() - Side - 1) / 2, Y = Inner.Top + (Inner.Height() - Side) / 2;
  if (AState == qcbsPressed) {
    X += ButtonTextShift();
    Y += ButtonTextShift();
  }
  TColor AColor = ButtonSymbolColor(AState);
  ACanvas.SetPenColor(AColor);
  auto Line = [&](int X1, int Y1, int X2, int Y2) {
    ACanvas.MoveTo(X1, Y1);
    ACanvas.LineTo(X2, Y2);
    ACanvas.SetPixel(X2, Y2, AColor);
  };
  for (int D = 0; D < 2; ++D) {
    Line(X + D, Y, X + D + Side - 1, Y + Side - 1);
    Line(X + Side - D, Y, X + 1 - D, Y + Side - 1);
  }
}

bool TqcCustomLookAndFeelPainter::IsTabItemDrawn(bool) const { return false; }

bool TqcCustomLookAndFeelPainter::IsTabRootDrawn(bool) const { return false; }

void TqcCustomLookAndFeelPainter::DrawIndicatorItem(TqcCanvas& ACanvas, const TRect& R, TqcIndicatorKind AKind,
                                                    TColor AColor, const TqcPainterBackgroundProc& OnBackground) const {
  DrawIndicatorItemEx(ACanvas, R, AKind, AColor, HeaderBorders(0), OnBackground);
}

void TqcCustomLookAndFeelPainter::DrawIndicatorItemEx(TqcCanvas& ACanvas, const TRect& R, TqcIndicatorKind AKind,
                                                      TColor AColor, TqcBorders ABorders,
                                                      const TqcPainterBackgroundProc& OnBackground) const {
  if (R.IsEmpty()) return;
  TRect Content = HeaderContentBounds(R, ABorders);
  DrawHeader(ACanvas, R, Content, 0, ABorders, qcbsNormal, taLeftJustify, vaTop, false, false, String(), nullptr,
             clDefault, AColor, OnBackground);
  qcPaintersShared::DrawIndicatorImage(ACanvas, Content, AKind);
}

void TqcCustomLookAndFeelPainter::DrawScrollBarPart(TqcCanvas&, bool, const TRect&, TqcScrollBarPart,
                                                    TqcButtonState) const {}

void TqcCustomLookAndFeelPainter::DrawFocusRect(TqcCanvas& ACanvas, const TRect& R, bool AHideFocusRect) const {
  if (!AHideFocusRect && !R.IsEmpty()) ACanvas.DrawFocusRect(R);
}
