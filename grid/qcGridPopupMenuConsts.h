// Captions of the grid's built-in header and footer menus.
#pragma once

#include "platform/rtl/ResStrings.h"

// Declares the menu captions so that menu code can share the single objects defined in the
// matching source file. Each needs extern, since a plain const here would ask for a definition in
// every including file. A new caption takes a declaration here and a definition there; a missing
// definition shows up at link time.
extern const TResStringRec sqcGridSortColumnAsc;
extern const TResStringRec sqcGridSortColumnDesc;
extern const TResStringRec sqcGridGroupByThisField;
extern const TResStringRec sqcGridRemoveThisGroupItem;
extern const TResStringRec sqcGridGroupByBox;
extern const TResStringRec sqcGridAlignmentSubMenu;
extern const TResStringRec sqcGridAlignLeft;
extern const TResStringRec sqcGridAlignRight;
extern const TResStringRec sqcGridAlignCenter;
extern const TResStringRec sqcGridRemoveColumn;
extern const TResStringRec sqcGridFieldChooser;
extern const TResStringRec sqcGridBestFit;
extern const TResStringRec sqcGridBestFitAllColumns;
extern const TResStringRec sqcGridShowFooter;
extern const TResStringRec sqcGridShowGroupFooter;
extern const TResStringRec sqcGridSumMenuItem;
extern const TResStringRec sqcGridMinMenuItem;
extern const TResStringRec sqcGridMaxMenuItem;
extern const TResStringRec sqcGridCountMenuItem;
extern const TResStringRec sqcGridAvgMenuItem;
extern const TResStringRec sqcGridNoneMenuItem;
