// The banded view's painters: band headers, bands with their column
// headers, the banded header, footer and rows, and the fixed-band
// separators over the whole height of the bands.
#include "grid/qcGridBandedTablePainters.h"

#include "grid/qcGridBandedTableView.h"
#include "grid/qcGridBandedTableViewInfo.h"
#include "grid/qcGridRows.h"

namespace qcGridBandedTablePaintersDetail {

// A look-and-feel background that fills with a bitmap when one is set.
TqcPainterBackgroundProc BitmapBackground(TBitmap* ABitmap) {
  // An empty proc stands for "no bitmap", so the caller can hand over the result without a test.
  // The lambda keeps the bare pointer, not a copy: the bitmap has to outlive the proc.
  // TqcGridBandHeaderPainter::Paint makes the proc inside the DrawHeader call that uses it.
  if (!ABitmap || ABitmap->Empty()) return {};
  return [ABitmap](TqcCanvas& ACanvas, const TRect& R) {
    ACanvas.FillRectWithBitmap(R, ABitmap);
    return true;
  };
}

// Null when the cell does not belong to a grid view or its layout is not a banded one. The users
// here allow for that: qcGridDrawBandSeparators returns at once, and DrawItems paints its cells
// without a band clip.
TqcGridBandedTableViewInfo* LayoutOf(TqcCustomGridCellViewInfo* ACell) {
  auto* cell = dynamic_cast<TqcCustomGridViewCellViewInfo*>(ACell);
  return cell ? dynamic_cast<TqcGridBandedTableViewInfo*>(cell->GridViewInfo()) : nullptr;
}

}  // namespace qcGridBandedTablePaintersDetail

void qcGridDrawBandSeparators(TqcCanvas* ACanvas, TqcGridBandedTableViewInfo* ALayout, const TRect& AClip) {
  if (!ACanvas || !ALayout) return;
  TColor color = ALayout->FixedBandSeparatorColor();
  std::vector<TRect> strips = ALayout->SeparatorStrips();
  // Leaving before SaveClipRegion keeps the saves and restores paired.
  if (strips.empty()) return;
  ACanvas->SaveClipRegion();
  // a group row spans the bands: no separator crosses its text
  if (auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(ALayout->RecordsViewInfo()))
    for (int i = 0; i < rows->RowCount(); ++i)
      if (auto* row = dynamic_cast<TqcGridGroupRowViewInfo*>(rows->Rows(i)))
        if (row->Calculated) ACanvas->ExcludeClipRect(row->ContentBounds());
  // AClip limits the strips in height only; their left and right edges stay as the layout gave
  // them. A strip from 0 to 300 with a clip from 40 to 60 is filled from 40 to 60. A strip from 0
  // to 20 becomes 40 to 20, which is empty and skipped.
  for (TRect strip : strips) {
    if (!AClip.IsEmpty()) {
      strip.Top = std::max(strip.Top, AClip.Top);
      strip.Bottom = std::min(strip.Bottom, AClip.Bottom);
    }
    if (!strip.IsEmpty()) ACanvas->FillRect(strip, color);
  }
  ACanvas->RestoreClipRegion();
}

// ---------------------------------------------------------------- band headers

TqcButtonState TqcGridBandHeaderPainter::ButtonState() {
  auto* header = static_cast<TqcGridBandHeaderViewInfo*>(ViewInfo);
  TqcControl* control = header->GetControl();
  // The tests stand in order of priority. A canvas other than the control's own gets the plain
  // look whatever the pointer does. After that a disabled site outranks a held button, and a held
  // button outranks the cell state.
  if (!control || control->qcCanvas() != Canvas) return qcbsNormal;
  if (!qcGridSiteEnabled(header->GridViewInfo())) return qcbsDisabled;
  if (header->IsPressed()) return qcbsPressed;
  return qcGridCellButtonState(header->State());
}

bool TqcGridBandHeaderPainter::DoCustomDraw() {
  auto* header = static_cast<TqcGridBandHeaderViewInfo*>(ViewInfo);
  TqcGridBandedTableView* view = header->BandedView();
  return view && view->DoCustomDrawBandHeader(Canvas, header);
}

void TqcGridBandHeaderPainter::Paint() {
  // A handler that reports the header as done has replaced the whole drawing, background and text
  // included, so nothing is added to it.
  if (DoCustomDraw()) return;
  auto* header = static_cast<TqcGridBandHeaderViewInfo*>(ViewInfo);
  TqcLookAndFeelPainterClass painter = header->LookAndFeelPainter();
  TRect text = painter->HeaderContentBounds(header->Bounds, header->Borders);
  painter->DrawHeader(*Canvas, header->Bounds, text, 0, header->Borders, ButtonState(), header->AlignmentHorz,
                      header->AlignmentVert, header->MultiLine, header->EndEllipsis(), header->Text,
                      header->Params.Font, header->Params.TextColor, header->Params.Color,
                      qcGridBandedTablePaintersDetail::BitmapBackground(header->GetBackgroundBitmap()));
}

// ---------------------------------------------------------------- bands

void TqcGridBandPainter::DrawBackground() {
  auto* band = static_cast<TqcGridBandViewInfo*>(ViewInfo);
  TRect rows = band->RowsViewInfo()->Bounds;
  if (rows.IsEmpty()) return;
  // The base overload that takes a rectangle answers whether it painted something; only if not is
  // the band's colour filled in. The class name is needed: the DrawBackground() declared in this
  // class hides the overload.
  if (!TqcCustomGridCellPainter::DrawBackground(rows)) Canvas->FillRect(rows, band->Params.Color);
}

void TqcGridBandPainter::DrawHeader() {
  auto* band = static_cast<TqcGridBandViewInfo*>(ViewInfo);
  TqcGridBandHeaderViewInfo* header = band->HeaderViewInfo();
  if (!header->Calculated || header->Bounds.IsEmpty()) return;
  // The header painter reads font and colours from Params, so they are worked out right before the
  // painting.
  header->CalculateParams();
  header->Paint(Canvas);
}

void TqcGridBandPainter::DrawColumnHeaders() {
  auto* band = static_cast<TqcGridBandViewInfo*>(ViewInfo);
  TqcGridBandRowsViewInfo* rows = band->RowsViewInfo();
  for (int r = 0; r < rows->Count(); ++r)
    for (TqcGridBandedColumnHeaderViewInfo* item : rows->Items(r)->Items) {
      if (item->Bounds.IsEmpty()) continue;
      TqcGridColumnHeaderPainter painter(Canvas, item);
      painter.MainPaint();
    }
}

void TqcGridBandPainter::DrawSeparator() {
  auto* band = static_cast<TqcGridBandViewInfo*>(ViewInfo);
  TRect strip = band->SeparatorBounds();
  if (!strip.IsEmpty()) Canvas->FillRect(strip, band->BorderColor(bLeft));
}

void TqcGridBandPainter::Paint() {
  auto* band = static_cast<TqcGridBandViewInfo*>(ViewInfo);
  if (band->ClipBounds.IsEmpty()) return;
  // The band's parts are drawn back to front inside its clip: the rows' background, then the band
  // header and the column headers over it, the separator last. A band partly scrolled away keeps
  // its full bounds, and this clip cuts it to what may show.
  Canvas->SaveClipRegion();
  Canvas->IntersectClipRect(band->ClipBounds);
  DrawBackground();
  DrawHeader();
  DrawColumnHeaders();
  DrawSeparator();
  Canvas->RestoreClipRegion();
}

// ---------------------------------------------------------------- the header

void TqcGridBandedHeaderPainter::Paint() {
  auto* header = dynamic_cast<TqcGridBandedHeaderViewInfo*>(ViewInfo);
  if (!header) {
    TqcGridHeaderPainter::Paint();
    return;
  }
  Canvas->SaveClipRegion();
  Canvas->IntersectClipRect(ViewInfo->Bounds);
  TqcGridBandsViewInfo* bands = header->BandsViewInfo();
  // fixed bands first, each then kept out of what comes after it
  for (int i : bands->PaintOrder()) {
    TqcGridBandViewInfo* band = bands->Items(i);
    if (band->ClipBounds.IsEmpty()) continue;
    band->CalculateParams();
    band->Paint(Canvas);
    // Done after the band's Paint has put back its own clip, so the exclusion stays in force until
    // the closing RestoreClipRegion. An unfixed band scrolled under a fixed one therefore cannot
    // overwrite it, and the DrawBackground that follows reaches only what the bands left free.
    Canvas->ExcludeClipRect(band->ClipBounds);
  }
  // right of the bands: the header's own colour
  DrawBackground();
  Canvas->RestoreClipRegion();
}

// ---------------------------------------------------------------- footer and rows

void TqcGridBandedFooterPainter::Paint() {
  TqcGridFooterPainter::Paint();
  // The separators come after the cells so that no cell covers them, and they are held to the
  // height of this footer.
  qcGridDrawBandSeparators(Canvas, qcGridBandedTablePaintersDetail::LayoutOf(ViewInfo), ViewInfo->Bounds);
}

void TqcGridBandedFooterPainter::DrawItems() {
  TqcGridFooterViewInfo* footer = FooterViewInfo();
  TqcGridBandedTableViewInfo* layout = qcGridBandedTablePaintersDetail::LayoutOf(ViewInfo);
  TqcGridBandsViewInfo* bands = layout ? layout->BandsViewInfo() : nullptr;
  for (int i = 0; i < footer->Count(); ++i) {
    TqcGridColumnHeaderViewInfo* cell = footer->Items(i);
    if (!cell || cell->Bounds.IsEmpty()) continue;
    auto* column = dynamic_cast<TqcGridBandedColumn*>(cell->Column());
    TqcGridBandViewInfo* band = bands && column ? bands->ItemByBand(column->Position()->Band()) : nullptr;
    Canvas->SaveClipRegion();
    // The sides come from the band, top and bottom from the cell. A cell from 80 to 180 whose band
    // shows from 100 on is painted from 100 to 180. A column without a band, or a layout that is
    // not banded, leaves the cell unclipped. Saving and restoring around each cell keeps one
    // band's clip from reaching the next cell.
    if (band) Canvas->IntersectClipRect(TRect(band->ClipBounds.Left, cell->Bounds.Top, band->ClipBounds.Right, cell->Bounds.Bottom));
    TqcGridFooterCellPainter painter(Canvas, cell);
    painter.MainPaint();
    Canvas->RestoreClipRegion();
  }
}

void TqcGridBandedRowsPainter::DrawRowFooter(TqcGridFooterViewInfo* AFooter) {
  if (!AFooter) return;
  TqcGridBandedFooterPainter painter(Canvas, AFooter);
  painter.MainPaint();
}

void TqcGridBandedDataRowCellsAreaItemPainter::Paint() {
  auto* item = static_cast<TqcGridBandedDataRowCellsAreaItemViewInfo*>(ViewInfo);
  if (item->EmptyParts.empty()) return;
  item->CalculateParams();
  for (const TRect& part : item->EmptyParts)
    if (!DrawBackground(part)) Canvas->FillRect(part, item->Params.Color);
}

void TqcGridBandedRowsPainter::DrawFixedCells(TqcCustomGridRowViewInfo* ARow,
                                              TqcGridBandedDataRowCellsAreaViewInfo* AArea, std::vector<TRect>& AParts) {
  for (int b = 0; b < AArea->Count(); ++b) {
    TqcGridBandedDataRowCellsAreaItemViewInfo* part = AArea->Items(b);
    if (part->Band()->FixedKind() == fkNone || part->Bounds.IsEmpty()) continue;
    // The whole part is noted, not just its cells: Paint keeps it out of the later pass, where a
    // scrolled cell would otherwise show through its empty places. The loop below picks the row's
    // cells by band, so cells of other bands are passed over.
    AParts.push_back(part->Bounds);
    Canvas->SaveClipRegion();
    Canvas->IntersectClipRect(part->Bounds);
    for (int c = 0; c < ARow->CellCount(); ++c) {
      auto* cell = dynamic_cast<TqcGridTableDataCellViewInfo*>(ARow->Cells(c));
      auto* column = cell ? dynamic_cast<TqcGridBandedColumn*>(cell->Item()) : nullptr;
      if (column && column->Position()->Band() == part->Band()) cell->Paint(Canvas);
    }
    Canvas->RestoreClipRegion();
  }
}

void TqcGridBandedRowsPainter::Paint() {
  auto* rows = dynamic_cast<TqcGridBandedRowsViewInfo*>(ViewInfo);
  if (!rows) {
    TqcGridRowsPainter::Paint();
    return;
  }
  // Cells keep their whole bounds while their band scrolls: the fixed bands'
  // parts of the data rows are painted first, each clipped to itself, and
  // then kept out of the rest, so that a scrolled cell shows only between
  // the fixed bands. A data row's level indent is painted and kept out the
  // same way: a scrolled cell passes under it too.
  std::vector<TRect> fixedParts;
  for (int i = 0; i < rows->RowCount(); ++i)
    if (TqcCustomGridRowViewInfo* row = rows->Rows(i))
      if (TqcGridBandedDataRowCellsAreaViewInfo* area = rows->CalculateCellsArea(row)) {
        // The band parts' backgrounds go first, then the fixed cells on top. Rows for which
        // CalculateCellsArea answers null take no part in this pass and are left to the base
        // painter below.
        area->PaintItems(Canvas);
        DrawFixedCells(row, area, fixedParts);
        if (TRect indent = row->LevelIndentBounds(); !indent.IsEmpty()) {
          TqcCustomGridRowPainter painter(Canvas, row);
          painter.DrawLevelIndent();
          fixedParts.push_back(indent);
        }
      }
  Canvas->SaveClipRegion();
  for (const TRect& part : fixedParts) Canvas->ExcludeClipRect(part);
  TqcGridRowsPainter::Paint();
  Canvas->RestoreClipRegion();
  // Drawn once the clip is back, since the excluded fixed parts and indents would still be cut out
  // of the strips before that.
  qcGridDrawBandSeparators(Canvas, rows->BandedViewInfo(), rows->Bounds);
}

// ---------------------------------------------------------------- the view

TqcGridBandedTableViewInfo* TqcGridBandedTablePainter::BandedViewInfo() const {
  return dynamic_cast<TqcGridBandedTableViewInfo*>(ViewInfo());
}

void TqcGridBandedTablePainter::DrawPart(TqcCustomGridPartViewInfo* APart) {
  TqcGridBandedTableViewInfo* layout = BandedViewInfo();
  if (!layout || !APart || !APart->Visible() || APart->Bounds.IsEmpty()) {
    TqcGridTablePainter::DrawPart(APart);
    return;
  }
  if (APart == layout->HeaderViewInfo()) {
    TqcGridBandedHeaderPainter painter(Canvas(), APart);
    painter.MainPaint();
  } else if (APart == layout->FooterViewInfo()) {
    TqcGridBandedFooterPainter painter(Canvas(), APart);
    painter.MainPaint();
  } else {
    TqcGridTablePainter::DrawPart(APart);
    return;
  }
  // Reached only for the header and footer painted here; the other branches return after handing
  // the part to the base.
  ExcludeFromBackground(APart->Bounds);
}

void TqcGridBandedTablePainter::DrawSeparators() {
  TqcGridBandedTableViewInfo* layout = BandedViewInfo();
  if (!layout) return;
  // The empty rectangle means no limit in height. The strips are then reported as painted, so that
  // the view's background is not laid over them.
  qcGridDrawBandSeparators(Canvas(), layout, TRect());
  for (const TRect& strip : layout->SeparatorStrips()) ExcludeFromBackground(strip);
}

void TqcGridBandedTablePainter::PaintContent() {
  if (!BandedViewInfo()) {
    TqcGridTablePainter::PaintContent();
    return;
  }
  TqcGridTablePainter::PaintContent();
  // Last, over the finished parts, so the strips run unbroken from the header to the footer.
  DrawSeparators();
}
