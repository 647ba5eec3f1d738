// The painters of the banded table view. They draw what the banded layout
// computed, through the grid's look-and-feel painter:
//
// - TqcGridBandHeaderPainter: a band's caption as a header cell (the view's
//   custom drawing first, pressed while the controller holds the band);
// - TqcGridBandPainter: a band: its background, its header, its column
//   headers row by row, clipped to where the band may show;
// - TqcGridBandedHeaderPainter: the bands, left-fixed, right-fixed, then the
//   unfixed ones, and the header's background right of them;
// - TqcGridBandedDataRowCellsAreaItemPainter: a band's part of a data row;
// - TqcGridBandedFooterPainter, TqcGridBandedRowsPainter: the table's, with
//   the fixed-band separators drawn over them (the rows over their band parts);
// - TqcGridBandedTablePainter: the view: the table's parts through the
//   banded painters, and the separators from the header to the footer.
#pragma once

#include <vector>

#include "grid/qcGridTablePainters.h"

class TqcCustomGridRowViewInfo;
class TqcGridBandedDataRowCellsAreaViewInfo;
class TqcGridBandedTableViewInfo;

// Fills the separator strips of a banded layout (clipped to AClip when it is not empty).
void qcGridDrawBandSeparators(TqcCanvas* ACanvas, TqcGridBandedTableViewInfo* ALayout, const TRect& AClip);

class TqcGridBandHeaderPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcGridBandHeaderPainter"; }
  bool DoCustomDraw() override;
  void Paint() override;
  // Pressed while held, hot under the pointer, normal elsewhere and off the grid's canvas.
  TqcButtonState ButtonState();
};

class TqcGridBandPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcGridBandPainter"; }
  void Paint() override;
  void DrawBackground() override;
  virtual void DrawHeader();
  virtual void DrawColumnHeaders();
  virtual void DrawSeparator();
};

class TqcGridBandedHeaderPainter : public TqcGridHeaderPainter {
public:
  using TqcGridHeaderPainter::TqcGridHeaderPainter;
  String ClassName() const override { return "TqcGridBandedHeaderPainter"; }
  void Paint() override;
};

class TqcGridBandedFooterPainter : public TqcGridFooterPainter {
public:
  using TqcGridFooterPainter::TqcGridFooterPainter;
  String ClassName() const override { return "TqcGridBandedFooterPainter"; }
  void Paint() override;
  // Each cell clipped to where its band shows: a cell of a scrolled band
  // keeps its whole bounds and moves under a fixed band.
  void DrawItems() override;
};

// A band's part of a data row: its background where no cell covers it.
class TqcGridBandedDataRowCellsAreaItemPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcGridBandedDataRowCellsAreaItemPainter"; }
  void Paint() override;
};

// The rows: each data row's band parts and the cells of its fixed bands
// first, then the table's rows with the fixed parts kept out, then the
// fixed-band separators.
class TqcGridBandedRowsPainter : public TqcGridRowsPainter {
public:
  using TqcGridRowsPainter::TqcGridRowsPainter;
  String ClassName() const override { return "TqcGridBandedRowsPainter"; }
  void Paint() override;

protected:
  // The cells of ARow's fixed bands, each band's part clipped to itself; the
  // parts are added to AParts.
  virtual void DrawFixedCells(TqcCustomGridRowViewInfo* ARow, TqcGridBandedDataRowCellsAreaViewInfo* AArea,
                              std::vector<TRect>& AParts);
  // A group footer's cells, as the footer's: each where its band shows.
  void DrawRowFooter(TqcGridFooterViewInfo* AFooter) override;
};

class TqcGridBandedTablePainter : public TqcGridTablePainter {
public:
  using TqcGridTablePainter::TqcGridTablePainter;
  String ClassName() const override { return "TqcGridBandedTablePainter"; }
  TqcGridBandedTableViewInfo* BandedViewInfo() const;
  void DrawPart(TqcCustomGridPartViewInfo* APart) override;
  void PaintContent() override;
  // The separator strips from the header to the footer.
  virtual void DrawSeparators();
};
