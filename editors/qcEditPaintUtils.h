// Plain drawing and measuring routines of the editors: arrows, polylines,
// centring, edit buttons in each button style, the editor frame and the text
// editors' text area, check boxes, images, the spin buttons with their
// hot-flat and ultra-flat frames, popup frames, and the window regions that
// give a standalone editor and an editor's popup their shadow.
//
// The routines keep no state (the check glyph size aside, measured once) and
// own no canvas; a routine that changes the canvas's clipping restores it.
// They read small paint-info records: the editors' view infos fill them (or
// derive from them) when they compute their geometry.
//
// Every size is clamped at 0: an arrow, a dot or a glyph that does not fit its
// rectangle draws nothing.
#pragma once

#include <vector>

#include "controls/qcContainer.h"
#include "controls/qcEditTextUtils.h"
#include "controls/qcGraphics.h"
#include "controls/qcLookAndFeelPainters.h"
#include "controls/qcLookAndFeels.h"
#include "controls/qcThemeManager.h"
#include "editors/qcEditViewInfo.h"
#include "platform/gui/ImgList.h"

enum TqcSpinEditButtonsPosition : uint8_t { sbpHorzLeftRight, sbpHorzRight, sbpVert };

// What the routines read of an editor: its spin buttons, their position, the
// arrow size and the separating line.
class TqcEditPaintInfo {
public:
  virtual ~TqcEditPaintInfo() = default;
  TColor BackgroundColor = clWindow;
  TRect Bounds;
  TRect InnerRect;          // inside the editor's border; its left edge is the inner left edge
  TRect BorderExtentRect;   // Bounds less the border extent
  TqcBorders Edges = qcAllBorders;
  TqcEditBorderStyle BorderStyle = ebs3D;  // the effective one
  bool Transparent = false;
  bool Shadow = false;
  bool NativeStyle = false;  // drawn with visual styles
  std::vector<TqcEditButtonPaintInfo> Buttons;
  // spin editors: 0 decrease, 1 increase, 2 large decrease, 3 large increase
  TqcSpinEditButtonsPosition Position = sbpVert;
  TSize ArrowSize{0, 0};  // as GetArrowSize gives it; its smaller side is the arrow's rows
  TPoint SeparatorFrom, SeparatorTo;  // both ends drawn
};

// What UpdatePopupWindowRegion reads of a popup's view info.
class TqcPopupPaintInfo {
public:
  virtual ~TqcPopupPaintInfo() = default;
  bool NativeStyle = false;
  bool Shadow = false;
  int GripCorner = 3;  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
};

// What the text routines read of a text editor's view info beside its editor
// fields: the text view info derives from it and TqcCustomEditViewInfo.
class TqcTextEditPaintInfo {
public:
  virtual ~TqcTextEditPaintInfo() = default;
  // The text painting (DrawEditText); a descendant that shows something else
  // in the text area (a caption, an image) paints it here.
  virtual void DrawText(TqcCanvas& Canvas) const;

  String Text;
  TFont* Font = nullptr;  // the style's font (not owned); none draws no text
  TColor TextColor = clWindowText;
  TRect TextRect;
  int DrawTextFlags = qctoSingleLine | qctoEndEllipsis;  // qcto flags
  // A range of the text shown selected (lookup completion).
  bool HasSelection = false;
  int SelStart = 0, SelLength = 0;
  TColor SelTextColor = clHighlightText, SelBackgroundColor = clHighlight;
  // Drawn in a selected cell: highlight background, highlight text.
  bool IsSelected = false;
  int EditingStyle = 0;        // 3: no editing, no frame around the text
  bool MultiLineText = false;  // the text may wrap (CalculateTextEditDrawFlags)
  // The editor's answers: its inner edit window shows the text itself, and it
  // wants no focus rectangle.
  bool InnerEditShowsText = false;
  bool HideFocusRect = false;
  // Themed standalone editors leave the text area out of the theme's edit
  // background: the client rectangle (editing styles 2 and 3) or the bounds
  // inset by 3, instead of the theme's content rectangle.
  bool UseAlternativeThemedInnerRect = false;
};

// ---------------------------------------------------------------- choices and sizes

bool AreVisualStylesMustBeUsed(bool NativeStyle, TqcThemedObjectType ThemedObject);
TqcLookAndFeelPainterClass GetPainterClass(bool NativeStyle, TqcLookAndFeelKind Kind);
// The edit-text part's visual-styles state: disabled 4, read-only 6, focused 5, hot 2, else 1.
int GetEditThemeState(bool Enabled, bool ReadOnly, bool Focused, bool Hot);
// The check glyph of the system's check-box bitmap (a quarter of its width,
// a third of its height), measured once.
TSize qcGetEditCheckSize();
// The arrow that fits a rectangle of Size: S = (min - 1) div 2, made odd; an
// up or down arrow S wide and S div 2 + 1 high, left and right swapped.
TSize GetArrowSize(TSize Size, TqcArrowDirection Direction);
// Top-left of a rectangle of Size centred in Outer (halves toward zero); with
// Shift the odd remainder moves it right or down.
TPoint CenterRect(const TRect& Outer, TSize Size, bool Shift = false);
// The ellipsis dot: 2 pixels, 1 when the content is under 10 pixels wide.
int GetEditButtonDotSize(int ContentWidth);

// ---------------------------------------------------------------- drawing

// Count triangle arrows of Size rows, side by side (left, right) or stacked
// (up, down), centred in R, one pixel right and down with Offset.
void DrawArrow(TqcCanvas& Canvas, const TRect& R, TqcArrowDirection Direction, int Size, bool Offset, int Count,
               TColor Colour);
// Thick: filled one-pixel rectangles through the points, the last included;
// else a one-pixel pen line.
void DrawPolyline(TqcCanvas& Canvas, const std::vector<TPoint>& Points, bool Thick, TColor Colour);

// The button colour: clBtnFace, or the editor's background for a transparent
// button that is not disabled.
TColor GetEditButtonColor(const TqcEditButtonPaintInfo& Button);
// The style a button is drawn in: a pressed or hot simple button without a
// themed part draws flat.
TqcEditButtonStyle GetEditButtonDrawStyle(const TqcEditButtonPaintInfo& Button);
// The fill and content colours of a button drawn in Style.
void GetEditButtonColors(const TqcEditButtonPaintInfo& Button, TqcEditButtonStyle Style, TColor& FillColour,
                         TColor& ContentColour);
// A button with a themed state: its themed part over Bounds; Content becomes
// the theme's content rectangle. False when it is not drawn themed.
bool DrawThemedEditButton(TqcCanvas& Canvas, const TqcEditButtonPaintInfo& Button, TRect& Content);
// Draws one button: themed, or its frame by style, then its content.
void DrawEditButton(TqcCanvas& Canvas, const TqcEditButtonPaintInfo& Button);
// The frame of a style over R; R becomes the content rectangle.
void DrawEditButtonFrame(TqcCanvas& Canvas, const TqcEditButtonPaintInfo& Button, TqcEditButtonStyle Style,
                         TRect& R);
// The arrow, ellipsis or glyph in R over AColor (engraved when disabled).
void DrawEditButtonContent(TqcCanvas& Canvas, const TqcEditButtonPaintInfo& Button, const TRect& R, TColor AColor,
                           TColor AContentColor);

// ---------------------------------------------------------------- editors and text editors

// The border extent (left, top, right, bottom as a rectangle): in place the
// one the view data holds; standalone 2 on every side with TransparentBorder,
// HotTrack or visual styles, else the border width, plus 3 at the right and
// bottom for a shadow drawn without visual styles.
TRect GetEditBorderExtent(const TqcCustomEditViewData& ViewData);
// Horizontal offset 3; vertical 4 standalone, 2 in place (3 with visual styles).
TSize GetTextEditContentOffsets(const TqcCustomEditViewData& ViewData);
// The margins (left, top, right, bottom) between a text editor's content
// rectangle and its text; right-aligned text keeps one more pixel at the right.
TRect GetTextEditMargins(bool IsInplace, TAlignment Alignment, bool IsMemo = false);
// A standalone editor with Shadow whose edits are not drawn with visual styles.
bool HasEditShadow(const TqcCustomEditViewData& ViewData);
// Where the pointer counts as over the editor: Bounds less the border extent
// (in place or without a themed edit state), then, without one, widened by
// the border width at each edge present.
TRect GetEditHotRect(const TqcCustomEditViewInfo& ViewInfo, const TRect& Bounds);
// The same from its parts, for a view data that has not filled its view info yet.
TRect GetEditHotRect(const TRect& Bounds, const TRect& BorderExtent, bool IsInplace, bool Themed, int BorderWidth,
                     TqcBorders Edges);
// The size of a display text in the style's font: one line high, as wide as
// the text; wrapped into rows when SizeProperties gives a positive MaxWidth
// (at most MaxLineCount rows when that is positive). Editing styles 2 and 3
// add a pixel of height unless drawn standalone with visual styles; the
// content offsets are added when asked. Never negative.
TSize CalculateEditTextSize(TqcCanvas& Canvas, const TqcCustomEditViewData& ViewData, const String& Text,
                            int EditingStyle, const TqcEditSizeProperties& SizeProperties, bool AddContentOffsets);
// The draw flags of a text view that may wrap: DefaultFlags, and with
// MultiLineText and more than one row word-wrapped full rows, top-aligned
// when the rows are taller than the text rectangle. Sets the canvas's font.
void CalculateTextEditDrawFlags(TqcCanvas& Canvas, const TqcCustomEditViewData& ViewData,
                                const TqcCustomEditViewInfo& ViewInfo, TqcTextEditPaintInfo& TextInfo, int DefaultFlags);

// The editor painting: background and border (unless DrawBackground is off),
// with visual styles the themed edit part leaving out ThemedInnerRect, then
// each visible button over the editor's colour, clipped to the editor.
void DrawEdit(TqcCanvas& Canvas, TqcCustomEditViewInfo& ViewInfo, bool DrawBackground,
              const TRect* ThemedInnerRect = nullptr);
// Button Index of the view info: themed, or through the view info's
// button-border operation in the style it is drawn in.
void DrawEditButton(TqcCanvas& Canvas, TqcCustomEditViewInfo& ViewInfo, int Index);
// The text in its rectangle, font and flags; highlight text when selected.
void DrawEditText(TqcCanvas& Canvas, const TqcTextEditPaintInfo& TextInfo);
// A text editor: the editor painting, the frame around the text area, the
// selected fill, the text (unless the inner edit shows it) and the focus
// rectangle of a focused standalone editor.
void DrawTextEdit(TqcCanvas& Canvas, TqcCustomEditViewInfo& ViewInfo, const TqcTextEditPaintInfo& TextInfo);

// ---------------------------------------------------------------- check boxes

enum TqcCheckBoxState { cbsUnchecked, cbsChecked, cbsGrayed };
enum TqcCheckBoxNullValueShowingStyle { nssUnchecked, nssInactive, nssGrayedChecked };
// The box's button state.
enum TqcCheckBoxButtonState { cbbsNormal, cbbsHot, cbbsPressed, cbbsDisabled };


// What the check-box routines read of one box.
struct TqcCheckPaintInfo {
  TRect Bounds;
  TqcCheckBoxState State = cbsUnchecked;
  TqcCheckBoxButtonState ButtonState = cbbsNormal;
  TqcEditBorderStyle BorderStyle = ebs3D;  // the check border style
  TColor BorderColor = clBtnShadow;
  TColor BackgroundColor = clWindow;
  TqcCheckBoxNullValueShowingStyle NullStyle = nssGrayedChecked;
  int ThemedState = 0;            // the themed check-box part's state; 0 without visual styles
  TBitmap* Glyph = nullptr;       // custom images side by side (not owned)
  int GlyphCount = 0;
};

// The themed check-box state: 1-4 unchecked, 5-8 checked, 9-12 mixed (normal,
// hot, pressed, disabled); the grayed state by NullStyle.
int GetCheckBoxThemedState(TqcCheckBoxState AState, TqcCheckBoxButtonState AButtonState,
                           TqcCheckBoxNullValueShowingStyle ANullStyle);
// The custom image of a state: 0 unchecked, 1 checked, 2 grayed, 3 more while
// pressed; an index past GlyphCount drops the pressed images, and one still
// past it wraps around GlyphCount. -1 without images.
int GetCheckBoxGlyphIndex(TqcCheckBoxState AState, bool APressed, int AGlyphCount);
// Ring width of a check border style: none 0, single 1, thick 2, flat 2, 3D 2, ultra-flat 1.
int GetCheckBorderWidth(TqcEditBorderStyle AStyle);
// The box: themed, or the custom image, or the frame by border style and the mark.
void DrawEditCheck(TqcCanvas& ACanvas, const TqcCheckPaintInfo& ABox);

// ---------------------------------------------------------------- images

// Image Index of ImageList at P, enabled or disabled, over BackgroundColor:
// drawn into Buffer (or a temporary bitmap of the image size) filled with that
// colour, then copied. An index outside the list draws nothing.
void qcEditDrawImage(TqcCanvas& Canvas, TCustomImageList* ImageList, int Index, TPoint P, TColor BackgroundColor,
                     bool Enabled, TBitmap* Buffer = nullptr);
void qcEditFillRect(HDC DC, const TRect& R, HBRUSH Brush);
// The bitmap exists and is not empty.
bool IsGlyphAssigned(const TBitmap* Bitmap);

// ---------------------------------------------------------------- spin buttons

// The content of spin button Index: filled with FillColour, then one or (the
// large buttons) two arrows of the editor's arrow size.
void DrawSpinButtonContent(TqcCanvas& Canvas, const TqcEditPaintInfo& ViewInfo, int Index, TColor FillColour,
                           TColor ArrowColour, const TRect& R);
void DrawSpinEditSeparator(TqcCanvas& Canvas, const TqcEditPaintInfo& ViewInfo);
void DrawSpinButtonBorder(TqcCanvas& Canvas, const TqcEditPaintInfo& ViewInfo, int Index, TqcEditButtonStyle Style,
                          TRect R);
int GetSpinHotFlatFrameKind(const TqcEditPaintInfo& ViewInfo, int Index);
int GetSpinUltraFlatFrameKind(const TqcEditPaintInfo& ViewInfo, int Index);
void DrawSpinHotFlatButton(TqcCanvas& Canvas, const TqcEditPaintInfo& ViewInfo, int Index);
void DrawSpinUltraFlatButton(TqcCanvas& Canvas, const TqcEditPaintInfo& ViewInfo, int Index);
// The hot-flat frame of Kind in clBtnShadow; R becomes the content rectangle.
void DrawSpinHotFlatButtonFrame(TqcCanvas& Canvas, int Kind, TRect& R);
// The ultra-flat frame; R shrinks by 1 pixel on every side.
void DrawSpinUltraFlatButtonFrame(TqcCanvas& Canvas, int Kind, TRect& R, TColor FillColour,
                                  const TqcEditButtonPaintInfo& Button, const TRect& InnerRect, bool Transparent);

// ---------------------------------------------------------------- popup window frame

// The frame by popup border style: default 0, single 1, 3D 4, flat 2 (1 with
// native style).
int GetPopupBorderWidth(TqcEditPopupBorderStyle Style, bool NativeStyle);
// The inner edge a client edge adds: single and 3D 2, flat 1, default 0; 2
// with native style.
int GetPopupClientEdgeWidth(TqcEditPopupBorderStyle Style, bool NativeStyle);
// Draws the frame and, with ClientEdge, the inner edge from R inward; R becomes
// the rectangle inside them.
void DrawPopupBorder(TqcCanvas& Canvas, TRect& R, TqcEditPopupBorderStyle Style, bool ClientEdge, bool NativeStyle);

// ---------------------------------------------------------------- window regions

// A standalone editor's region: the rectangle inside the border extent,
// widened by the border width at the edges present, with its shadow; none
// with visual styles.
void UpdateEditWindowRegion(const TqcEditPaintInfo& ViewInfo, TWinControl* Window);
// The region of a popup: its rectangle less the 3-pixel shadow bands, joined
// with the same rectangle moved 3 pixels; a popup that opened above its
// owner leaves the owner's span out of its bottom shadow band. None with
// native style.
void UpdatePopupWindowRegion(TqcPopupWindow* PopupWindow, const TqcPopupPaintInfo& ViewInfo);
