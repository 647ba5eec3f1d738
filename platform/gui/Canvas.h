// The class library's graphics objects over device contexts: colours, fonts,
// pens, brushes and the canvas.
#pragma once

#include <functional>

#include "Graphics.h"
#include "platform/rtl/Persistent.h"

// ---------------------------------------------------------------- colours
// A colour is 0x00BBGGRR, or a system colour: 0x80000000 plus its index.
constexpr TColor clSystemColor = TColor(0x80000000u);
constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR, clBackground = clSystemColor | COLOR_BACKGROUND,
                 clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION,
                 clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION, clMenu = clSystemColor | COLOR_MENU,
                 clWindow = clSystemColor | COLOR_WINDOW, clWindowFrame = clSystemColor | COLOR_WINDOWFRAME,
                 clMenuText = clSystemColor | COLOR_MENUTEXT, clWindowText = clSystemColor | COLOR_WINDOWTEXT,
                 clCaptionText = clSystemColor | COLOR_CAPTIONTEXT,
                 clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER,
                 clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER,
                 clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE, clHighlight = clSystemColor | COLOR_HIGHLIGHT,
                 clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT, clBtnFace = clSystemColor | COLOR_BTNFACE,
                 clBtnShadow = clSystemColor | COLOR_BTNSHADOW, clGrayText = clSystemColor | COLOR_GRAYTEXT,
                 clBtnText = clSystemColor | COLOR_BTNTEXT,
                 clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT,
                 clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT, cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW,
                 cl3DLight = clSystemColor | COLOR_3DLIGHT, clInfoText = clSystemColor | COLOR_INFOTEXT,
                 clInfoBk = clSystemColor | COLOR_INFOBK, clHotLight = clSystemColor | COLOR_HOTLIGHT,
                 clGradientActiveCaption = clSystemColor | COLOR_GRADIENTACTIVECAPTION,
                 clGradientInactiveCaption = clSystemColor | COLOR_GRADIENTINACTIVECAPTION;
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clNone = 0x1FFFFFFF, clDefault = 0x20000000;
// The RGB value of a colour (system colours looked up).
COLORREF ColorToRGB(TColor c);

class TGraphic;
class TBitmap;

// ---------------------------------------------------------------- font, pen, brush
enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;
// The character set a font was asked for (the class library's numbers: 0 ANSI,
// 1 the default of the locale, 128 Shift-JIS, 134 GB2312, ...). Text is Unicode
// here, so it changes no glyph; callers read it to choose locale conventions.
using TFontCharset = uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0, DEFAULT_CHARSET = 1;

// Common to fonts, pens and brushes: an OnChange told after every change.
class TGraphicsObject : public TPersistent {
public:
  std::function<void(TObject*)> OnChange;

protected:
  void Changed();
};

class TFont : public TGraphicsObject {
public:
  TFont();
  ~TFont() override;
  String ClassName() const override { return "TFont"; }
  void Assign(const TPersistent* Source) override;
  const String& Name() const { return FName; }
  void SetName(const String& v);
  // Size in points; Height in pixels (negative: character height), 96 dots per inch.
  int Size() const;
  void SetSize(int points);
  int Height() const { return FHeight; }
  void SetHeight(int v);
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles v);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset v);
  HFONT Handle();  // made on demand, owned by the font
  int PixelsPerInch = 96;

private:
  void FreeHandle();
  String FName = "MS Sans Serif";
  int FHeight = -11;
  TColor FColor = clWindowText;
  TFontStyles FStyle = 0;
  TFontCharset FCharset = DEFAULT_CHARSET;
  HFONT FHandle = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode { pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
                pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor };

class TPen : public TGraphicsObject {
public:
  String ClassName() const override { return "TPen"; }
  void Assign(const TPersistent* Source) override;
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  int Width() const { return FWidth; }
  void SetWidth(int v);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle v);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode v);

private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TGraphicsObject {
public:
  String ClassName() const override { return "TBrush"; }
  void Assign(const TPersistent* Source) override;
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle v);
  // A pattern brush tiles this bitmap (not owned; none: the colour and style).
  TBitmap* Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* v);

private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  TBitmap* FBitmap = nullptr;
};

// ---------------------------------------------------------------- canvas
using TCopyMode = DWORD;
constexpr TCopyMode cmBlackness = BLACKNESS, cmDstInvert = DSTINVERT, cmMergeCopy = MERGECOPY,
                    cmMergePaint = MERGEPAINT, cmNotSrcCopy = NOTSRCCOPY, cmNotSrcErase = NOTSRCERASE,
                    cmPatCopy = PATCOPY, cmPatInvert = PATINVERT, cmSrcAnd = SRCAND, cmSrcCopy = SRCCOPY,
                    cmSrcErase = SRCERASE, cmSrcInvert = SRCINVERT, cmSrcPaint = SRCPAINT, cmWhiteness = WHITENESS;
enum TCanvasStates { csHandleValid = 1, csFontValid = 2, csPenValid = 4, csBrushValid = 8 };

// Drawing on a device context with the canvas's font, pen and brush. A canvas
// without a context asks CreateHandle for one (a control canvas gets the
// control's context, so it works outside painting too).
class TCanvas : public TPersistent {
public:
  TCanvas();
  ~TCanvas() override;
  String ClassName() const override { return "TCanvas"; }

  HDC Handle();
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return FHandle != nullptr; }
  TFont& Font() { return FFont; }
  TPen& Pen() { return FPen; }
  TBrush& Brush() { return FBrush; }

  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void Rectangle(int l, int t, int r, int b);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void Ellipse(int l, int t, int r, int b);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Polyline(const std::vector<TPoint>& pts);
  void Polygon(const std::vector<TPoint>& pts);
  void TextOut(int x, int y, const String& text);
  // Text clipped to r, its top-left at (x, y); the brush fills r unless clear.
  void TextRect(const TRect& r, int x, int y, const String& text);
  TSize TextExtent(const String& text);
  int TextWidth(const String& text) { return TextExtent(text).cx; }
  int TextHeight(const String& text) { return TextExtent(text).cy; }
  void DrawFocusRect(const TRect& r);
  void RoundRect(int l, int t, int r, int b, int w, int h);
  // Copies source of another canvas into dest (stretched) with CopyMode.
  void CopyRect(const TRect& dest, TCanvas& canvas, const TRect& source);
  // Copies source of a bitmap into dest with the pixels of color replaced by
  // the brush (left out when the brush is clear).
  void BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& source, TColor color);
  void Draw(int x, int y, TGraphic* graphic);
  void StretchDraw(const TRect& r, TGraphic* graphic);
  TCopyMode CopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode v) { FCopyMode = v; }
  TColor Pixel(int x, int y);
  void SetPixel(int x, int y, TColor c);
  TRect ClipRect();
  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint p) { MoveTo(p.X, p.Y); }
  void Lock() { ++FLockCount; }
  void Unlock() { --FLockCount; }
  std::function<void(TObject*)> OnChange, OnChanging;

protected:
  virtual void CreateHandle() {}
  virtual void FreeHandle() {}
  void RequiredState(int states);
  void DeselectHandles();
  HDC FHandle = nullptr;

private:
  TFont FFont;
  TPen FPen;
  TBrush FBrush;
  int FState = 0;
  int FLockCount = 0;
  TCopyMode FCopyMode = SRCCOPY;
  TPoint FPenPos;
  HPEN FPenHandle = nullptr;
  HBRUSH FBrushHandle = nullptr;
  void* FOldPen = nullptr;
  void* FOldBrush = nullptr;
  void* FOldFont = nullptr;
};

// A canvas on the screen, the context GetDC(0) gives (drawing over every
// window, in screen coordinates). The context is taken when first needed and
// given back by FreeHandle and on destruction; giving it back shows what was
// drawn, so the application does so whenever it goes idle.
class TDesktopCanvas : public TCanvas {
public:
  ~TDesktopCanvas() override;
  String ClassName() const override { return "TDesktopCanvas"; }
  void FreeHandle() override;

protected:
  void CreateHandle() override;
};
