// Multi-line text output for the editors' painting: a text is broken into rows
// (at line breaks, at word boundaries or between characters), the rows are
// placed by horizontal and vertical alignment, justified, the last visible row
// cut with an end ellipsis, clipped, drawn with tabs expanded and a selected
// character range highlighted; or the rectangle the text needs is measured.
//
// Texts are UTF-8. Lengths, offsets and selections count code points (a byte
// that is not valid UTF-8 counts as one character and is drawn as U+FFFD); a
// row's Text points at its first byte and a character is never split. Widths
// are the sums of the characters' advances, tracked as a row grows, so a long
// line costs linear time.
#pragma once

#include <vector>

#include "platform/gui/Canvas.h"

class TqcCanvas;

// Format flags (a 32-bit set).
enum : int {
  qctoHorzAlignMask = 0x7,  // 0 left, 1 centre, 2 right, 3 and 4 justified
  qctoLeft = 0x0,
  qctoCenterHorz = 0x1,
  qctoRight = 0x2,
  qctoJustify = 0x3,
  qctoVertAlignMask = 0x30,  // 0 top, 1 centre, 2 bottom, 3 rows spread over the height
  qctoTop = 0x00,
  qctoCenterVert = 0x10,
  qctoBottom = 0x20,
  qctoSpreadVert = 0x30,
  qctoLeftInside = 0x40,          // a row placed left of the rectangle moves to its left edge
  qctoTopInside = 0x80,           // rows placed above the rectangle start at its top edge
  qctoWordBreak = 0x100,          // long rows wrap at break characters
  qctoSingleLine = 0x200,         // one row; line breaks are ordinary characters
  qctoExpandTabs = 0x400,         // tabs expanded (every 8 average character widths)
  qctoEndEllipsis = 0x800,        // a row cut at the right shows "..."
  qctoExternalLeading = 0x2000,   // the font's external leading is added to the row height
  qctoFullRowsOnly = 0x4000,      // only rows that fit completely
  qctoNoClip = 0x8000,            // no clipping to the rectangle
  qctoPassThrough = 0x10000,      // kept in the parameters; no effect here
  qctoCharBreak = 0x20000,        // a word too wide for a row may break between characters
  qctoMeasureOnly = 0x100000,     // compute the needed rectangle instead of drawing
  qctoReturnRowCount = 0x200000,  // the result is the row count instead of the height
};

struct TqcTextParams {
  int FontHeight = 0;       // the font's character cell height
  int ExternalLeading = 0;  // the font's external leading with qctoExternalLeading, else 0
  int RowHeight = 0;        // FontHeight + ExternalLeading
  int EllipsisWidth = 0;    // width of "..." with qctoEndEllipsis, else 0
  char32_t BreakChar = ' ';
  int HorzAlign = 0;
  int VertAlign = 0;
  bool WordBreak = false;
  bool SingleLine = false;
  bool ExpandTabs = false;
  bool EndEllipsis = false;
  bool IncludeExternalLeading = false;
  bool FullRowsOnly = false;
  bool NoClip = false;
  bool PassThrough = false;
  bool LeftInside = false;
  bool TopInside = false;
  bool CharBreak = false;
  bool ReturnRowCount = false;
  bool MeasureOnly = false;
  int MaxCharWidth = 0;
};

struct TqcTextRow {
  const char* Text = nullptr;  // the row's first byte in the text laid out
  int TextLength = 0;          // characters (code points)
  TSize TextExtent;            // as measured, tabs expanded with ExpandTabs
  int BreakCount = 0;          // break characters and tabs in the row
  int TextOriginX = 0, TextOriginY = 0;  // where the row is drawn
  int StartOffset = 0;         // characters from the start of the text to the row
  int TextSize = 0;            // bytes of the row
};
using TqcTextRows = std::vector<TqcTextRow>;

void qcPrepareTextParams(HDC DC, int Format, TqcTextParams& Params);
// Makes the canvas's font and handle ready first.
void qcPrepareCanvasTextParams(TqcCanvas* Canvas, int Format, TqcTextParams& Params);

// Breaks Text into rows for R, written from Rows[0] on (Rows grows when needed;
// RowCount tells how many are valid). False only when the text needed more
// than MaxRowCount rows (0 or less: no limit); never with SingleLine or
// MeasureOnly. The rows point into Text, which must outlive them.
bool qcMakeTextRows(HDC DC, const String& Text, const TRect& R, int MaxRowCount, TqcTextRows& Rows, int& RowCount,
                    const TqcTextParams& Params);
// The canvas form; clears Rows first.
bool qcMakeCanvasTextRows(TqcCanvas* Canvas, const String& Text, const TRect& R, int MaxRowCount, TqcTextRows& Rows,
                          int& RowCount, const TqcTextParams& Params);

// Computes TextOriginX and TextOriginY of the first RowCount rows (the text
// the rows point into must still be there: centred and right-aligned rows are
// placed by the width they show, without the break that ended them).
void qcPlaceTextRows(HDC DC, const TRect& R, const TqcTextParams& Params, int RowCount, TqcTextRows& Rows);

// Result is R with Left + LeftIndent and Right - RightIndent.
void qcIndentTextRect(const TRect& R, const TqcTextParams& Params, int LeftIndent, TRect& Result, int RightIndent);
// The reverse: R widened by the indents.
void qcUnindentTextRect(const TRect& R, const TqcTextParams& Params, int LeftIndent, TRect& Result, int RightIndent);

// Draws placed rows in the context's font and text colour, the background
// left as it is; characters [SelStart, SelStart + SelLength) are drawn in
// SelTextColor on SelBkColor. Truncated: the text did not fit in the rows.
void qcTextRowsOutHigh(HDC DC, const TRect& R, const TqcTextParams& Params, bool Truncated, TColor SelTextColor,
                       TColor SelBkColor, int SelLength, int SelStart, int RowCount, const TqcTextRows& Rows);

// The largest width among the first N rows (N clipped to the rows; 0 without rows).
int qcGetLongestTextRowWidth(const TqcTextRows& Rows, int N);

// Lays out and draws Text in R less the indents, or with qctoMeasureOnly sets
// R to the rectangle the text needs. Answers the height used, or the row count
// with qctoReturnRowCount or when the height is 0.
int qcTextOutEx(HDC DC, const String& Text, TRect& R, int LeftIndent, int RightIndent, int MaxRowCount,
                TColor SelTextColor, TColor SelBkColor, int SelLength, int SelStart, int Format);
// The canvas form, without a selection.
int qcTextOut(TqcCanvas* Canvas, const String& Text, TRect& R, int Format, int LeftIndent = 0, int RightIndent = 0,
              int MaxRowCount = 0);
