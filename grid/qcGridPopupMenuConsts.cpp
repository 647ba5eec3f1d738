/*
 * Defines the caption texts of the grid menus as resource strings, each pairing a lookup key with
 * its English text. Including the header first matters: a const at namespace scope has internal
 * linkage unless an extern declaration was seen before, so without it the other files would not
 * link. The key repeats the variable's name, so renaming one means changing both.
 */
#include "grid/qcGridPopupMenuConsts.h"

const TResStringRec sqcGridSortColumnAsc = {"sqcGridSortColumnAsc", "Sort Ascending"};
const TResStringRec sqcGridSortColumnDesc = {"sqcGridSortColumnDesc", "Sort Descending"};
const TResStringRec sqcGridGroupByThisField = {"sqcGridGroupByThisField", "Group By This Field"};
const TResStringRec sqcGridRemoveThisGroupItem = {"sqcGridRemoveThisGroupItem", "Remove from grouping"};
const TResStringRec sqcGridGroupByBox = {"sqcGridGroupByBox", "Group By Box"};
const TResStringRec sqcGridAlignmentSubMenu = {"sqcGridAlignmentSubMenu", "Alignment"};
const TResStringRec sqcGridAlignLeft = {"sqcGridAlignLeft", "Align Left"};
const TResStringRec sqcGridAlignRight = {"sqcGridAlignRight", "Align Right"};
const TResStringRec sqcGridAlignCenter = {"sqcGridAlignCenter", "Align Center"};
const TResStringRec sqcGridRemoveColumn = {"sqcGridRemoveColumn", "Remove This Column"};
const TResStringRec sqcGridFieldChooser = {"sqcGridFieldChooser", "Field Chooser"};
const TResStringRec sqcGridBestFit = {"sqcGridBestFit", "Best Fit"};
const TResStringRec sqcGridBestFitAllColumns = {"sqcGridBestFitAllColumns", "Best Fit (all columns)"};
const TResStringRec sqcGridShowFooter = {"sqcGridShowFooter", "Footer"};
const TResStringRec sqcGridShowGroupFooter = {"sqcGridShowGroupFooter", "Group Footers"};
// The summary captions are short words naming the result; the group ends with the entry for having
// no summary.
const TResStringRec sqcGridSumMenuItem = {"sqcGridSumMenuItem", "Sum"};
const TResStringRec sqcGridMinMenuItem = {"sqcGridMinMenuItem", "Min"};
const TResStringRec sqcGridMaxMenuItem = {"sqcGridMaxMenuItem", "Max"};
const TResStringRec sqcGridCountMenuItem = {"sqcGridCountMenuItem", "Count"};
const TResStringRec sqcGridAvgMenuItem = {"sqcGridAvgMenuItem", "Average"};
const TResStringRec sqcGridNoneMenuItem = {"sqcGridNoneMenuItem", "None"};
