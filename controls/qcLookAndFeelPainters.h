// Look-and-feel painters: everything a custom-drawn control, editor or grid
// draws of its chrome (borders, buttons, check and radio buttons, expand
// buttons, headers, footers, sorting marks, filter buttons, indicator images,
// scroll-bar parts) goes through one painter, chosen by the control's look and
// feel.
//
// A painter is a stateless object, one per class, reached through
// qcPainter<T>(); a painter "class" (TqcLookAndFeelPainterClass) is a pointer to
// that object, so callers keep and compare it like a class reference. Every
// operation is a const virtual member that takes the canvas first.
//
//   TqcCustomLookAndFeelPainter        the interface and the shared behaviour
//     TqcStandardLookAndFeelPainter    classic raised and sunken 3-D edges
//       TqcWinXPLookAndFeelPainter     the system's visual styles, falling back to
//                                      the standard drawing for each element whose
//                                      theme is not available
//     TqcFlatLookAndFeelPainter        one-pixel edges
//     TqcUltraFlatLookAndFeelPainter   plain frames, hot tracking
//
// Shared resources (the indicator images, the two scroll-bar track patterns, the
// radio-button images and a hidden window that drops colour-dependent images
// on a system colour change) are made on first use and freed by
// qcFinalizeLookAndFeelPainters; the next use makes them again.
#pragma once

#include <cstdint>
#include <functional>

#include "controls/qcClasses.h"
#include "controls/qcGraphics.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/UxTheme.h"

enum TqcButtonState { qcbsDefault, qcbsNormal, qcbsHot, qcbsPressed, qcbsDisabled };

enum TqcArrowDirection { adUp, adDown, adLeft, adRight };

// The neighbours of a header or tab cell: bit 0 left, bit 1 top.
enum TqcNeighbor { nLeft, nTop };
using TqcNeighbors = uint8_t;
constexpr TqcNeighbors qcNeighborLeft = 1, qcNeighborTop = 2;

// Indicator kind k (above ikNone) is image k - 1 of the indicator images.
enum TqcIndicatorKind { ikNone, ikArrow, ikEdit, ikInsert, ikMultiDot, ikMultiArrow };

// The hit areas of a scroll bar: none, first arrow (up or left), second arrow
// (down or right), thumb, page area before the thumb, page area after it.
enum TqcScrollBarPart { sbpNone, sbpLineUp, sbpLineDown, sbpThumbnail, sbpPageUp, sbpPageDown };

// What LookAndFeelStyle answers.
enum TqcLookAndFeelStyle { lfsFlat, lfsStandard, lfsUltraFlat, lfsNative };

// Draws an element's background instead of the painter's fill (a background
// bitmap, for one); answers whether it drew.
using TqcPainterBackgroundProc = std::function<bool(TqcCanvas& ACanvas, const TRect& R)>;

class TqcCustomLookAndFeelPainter;
using TqcLookAndFeelPainterClass = const TqcCustomLookAndFeelPainter*;

// The one painter object of class T.
template <class T>
const T* qcPainter() {
  static const T APainter;
  return &APainter;
}

class TqcCustomLookAndFeelPainter {
public:
  virtual ~TqcCustomLookAndFeelPainter() = default;
  TqcCustomLookAndFeelPainter(const TqcCustomLookAndFeelPainter&) = delete;
  TqcCustomLookAndFeelPainter& operator=(const TqcCustomLookAndFeelPainter&) = delete;
  virtual String ClassName() const { return "TqcCustomLookAndFeelPainter"; }

  virtual bool IsNative() const { return false; }
  // A small filled triangle pointing down, centred in R.
  void DrawDropDownMark(TqcCanvas& ACanvas, const TRect& R, TColor AColor) const;
  // Fills Bounds with AColor unless OnBackground draws it, then draws the text
  // transparently in TextAreaBounds.
  void DrawContent(TqcCanvas& ACanvas, const TRect& Bounds, const TRect& TextAreaBounds,
                           TColor AColor, TColor ATextColor, TFont* AFont, const String& AText,
                           TAlignment AAlignmentHorz, TqcAlignmentVert AAlignmentVert, bool AMultiLine,
                           bool AShowEndEllipsis, const TqcPainterBackgroundProc& OnBackground = {}) const;
  TRect FooterCellContentBounds(const TRect& R) const;
  TRect FooterCellTextAreaBounds(const TRect& R) const;
  virtual TqcLookAndFeelStyle LookAndFeelStyle() const { return lfsStandard; }

  // Default colours by role.
  TColor DefaultContentColor() const { return clWindow; }
  TColor DefaultContentTextColor() const { return clWindowText; }
  TColor DefaultGridLineColor() const { return clBtnShadow; }
  // Row and new-item-row separators.
  TColor DefaultSeparatorColor() const { return clBtnFace; }
  TColor DefaultHeaderColor() const { return clBtnFace; }
  TColor DefaultHeaderTextColor() const { return clBtnText; }
  TColor DefaultFooterColor() const { return clBtnFace; }
  TColor DefaultFooterTextColor() const { return clBtnText; }
  TColor DefaultGroupColor() const { return clBtnFace; }
  TColor DefaultGroupTextColor() const { return clBtnText; }
  TColor DefaultInactiveColor() const { return clBtnFace; }
  TColor DefaultInactiveTextColor() const { return clBtnText; }
  TColor DefaultTabColor() const { return clBtnFace; }
  TColor DefaultTabTextColor() const { return clBtnText; }
  TColor DefaultTabsBackgroundColor() const { return clBtnFace; }
  TColor DefaultGroupByBoxColor() const { return clBtnShadow; }
  TColor DefaultGroupByBoxTextColor() const { return clBtnFace; }
  TColor DefaultFilterBoxColor() const { return clBtnShadow; }
  TColor DefaultFilterBoxTextColor() const { return clBtnHighlight; }
  TColor DefaultPreviewTextColor() const { return clBlue; }
  TColor DefaultSelectionColor() const { return clHighlight; }
  TColor DefaultSelectionTextColor() const { return clHighlightText; }
  // The frame around a detail view.
  TColor DefaultFrameColor() const { return clBtnShadow; }

  // Arrows: a filled triangle sized to R (with ASquare, R is made square first).
  void DrawArrow(TqcCanvas& ACanvas, const TRect& R, TqcArrowDirection ADirection, TColor AColor,
                         bool ASquare = false) const;
  // A button face (a whole button with AButtonBox) and the arrow on it.
  virtual void DrawScrollBarArrow(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                  TqcArrowDirection ADirection, bool AButtonBox = true) const;
  virtual void DrawEmptyButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const;
  // The arrow of a button in its state: shifted when pressed, embossed when disabled.
  void DrawButtonArrow(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                               TqcArrowDirection ADirection) const;

  // Control borders.
  virtual int BorderSize() const { return 0; }
  virtual void DrawBorder(TqcCanvas& ACanvas, const TRect& R) const;

  // Buttons.
  virtual int ButtonBorderSize(TqcButtonState AState = qcbsNormal) const;
  virtual TColor ButtonColor(TqcButtonState AState) const;
  virtual TRect ButtonFocusRect(const TRect& R) const;
  virtual int ButtonTextOffset() const { return 0; }
  virtual int ButtonTextShift() const { return 0; }
  virtual TColor ButtonSymbolColor(TqcButtonState AState) const;
  virtual TqcButtonState ButtonSymbolState(TqcButtonState AState) const { return AState; }
  // clDefault colours mean the state's colours of this painter.
  virtual void DrawButton(TqcCanvas& ACanvas, const TRect& R, const String& ACaption, TqcButtonState AState,
                          bool ADrawBorder = true, TColor AColor = clDefault, TColor ATextColor = clDefault) const;
  virtual void DrawButtonInGroup(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState, int AButtonCount,
                                 int AButtonIndex, TColor ABackgroundColor) const;
  virtual void DrawButtonBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const = 0;
  virtual void DrawExpandButton(TqcCanvas& ACanvas, const TRect& R, bool AExpanded,
                                TColor AColor = clDefault) const = 0;
  virtual void DrawSmallExpandButton(TqcCanvas& ACanvas, const TRect& R, bool AExpanded, TColor AColor) const;
  virtual int ExpandButtonSize() const { return 0; }
  virtual bool IsButtonHotTrack() const { return false; }
  virtual int SmallExpandButtonSize() const { return 9; }

  // Check and radio buttons.
  virtual int CheckBorderSize() const { return 2; }
  TColor CheckButtonColor(TqcButtonState AState) const;
  virtual void DrawCheck(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState, bool AChecked,
                         TColor AColor) const;
  virtual void DrawCheckBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const = 0;
  void DrawCheckButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState, bool AChecked) const;
  // The radio glyph with its top-left at (X, Y); ABrushColor fills the pixels
  // around the round glyph unless it is clNone or clDefault.
  virtual void DrawRadioButton(TqcCanvas& ACanvas, int X, int Y, TqcButtonState AButtonState, bool AChecked,
                               bool AFocused, TColor ABrushColor) const;

  // Header cells: the border, then the background (BkColor, or what
  // OnBackground draws) and the text inside the borders; a pressed cell is then
  // shown by DrawHeaderPressed. clDefault colours are the header's defaults.
  virtual void DrawHeader(TqcCanvas& ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                          TqcNeighbors ANeighbors, TqcBorders ABorders, TqcButtonState AState,
                          TAlignment AAlignmentHorz, TqcAlignmentVert AAlignmentVert, bool AMultiLine,
                          bool AShowEndEllipsis, const String& AText, TFont* AFont, TColor ATextColor,
                          TColor ABkColor, const TqcPainterBackgroundProc& OnBackground = {}) const;
  void DrawHeaderEx(TqcCanvas& ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                            TqcNeighbors ANeighbors, TqcBorders ABorders, TqcButtonState AState,
                            TAlignment AAlignmentHorz, TqcAlignmentVert AAlignmentVert, bool AMultiLine,
                            bool AShowEndEllipsis, const String& AText, TFont* AFont, TColor ATextColor,
                            TColor ABkColor, const TqcPainterBackgroundProc& OnBackground = {}) const;
  virtual void DrawHeaderBorder(TqcCanvas& ACanvas, const TRect& R, TqcNeighbors ANeighbors,
                                TqcBorders ABorders) const = 0;
  virtual void DrawHeaderPressed(TqcCanvas& ACanvas, const TRect& R) const;
  virtual void DrawSortingMark(TqcCanvas& ACanvas, const TRect& R, bool AAscendingSorting) const = 0;
  virtual TqcBorders HeaderBorders(TqcNeighbors ANeighbors) const;
  virtual int HeaderBorderSize() const { return 0; }
  TRect HeaderContentBounds(const TRect& ABounds, TqcBorders ABorders) const;
  virtual bool HeaderDrawCellsFirst() const { return true; }
  int HeaderHeight(int AFontHeight) const;
  // The width a header cell needs for AText in AFont.
  int HeaderWidth(TqcCanvas& ACanvas, TqcBorders ABorders, const String& AText, TFont* AFont) const;
  virtual bool IsHeaderHotTrack() const { return false; }
  TSize SortingMarkAreaSize() const;
  virtual TSize SortingMarkSize() const { return TSize{0, 0}; }

  // Footers: a cell is its border, the background inside it and the text
  // inside FooterCellTextAreaBounds.
  virtual void DrawFooterCell(TqcCanvas& ACanvas, const TRect& ABounds, TAlignment AAlignmentHorz,
                              TqcAlignmentVert AAlignmentVert, bool AMultiLine, const String& AText, TFont* AFont,
                              TColor ATextColor, TColor ABkColor,
                              const TqcPainterBackgroundProc& OnBackground = {}) const;
  virtual TqcBorders FooterBorders() const;
  virtual int FooterBorderSize() const { return 0; }
  virtual int FooterCellBorderSize() const { return 0; }
  virtual int FooterSeparatorSize() const { return 0; }
  virtual bool FooterDrawCellsFirst() const { return true; }
  virtual void DrawFooterBorder(TqcCanvas& ACanvas, const TRect& R) const;
  virtual void DrawFooterCellBorder(TqcCanvas& ACanvas, const TRect& R) const;

  // Filter buttons.
  void DrawFilterActivateButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                        bool AChecked) const;
  virtual void DrawFilterCloseButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const;
  virtual void DrawFilterDropDownButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                        bool AIsFilterActive) const = 0;
  virtual TSize FilterActivateButtonSize() const { return TSize{13, 13}; }
  virtual TSize FilterCloseButtonSize() const { return TSize{16, 14}; }
  TSize FilterDropDownButtonSize() const { return TSize{15, 0}; }

  // Tabs (the drawing comes with the grid's level tabs).
  virtual bool IsTabItemDrawn(bool AVertical) const;
  virtual bool IsTabRootDrawn(bool AVertical) const;
  virtual int TabItemBorderSize() const { return 0; }

  // Indicator cells: a header cell without text and the kind's image centred.
  virtual void DrawIndicatorItem(TqcCanvas& ACanvas, const TRect& R, TqcIndicatorKind AKind, TColor AColor,
                                 const TqcPainterBackgroundProc& OnBackground = {}) const;
  void DrawIndicatorItemEx(TqcCanvas& ACanvas, const TRect& R, TqcIndicatorKind AKind, TColor AColor,
                                   TqcBorders ABorders, const TqcPainterBackgroundProc& OnBackground = {}) const;

  // Scroll bars (nothing in the base: each look draws its own).
  virtual void DrawScrollBarPart(TqcCanvas& ACanvas, bool AHorizontal, const TRect& R, TqcScrollBarPart APart,
                                 TqcButtonState AState) const;

  // The focus rectangle of a grid cell: the canvas's unless AHideFocusRect.
  void DrawFocusRect(TqcCanvas& ACanvas, const TRect& R, bool AHideFocusRect) const;

protected:
  TqcCustomLookAndFeelPainter() = default;
};

class TqcStandardLookAndFeelPainter : public TqcCustomLookAndFeelPainter {
public:
  String ClassName() const override { return "TqcStandardLookAndFeelPainter"; }
  TqcLookAndFeelStyle LookAndFeelStyle() const override { return lfsStandard; }
  int BorderSize() const override { return 2; }
  void DrawBorder(TqcCanvas& ACanvas, const TRect& R) const override;
  int ButtonBorderSize(TqcButtonState AState = qcbsNormal) const override;
  TRect ButtonFocusRect(const TRect& R) const override;
  int ButtonTextOffset() const override { return 1; }
  int ButtonTextShift() const override { return 1; }
  void DrawButtonBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const override;
  void DrawExpandButton(TqcCanvas& ACanvas, const TRect& R, bool AExpanded, TColor AColor = clDefault) const override;
  int ExpandButtonSize() const override { return 12; }
  void DrawCheckBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const override;
  void DrawHeaderBorder(TqcCanvas& ACanvas, const TRect& R, TqcNeighbors ANeighbors,
                        TqcBorders ABorders) const override;
  void DrawSortingMark(TqcCanvas& ACanvas, const TRect& R, bool AAscendingSorting) const override;
  int HeaderBorderSize() const override { return 1; }
  TSize SortingMarkSize() const override { return TSize{8, 7}; }
  int FooterBorderSize() const override { return 1; }
  int FooterCellBorderSize() const override { return 1; }
  int FooterSeparatorSize() const override { return 1; }
  void DrawFooterBorder(TqcCanvas& ACanvas, const TRect& R) const override;
  void DrawFooterCellBorder(TqcCanvas& ACanvas, const TRect& R) const override;
  void DrawFilterDropDownButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                bool AIsFilterActive) const override;
  int TabItemBorderSize() const override { return 1; }
  void DrawScrollBarPart(TqcCanvas& ACanvas, bool AHorizontal, const TRect& R, TqcScrollBarPart APart,
                         TqcButtonState AState) const override;

protected:
  friend const TqcStandardLookAndFeelPainter* qcPainter<TqcStandardLookAndFeelPainter>();
  TqcStandardLookAndFeelPainter() = default;
};

class TqcFlatLookAndFeelPainter : public TqcCustomLookAndFeelPainter {
public:
  String ClassName() const override { return "TqcFlatLookAndFeelPainter"; }
  TqcLookAndFeelStyle LookAndFeelStyle() const override { return lfsFlat; }
  int BorderSize() const override { return 1; }
  void DrawBorder(TqcCanvas& ACanvas, const TRect& R) const override;
  int ButtonBorderSize(TqcButtonState AState = qcbsNormal) const override;
  TRect ButtonFocusRect(const TRect& R) const override;
  int ButtonTextOffset() const override { return 1; }
  int ButtonTextShift() const override { return 1; }
  void DrawButtonBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const override;
  void DrawExpandButton(TqcCanvas& ACanvas, const TRect& R, bool AExpanded, TColor AColor = clDefault) const override;
  int ExpandButtonSize() const override { return 11; }
  void DrawCheckBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const override;
  void DrawHeaderBorder(TqcCanvas& ACanvas, const TRect& R, TqcNeighbors ANeighbors,
                        TqcBorders ABorders) const override;
  void DrawSortingMark(TqcCanvas& ACanvas, const TRect& R, bool AAscendingSorting) const override;
  int HeaderBorderSize() const override { return 1; }
  TSize SortingMarkSize() const override { return TSize{8, 7}; }
  int FooterBorderSize() const override { return 1; }
  int FooterCellBorderSize() const override { return 1; }
  int FooterSeparatorSize() const override { return 1; }
  void DrawFooterBorder(TqcCanvas& ACanvas, const TRect& R) const override;
  void DrawFooterCellBorder(TqcCanvas& ACanvas, const TRect& R) const override;
  void DrawFilterDropDownButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                bool AIsFilterActive) const override;
  int TabItemBorderSize() const override { return 1; }
  void DrawScrollBarPart(TqcCanvas& ACanvas, bool AHorizontal, const TRect& R, TqcScrollBarPart APart,
                         TqcButtonState AState) const override;

protected:
  friend const TqcFlatLookAndFeelPainter* qcPainter<TqcFlatLookAndFeelPainter>();
  TqcFlatLookAndFeelPainter() = default;
};

class TqcUltraFlatLookAndFeelPainter : public TqcCustomLookAndFeelPainter {
public:
  String ClassName() const override { return "TqcUltraFlatLookAndFeelPainter"; }
  TqcLookAndFeelStyle LookAndFeelStyle() const override { return lfsUltraFlat; }
  int BorderSize() const override { return 1; }
  void DrawBorder(TqcCanvas& ACanvas, const TRect& R) const override;
  int ButtonBorderSize(TqcButtonState AState = qcbsNormal) const override;
  TColor ButtonColor(TqcButtonState AState) const override;
  TRect ButtonFocusRect(const TRect& R) const override;
  int ButtonTextOffset() const override { return 2; }
  int ButtonTextShift() const override { return 0; }
  TColor ButtonSymbolColor(TqcButtonState AState) const override;
  TqcButtonState ButtonSymbolState(TqcButtonState) const override { return qcbsNormal; }
  void DrawButtonInGroup(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState, int AButtonCount,
                         int AButtonIndex, TColor ABackgroundColor) const override;
  void DrawButtonBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const override;
  void DrawExpandButton(TqcCanvas& ACanvas, const TRect& R, bool AExpanded, TColor AColor = clDefault) const override;
  int ExpandButtonSize() const override { return 11; }
  bool IsButtonHotTrack() const override { return true; }
  void DrawCheckBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const override;
  void DrawHeaderBorder(TqcCanvas& ACanvas, const TRect& R, TqcNeighbors ANeighbors,
                        TqcBorders ABorders) const override;
  void DrawSortingMark(TqcCanvas& ACanvas, const TRect& R, bool AAscendingSorting) const override;
  TqcBorders HeaderBorders(TqcNeighbors ANeighbors) const override;
  int HeaderBorderSize() const override { return 1; }
  TSize SortingMarkSize() const override { return TSize{7, 8}; }
  TqcBorders FooterBorders() const override;
  int FooterBorderSize() const override { return 1; }
  int FooterCellBorderSize() const override { return 1; }
  int FooterSeparatorSize() const override { return 2; }
  void DrawFooterBorder(TqcCanvas& ACanvas, const TRect& R) const override;
  void DrawFooterCellBorder(TqcCanvas& ACanvas, const TRect& R) const override;
  void DrawFilterDropDownButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                bool AIsFilterActive) const override;
  TSize FilterCloseButtonSize() const override { return TSize{16, 15}; }
  int TabItemBorderSize() const override { return 1; }
  void DrawScrollBarPart(TqcCanvas& ACanvas, bool AHorizontal, const TRect& R, TqcScrollBarPart APart,
                         TqcButtonState AState) const override;

protected:
  friend const TqcUltraFlatLookAndFeelPainter* qcPainter<TqcUltraFlatLookAndFeelPainter>();
  TqcUltraFlatLookAndFeelPainter() = default;
};

// Draws through the visual styles where the element's theme is available and
// as the standard painter does everywhere else, its measures included, so that
// switching styles off at run time gives exactly the standard look.
class TqcWinXPLookAndFeelPainter : public TqcStandardLookAndFeelPainter {
public:
  String ClassName() const override { return "TqcWinXPLookAndFeelPainter"; }
  bool IsNative() const override { return true; }
  TqcLookAndFeelStyle LookAndFeelStyle() const override { return lfsNative; }
  int BorderSize() const override;
  void DrawBorder(TqcCanvas& ACanvas, const TRect& R) const override;
  int ButtonBorderSize(TqcButtonState AState = qcbsNormal) const override;
  TColor ButtonColor(TqcButtonState AState) const override;
  TRect ButtonFocusRect(const TRect& R) const override;
  int ButtonTextOffset() const override;
  int ButtonTextShift() const override;
  TColor ButtonSymbolColor(TqcButtonState AState) const override;
  void DrawButton(TqcCanvas& ACanvas, const TRect& R, const String& ACaption, TqcButtonState AState,
                  bool ADrawBorder = true, TColor AColor = clDefault, TColor ATextColor = clDefault) const override;
  void DrawEmptyButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const override;
  void DrawScrollBarArrow(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState, TqcArrowDirection ADirection,
                          bool AButtonBox = true) const override;
  void DrawExpandButton(TqcCanvas& ACanvas, const TRect& R, bool AExpanded, TColor AColor = clDefault) const override;
  void DrawSmallExpandButton(TqcCanvas& ACanvas, const TRect& R, bool AExpanded, TColor AColor) const override;
  int ExpandButtonSize() const override;
  bool IsButtonHotTrack() const override;
  int SmallExpandButtonSize() const override;
  int CheckBorderSize() const override;
  void DrawCheck(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState, bool AChecked,
                 TColor AColor) const override;
  void DrawCheckBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const override;
  void DrawRadioButton(TqcCanvas& ACanvas, int X, int Y, TqcButtonState AButtonState, bool AChecked, bool AFocused,
                       TColor ABrushColor) const override;
  void DrawHeader(TqcCanvas& ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds, TqcNeighbors ANeighbors,
                  TqcBorders ABorders, TqcButtonState AState, TAlignment AAlignmentHorz,
                  TqcAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis, const String& AText,
                  TFont* AFont, TColor ATextColor, TColor ABkColor,
                  const TqcPainterBackgroundProc& OnBackground = {}) const override;
  void DrawHeaderPressed(TqcCanvas& ACanvas, const TRect& R) const override;
  void DrawSortingMark(TqcCanvas& ACanvas, const TRect& R, bool AAscendingSorting) const override;
  int HeaderBorderSize() const override;
  bool HeaderDrawCellsFirst() const override;
  bool IsHeaderHotTrack() const override;
  TSize SortingMarkSize() const override;
  void DrawFooterCell(TqcCanvas& ACanvas, const TRect& ABounds, TAlignment AAlignmentHorz,
                      TqcAlignmentVert AAlignmentVert, bool AMultiLine, const String& AText, TFont* AFont,
                      TColor ATextColor, TColor ABkColor,
                      const TqcPainterBackgroundProc& OnBackground = {}) const override;
  int FooterCellBorderSize() const override;
  bool FooterDrawCellsFirst() const override;
  void DrawFooterBorder(TqcCanvas& ACanvas, const TRect& R) const override;
  void DrawFilterCloseButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const override;
  void DrawFilterDropDownButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                bool AIsFilterActive) const override;
  TSize FilterActivateButtonSize() const override;
  TSize FilterCloseButtonSize() const override;
  bool IsTabItemDrawn(bool AVertical) const override;
  bool IsTabRootDrawn(bool AVertical) const override;
  void DrawIndicatorItem(TqcCanvas& ACanvas, const TRect& R, TqcIndicatorKind AKind, TColor AColor,
                         const TqcPainterBackgroundProc& OnBackground = {}) const override;
  void DrawScrollBarPart(TqcCanvas& ACanvas, bool AHorizontal, const TRect& R, TqcScrollBarPart APart,
                         TqcButtonState AState) const override;

  // Text through the theme's part and state: no prefix, edit-control breaking,
  // the alignments, one line or word break, an end ellipsis when asked, in AFont
  // and ATextColor (clDefault: the theme's text colour).
  virtual void DrawThemeTextEx(TqcCanvas& ACanvas, HTHEME ATheme, int APartId, int AStateId, const TRect& R,
                               const String& AText, TFont* AFont, TColor ATextColor, TAlignment AAlignmentHorz,
                               TqcAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis) const;

protected:
  friend const TqcWinXPLookAndFeelPainter* qcPainter<TqcWinXPLookAndFeelPainter>();
  TqcWinXPLookAndFeelPainter() = default;
};

// The theme's state number for a button state.
int qcButtonStateToThemeState(TqcButtonState AState);

// Rebuilds the scroll-bar track patterns in the current colours (a scroll bar
// calls it on a theme or system colour change).
void qcUpdateScrollBarBitmaps();
// Frees the shared resources; the next use makes them again. Never raises.
void qcFinalizeLookAndFeelPainters();
