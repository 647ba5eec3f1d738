// Push buttons painted in the control library's look and feel (or left to the
// system): per-state colours, a glyph of up to four images, and two drop-down
// kinds that open a popup menu under (or over) the button.
//
// Glyph images are shared: every button glyph puts its images into one
// process-wide cache of image lists, one list per image size, so a hundred
// buttons with the same 16 x 16 glyph hold one list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/qcControls.h"
#include "controls/qcLookAndFeelPainters.h"
#include "controls/qcLookAndFeels.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

class TqcCustomButton;

enum TqcButtonKind { qcbkStandard, qcbkDropDown, qcbkDropDownButton };
const TTypeInfo* TypeInfo_TqcButtonKind();

// A set of TqcButtonState: bit n for the state of value n.
using TqcButtonAssignedColors = uint8_t;
constexpr TqcButtonAssignedColors qcButtonStateBit(TqcButtonState AState) {
  return TqcButtonAssignedColors(1u << AState);
}

// Where the glyph stands beside the caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
const TTypeInfo* TypeInfo_TButtonLayout();

using TqcButtonGetDrawParamsEvent =
    std::function<void(TqcCustomButton* Sender, TqcButtonState AState, TColor& AColor, TFont* AFont)>;

// Posted by a drop-down button to itself: open the menu, and the menu has closed.
constexpr UINT QCM_BUTTONDROPDOWN = 32880;
constexpr UINT QCM_BUTTONCLOSEUP = 32881;
// Width of the arrow part of a qcbkDropDownButton, at its right edge.
constexpr int qcButtonArrowPartWidth = 15;

// ---------------------------------------------------------------- colours

class TqcButtonColors : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcButtonColors(TqcCustomButton* AOwner = nullptr);
  void Assign(const TPersistent* Source) override;

  TColor Color(TqcButtonState AState) const { return FColors[AState]; }
  // clNone and clDefault drop the state from AssignedColors and keep clDefault;
  // any other colour is kept and the state added. Redraws on a change.
  void SetColor(TqcButtonState AState, TColor AValue);
  TqcButtonAssignedColors AssignedColors() const { return FAssignedColors; }
  // Only while the owner is designed: states left out get clDefault, states
  // whose colour is clDefault drop out.
  void SetAssignedColors(TqcButtonAssignedColors AValue);
  bool IsStored() const { return FAssignedColors != 0; }

  TColor Default() const { return Color(qcbsDefault); }
  void SetDefault(TColor AValue) { SetColor(qcbsDefault, AValue); }
  TColor Normal() const { return Color(qcbsNormal); }
  void SetNormal(TColor AValue) { SetColor(qcbsNormal, AValue); }
  TColor Hot() const { return Color(qcbsHot); }
  void SetHot(TColor AValue) { SetColor(qcbsHot, AValue); }
  TColor Pressed() const { return Color(qcbsPressed); }
  void SetPressed(TColor AValue) { SetColor(qcbsPressed, AValue); }
  TColor Disabled() const { return Color(qcbsDisabled); }
  void SetDisabled(TColor AValue) { SetColor(qcbsDisabled, AValue); }

protected:
  TPersistent* GetOwner() const override;

private:
  void Changed();
  TqcCustomButton* FOwner;
  TqcButtonAssignedColors FAssignedColors = 0;
  TColor FColors[5] = {clDefault, clDefault, clDefault, clDefault, clDefault};
};

// ---------------------------------------------------------------- glyph cache

// An image list that hands out its lowest free index and remembers which are used.
class TqcGlyphList : public TImageList {
public:
  TqcGlyphList(int AWidth, int AHeight);
  String ClassName() const override { return "TqcGlyphList"; }
  // Puts the image at the lowest free index (the list grows by one image when
  // none is free) and answers that index.
  int AddGlyph(TBitmap* AImage, TBitmap* AMask);
  void FreeGlyph(int AIndex);
  int UsedCount() const { return FCount; }
  bool IsUsed(int AIndex) const { return AIndex >= 0 && AIndex < int(FUsed.size()) && FUsed[size_t(AIndex)]; }

private:
  std::vector<bool> FUsed;
  int FCount = 0;
};

class TqcGlyphCache : public TObject {
public:
  TqcGlyphCache() = default;
  String ClassName() const override { return "TqcGlyphCache"; }
  // The list for images of this size, made when none matches.
  TqcGlyphList* GetList(int AWidth, int AHeight);
  // Frees a glyph's image; a list left empty leaves the cache.
  void ReturnGlyph(TqcGlyphList* AList, int AIndex);
  int ListCount() const { return int(FLists.size()); }

private:
  std::vector<std::unique_ptr<TqcGlyphList>> FLists;
};

// The shared cache while any button glyph or list exists, else null.
TqcGlyphCache* qcButtonGlyphCache();

// ---------------------------------------------------------------- glyph

// The image a button state shows, in the order of the bitmap's slices.
enum TqcButtonGlyphImage { bgiUp, bgiDisabled, bgiDown, bgiExclusive };

class TqcButtonGlyph : public TObject {
public:
  TqcButtonGlyph();
  ~TqcButtonGlyph() override;
  TqcButtonGlyph(const TqcButtonGlyph&) = delete;
  TqcButtonGlyph& operator=(const TqcButtonGlyph&) = delete;
  String ClassName() const override { return "TqcButtonGlyph"; }

  TBitmap* Glyph() const { return FGlyph.get(); }
  // Copies the bitmap (none clears it), frees the images made so far and sets
  // NumGlyphs from the shape: width / height when the width is a whole
  // multiple of a non-zero height and that is 1 to 4, else 1. A bitmap without
  // width or height keeps NumGlyphs.
  void SetGlyph(TBitmap* AValue);
  bool HasGlyph() const { return FGlyph && FGlyph->Width() > 0 && FGlyph->Height() > 0; }
  int NumGlyphs() const { return FNumGlyphs; }
  // Clamped to 4; values below 1 are ignored.
  void SetNumGlyphs(int AValue);
  // The size of one slice; 0 x 0 without a glyph.
  TSize GlyphSize() const;
  // The image of a state: up for default, normal and hot; down when pressed
  // (up with fewer than 3 slices); disabled when disabled.
  static TqcButtonGlyphImage ImageOfState(TqcButtonState AState, int ANumGlyphs);
  // The index of the image in the cache's list, made on first use; -1 without
  // a glyph.
  int ImageIndex(TqcButtonGlyphImage AImage);
  TqcGlyphList* GlyphList() const { return FGlyphList; }
  // Draws the state's image with its top-left at (X, Y).
  void Draw(TCanvas& ACanvas, int X, int Y, TqcButtonState AState);
  TColor TransparentColor = clOlive;
  TNotifyEvent OnChange;

private:
  void FreeImages();
  void GlyphChanged(TObject* Sender);
  void MakeImage(TqcButtonGlyphImage AImage, TBitmap& AResult, TBitmap& AMask);
  std::unique_ptr<TBitmap> FGlyph;
  TqcGlyphList* FGlyphList = nullptr;
  int FIndexes[4] = {-1, -1, -1, -1};
  int FNumGlyphs = 1;
};

// ---------------------------------------------------------------- layout

// Where glyph and caption go in a client rectangle: glyph size G and caption
// size T (0 for none), Margin and Spacing (-1: computed), as the button lays
// them out. Right to left swaps glyph left and right.
struct TqcButtonLayoutResult {
  TPoint GlyphPos;
  TRect TextBounds;
};
TqcButtonLayoutResult qcCalcButtonLayout(const TRect& AClient, TSize AGlyphSize, TSize ATextSize,
                                         TButtonLayout ALayout, int AMargin, int ASpacing,
                                         bool ARightToLeft = false);

// ---------------------------------------------------------------- button

class TqcCustomButton : public TCustomButton, public IqcMouseTrackingCaller {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomButton(TComponent* AOwner);
  ~TqcCustomButton() override;
  String ClassName() const override { return ClassInfo()->ClassName; }

  TqcButtonColors* Colors() const { return FColors.get(); }
  void SetColors(TqcButtonColors* AValue) { FColors->Assign(AValue); }
  TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* AValue);
  TBitmap* Glyph() const { return FGlyph->Glyph(); }
  void SetGlyph(TBitmap* AValue);
  TqcButtonGlyph* ButtonGlyph() const { return FGlyph.get(); }
  int NumGlyphs() const { return FGlyph->NumGlyphs(); }
  void SetNumGlyphs(int AValue) { FGlyph->SetNumGlyphs(AValue); }
  TqcButtonKind Kind() const { return FKind; }
  void SetKind(TqcButtonKind AValue);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout AValue);
  TqcLookAndFeel* LookAndFeel() const { return FLookAndFeel.get(); }
  void SetLookAndFeel(TqcLookAndFeel* AValue) { FLookAndFeel->Assign(AValue); }
  int Margin() const { return FMargin; }
  void SetMargin(int AValue);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int AValue);
  bool UseSystemPaint() const { return FUseSystemPaint; }
  void SetUseSystemPaint(bool AValue);
  TqcButtonGetDrawParamsEvent OnGetDrawParams;

  // ---- virtual operations
  virtual TqcLookAndFeelPainterClass GetPainterClass() const;
  // Painted by the system: a standard kind without glyph, with UseSystemPaint,
  // when the native look applies or the look-and-feel kind is standard.
  virtual bool IsSystemPaint() const;

  // The state the button is drawn in now.
  TqcButtonState GetButtonState() const;
  bool IsHot() const { return FIsHot; }
  bool IsMenuOpen() const { return FMenuOpen; }
  // The arrow part of a qcbkDropDownButton (empty for other kinds).
  TRect GetArrowPartRect() const;
  // Opens the drop-down menu now (the posted message calls this).
  void DropDown();
  // The screen point where the menu's top-left corner goes for a menu of that
  // height: below the button, above it when the menu would pass the bottom of
  // the screen, never left of 0.
  TPoint GetMenuPosition(int AMenuHeight) const;
  void Click() override;

  // IqcMouseTrackingCaller
  void MouseTrackingLeave() override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& M) override;
  void WMLButtonDown(TWMMouse& M) override;
  void CMMouseEnter(TMessage& M) override;
  void CMMouseLeave(TMessage& M) override;
  void CMEnabledChanged(TMessage& M) override;
  void CMFontChanged(TMessage& M) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Draws the whole button on a context (CN_DRAWITEM calls it).
  virtual void DrawButton(HDC ADC, const TRect& R, bool APressed);

private:
  friend class TqcButtonColors;
  void UpdateButtonStyle();
  void SetHot(bool AValue);
  void GlyphChanged(TObject* Sender);
  void LookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues);
  void DrawFace(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState, TColor AColor);
  void DrawContent(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState);
  bool IsArrowPoint(int X, int Y) const;

  std::unique_ptr<TqcButtonColors> FColors;
  std::unique_ptr<TqcButtonGlyph> FGlyph;
  std::unique_ptr<TqcLookAndFeel> FLookAndFeel;
  TPopupMenu* FDropDownMenu = nullptr;
  TqcButtonKind FKind = qcbkStandard;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
  bool FUseSystemPaint = true;
  bool FIsHot = false;
  bool FMenuOpen = false;
  bool FArrowClick = false;  // the press being clicked began on the arrow part
};

class TqcButton : public TqcCustomButton {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomButton::TqcCustomButton;
  String ClassName() const override { return ClassInfo()->ClassName; }
};
