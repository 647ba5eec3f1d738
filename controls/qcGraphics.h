// The drawing vocabulary of the control library: TqcCanvas, which every painter,
// control and editor draws through (framed and embossed drawing, aligned text
// with the library's own text flags, glyphs with a disabled look, bitmap tiles
// and clip regions over a wrapped canvas), TqcRegion, an owned region, the
// border, grid-line and region-operation vocabularies, and the two highlight
// colours of the ultra-flat look.
#pragma once

#include <memory>
#include <vector>

#include "platform/gui/Pictures.h"

// ---------------------------------------------------------------- vocabularies

enum TqcBorder : uint8_t { bLeft, bTop, bRight, bBottom };
using TqcBorders = uint8_t;  // bit per border
constexpr TqcBorders qcBorderBit(TqcBorder B) { return TqcBorders(1u << B); }
constexpr TqcBorders qcNoBorders = 0;
constexpr TqcBorders qcAllBorders = 0x0F;

enum TqcGridLines { glBoth, glNone, glVertical, glHorizontal };

// How a region is combined with another: set copies it, add unites, subtract
// takes it away, intersect keeps the common part.
enum TqcRegionOperation { roSet, roAdd, roSubtract, roIntersect };
// The system combine mode (RGN_COPY, RGN_OR, RGN_DIFF, RGN_AND) of an operation.
int qcRegionOperationToCombineMode(TqcRegionOperation AOperation);

// Text flags of TqcCanvas::DrawText and CalculateTextRect (combinable).
enum : int {
  qcAlignLeft = 1,
  qcAlignRight = 2,
  qcAlignHCenter = 4,
  qcAlignTop = 8,
  qcAlignBottom = 16,
  qcAlignVCenter = 32,
  qcSingleLine = 64,
  qcDontClip = 128,
  qcExpandTabs = 256,
  qcShowPrefix = 512,
  qcWordBreak = 1024,
  qcShowEndEllipsis = 2048,
  qcDontPrint = 4096,  // measure only
  qcShowPathEllipsis = 8192,
};
// The DrawText format of a set of text flags: DT_NOPREFIX unless the prefix
// is shown, DT_WORDBREAK with DT_EDITCONTROL for a word break.
UINT qcTextFlagsToDrawTextFlags(int AFlags);

// ---------------------------------------------------------------- region

// A region it owns (deleted on destruction).
class TqcRegion : public TObject {
public:
  // Takes the handle over (none: an empty region is made).
  explicit TqcRegion(HRGN AHandle);
  explicit TqcRegion(const TRect& R);
  TqcRegion();  // empty: the rectangle (0, 0, 0, 0)
  ~TqcRegion() override;
  TqcRegion(const TqcRegion&) = delete;
  TqcRegion& operator=(const TqcRegion&) = delete;
  String ClassName() const override { return "TqcRegion"; }

  static std::unique_ptr<TqcRegion> CreateFromRect(const TRect& R) { return std::make_unique<TqcRegion>(R); }
  static std::unique_ptr<TqcRegion> CreateEmpty() { return std::make_unique<TqcRegion>(); }

  HRGN Handle() const { return FHandle; }
  // The region's bounding box is empty.
  bool IsEmpty() const;
  // Set copies ARegion into this region; the other operations combine this
  // region with ARegion. The unique_ptr form destroys ARegion afterwards.
  void Combine(const TqcRegion& ARegion, TqcRegionOperation AOperation);
  void Combine(std::unique_ptr<TqcRegion> ARegion, TqcRegionOperation AOperation);
  void Offset(int DX, int DY);
  TRect BoundsRect() const;
  bool PtInRegion(const TPoint& P) const;
  bool RectInRegion(const TRect& R) const;
  bool IsEqual(const TqcRegion& ARegion) const;

private:
  HRGN FHandle;
};

// ---------------------------------------------------------------- canvas

// Operations over a wrapped canvas of the class library (not owned).
class TqcCanvas : public TObject {
public:
  explicit TqcCanvas(TCanvas* ACanvas);
  ~TqcCanvas() override;
  TqcCanvas(const TqcCanvas&) = delete;
  TqcCanvas& operator=(const TqcCanvas&) = delete;
  String ClassName() const override { return "TqcCanvas"; }

  TCanvas* Canvas() const { return FCanvas; }
  void SetCanvas(TCanvas* ACanvas) { FCanvas = ACanvas; }

  TBrush& GetBrush() const { return FCanvas->Brush(); }
  TFont& GetFont() const { return FCanvas->Font(); }
  TPen& GetPen() const { return FCanvas->Pen(); }
  // The device context with the canvas's font, pen and brush selected, ready
  // for the platform's drawing routines.
  HDC GetHandle() const;
  void SetFont(TFont* AFont);
  // Sets the brush colour only when it differs.
  void SetBrushColor(TColor AColor);
  void SetPenColor(TColor AColor);

  void SetPixel(int X, int Y, TColor AColor);
  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  void Polygon(const std::vector<TPoint>& APoints);
  void Polyline(const std::vector<TPoint>& APoints);
  void Draw(int X, int Y, TGraphic* AGraphic);
  void CopyRect(const TRect& ADest, TCanvas* ACanvas, const TRect& ASource);

  // Fills with the current brush.
  void FillRect(const TRect& R);
  // Fills with a colour (clDefault: the current brush colour; clNone: nothing).
  void FillRect(const TRect& R, TColor AColor);
  // Fills the region with the current brush.
  void FillRegion(const TqcRegion& ARegion);
  void FillRegion(const TqcRegion& ARegion, TColor AColor);
  void FillRectWithBitmap(const TRect& R, TBitmap* ABitmap);
  void InvertRect(const TRect& R);
  // The strips of the chosen sides, each ALineWidth wide, in the brush colour
  // (set first unless clDefault); left, right, top, bottom.
  void FrameRect(const TRect& R, TColor AColor = clDefault, int ALineWidth = 1, TqcBorders ABorders = qcAllBorders);
  // Left and top strips in ALeftTopColor, right and bottom in ARightBottomColor.
  void DrawComplexFrame(const TRect& R, TColor ALeftTopColor, TColor ARightBottomColor,
                        TqcBorders ABorders = qcAllBorders, int ABorderWidth = 1);
  // A one-pixel three-dimensional frame (outer or inner ring of a sunken or raised edge).
  void DrawEdge(const TRect& R, bool ASunken, bool AOuter, TqcBorders ABorders = qcAllBorders);
  void DrawFocusRect(const TRect& R);
  // The glyph without its transparent colour, over ABackgroundColor (clNone:
  // over what is there), or in the disabled look.
  void DrawGlyph(int X, int Y, TBitmap* AGlyph, bool AEnabled = true, TColor ABackgroundColor = clNone);

  // Text in a rectangle by the text flags; disabled text is embossed.
  void DrawText(const String& AText, const TRect& R, int AFlags, bool AEnabled = true);
  // The rectangle the text takes, placed in R as the flags align it.
  void CalculateTextRect(const String& AText, TRect& R, int AFlags);
  TSize TextExtent(const String& AText);
  int TextWidth(const String& AText);
  int TextHeight(const String& AText);
  // Assigns AFont and answers the height of "Qq".
  int FontHeight(TFont* AFont);

  // Clipping (logical coordinates; the region functions keep device ones).
  void ExcludeClipRect(const TRect& R);
  void IntersectClipRect(const TRect& R);
  // A new region holding the clip region; without one, a rectangle that
  // covers everything (0, 0, 0x6666666, 0x6666666).
  std::unique_ptr<TqcRegion> GetClipRegion();
  // Set selects ARegion; add, subtract and intersect combine the clip region
  // with ARegion shifted by minus the window origin. The unique_ptr form
  // destroys ARegion afterwards.
  void SetClipRegion(const TqcRegion& ARegion, TqcRegionOperation AOperation);
  void SetClipRegion(std::unique_ptr<TqcRegion> ARegion, TqcRegionOperation AOperation);
  // Keeps the clip region on a stack and gives it back.
  void SaveClipRegion();
  void RestoreClipRegion();
  bool RectVisible(const TRect& R);

  TPoint WindowOrg();
  void SetWindowOrg(const TPoint& P);

private:
  void DrawTextOnce(const String& AText, const TRect& R, int AFlags, bool AUseDrawText);
  TCanvas* FCanvas;
  std::vector<std::unique_ptr<TqcRegion>> FSavedClipRegions;
};

// A canvas on the screen's device context, taken when first needed and given
// back on destruction.
class TScreenCanvas : public TDesktopCanvas {
public:
  String ClassName() const override { return "TScreenCanvas"; }
};

// A TqcCanvas over a screen canvas of its own.
class TqcScreenCanvas : public TqcCanvas {
public:
  TqcScreenCanvas();
  ~TqcScreenCanvas() override;
  String ClassName() const override { return "TqcScreenCanvas"; }

private:
  std::unique_ptr<TScreenCanvas> FScreenCanvas;
};

// ---------------------------------------------------------------- ultra-flat colours

// Mixes of the button face, highlight and window colours; the highlight colour
// when the button face is pure black or white.
TColor qcGetPressedColor();
TColor qcGetHotTrackColor();
