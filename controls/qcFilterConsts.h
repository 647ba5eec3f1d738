// Texts of the filter operators, the caption words and the filter drop-down entries.
//
// They are read through qcFilterGetResourceString: a program that installs its own
// loader in qcFilterGetResourceStringProc supplies every text itself (to translate
// the filter captions); otherwise the resource-string lookup gives them.
#pragma once

#include "platform/rtl/ResStrings.h"

using TqcFilterGetResourceStringProc = String (*)(const TResStringRec* ResString);
extern TqcFilterGetResourceStringProc qcFilterGetResourceStringProc;
String qcFilterGetResourceString(const TResStringRec* ResString);
inline String qcFilterGetResourceString(const TResStringRec& ResString) { return qcFilterGetResourceString(&ResString); }

extern const TResStringRec sqcFilterOperatorEqual;
extern const TResStringRec sqcFilterOperatorNotEqual;
extern const TResStringRec sqcFilterOperatorLess;
extern const TResStringRec sqcFilterOperatorLessEqual;
extern const TResStringRec sqcFilterOperatorGreater;
extern const TResStringRec sqcFilterOperatorGreaterEqual;
extern const TResStringRec sqcFilterOperatorLike;
extern const TResStringRec sqcFilterOperatorNotLike;
extern const TResStringRec sqcFilterOperatorBetween;
extern const TResStringRec sqcFilterOperatorNotBetween;
extern const TResStringRec sqcFilterOperatorInList;
extern const TResStringRec sqcFilterOperatorNotInList;
extern const TResStringRec sqcFilterOperatorNull;
extern const TResStringRec sqcFilterOperatorNotNull;
extern const TResStringRec sqcFilterDescEqual;
extern const TResStringRec sqcFilterDescNotEqual;
extern const TResStringRec sqcFilterDescLess;
extern const TResStringRec sqcFilterDescLessEqual;
extern const TResStringRec sqcFilterDescGreater;
extern const TResStringRec sqcFilterDescGreaterEqual;
extern const TResStringRec sqcFilterDescLike;
extern const TResStringRec sqcFilterDescNotLike;
extern const TResStringRec sqcFilterDescBeginsWith;
extern const TResStringRec sqcFilterDescDoesNotBeginWith;
extern const TResStringRec sqcFilterDescEndsWith;
extern const TResStringRec sqcFilterDescDoesNotEndWith;
extern const TResStringRec sqcFilterDescContains;
extern const TResStringRec sqcFilterDescDoesNotContain;
extern const TResStringRec sqcFilterDescBetween;
extern const TResStringRec sqcFilterDescNotBetween;
extern const TResStringRec sqcFilterDescInList;
extern const TResStringRec sqcFilterDescNotInList;
extern const TResStringRec sqcFilterDescYesterday;
extern const TResStringRec sqcFilterDescToday;
extern const TResStringRec sqcFilterDescTomorrow;
extern const TResStringRec sqcFilterDescLastWeek;
extern const TResStringRec sqcFilterDescLastMonth;
extern const TResStringRec sqcFilterDescLastYear;
extern const TResStringRec sqcFilterDescThisWeek;
extern const TResStringRec sqcFilterDescThisMonth;
extern const TResStringRec sqcFilterDescThisYear;
extern const TResStringRec sqcFilterDescNextWeek;
extern const TResStringRec sqcFilterDescNextMonth;
extern const TResStringRec sqcFilterDescNextYear;
extern const TResStringRec sqcFilterDescNull;
extern const TResStringRec sqcFilterDescNotNull;
extern const TResStringRec sqcFilterAndCaption;
extern const TResStringRec sqcFilterOrCaption;
extern const TResStringRec sqcFilterNotCaption;
extern const TResStringRec sqcFilterBlankCaption;
extern const TResStringRec sqcFilterBoxAllCaption;
extern const TResStringRec sqcFilterBoxCustomCaption;
extern const TResStringRec sqcFilterBoxBlanksCaption;
extern const TResStringRec sqcFilterBoxNonBlanksCaption;
