#include "qcFilterConsts.h"

TqcFilterGetResourceStringProc qcFilterGetResourceStringProc = nullptr;

String qcFilterGetResourceString(const TResStringRec* ResString) {
  if (qcFilterGetResourceStringProc) return qcFilterGetResourceStringProc(ResString);
  return LoadResString(ResString);
}

const TResStringRec sqcFilterOperatorEqual = {"sqcFilterOperatorEqual", "="};
const TResStringRec sqcFilterOperatorNotEqual = {"sqcFilterOperatorNotEqual", "<>"};
const TResStringRec sqcFilterOperatorLess = {"sqcFilterOperatorLess", "<"};
const TResStringRec sqcFilterOperatorLessEqual = {"sqcFilterOperatorLessEqual", "<="};
const TResStringRec sqcFilterOperatorGreater = {"sqcFilterOperatorGreater", ">"};
const TResStringRec sqcFilterOperatorGreaterEqual = {"sqcFilterOperatorGreaterEqual", ">="};
const TResStringRec sqcFilterOperatorLike = {"sqcFilterOperatorLike", "LIKE"};
const TResStringRec sqcFilterOperatorNotLike = {"sqcFilterOperatorNotLike", "NOT LIKE"};
const TResStringRec sqcFilterOperatorBetween = {"sqcFilterOperatorBetween", "BETWEEN"};
const TResStringRec sqcFilterOperatorNotBetween = {"sqcFilterOperatorNotBetween", "NOT BETWEEN"};
const TResStringRec sqcFilterOperatorInList = {"sqcFilterOperatorInList", "IN"};
const TResStringRec sqcFilterOperatorNotInList = {"sqcFilterOperatorNotInList", "NOT IN"};
const TResStringRec sqcFilterOperatorNull = {"sqcFilterOperatorNull", "="};
const TResStringRec sqcFilterOperatorNotNull = {"sqcFilterOperatorNotNull", "<>"};
const TResStringRec sqcFilterDescEqual = {"sqcFilterDescEqual", "equals"};
const TResStringRec sqcFilterDescNotEqual = {"sqcFilterDescNotEqual", "does not equal"};
const TResStringRec sqcFilterDescLess = {"sqcFilterDescLess", "is less than"};
const TResStringRec sqcFilterDescLessEqual = {"sqcFilterDescLessEqual", "is less than or equal to"};
const TResStringRec sqcFilterDescGreater = {"sqcFilterDescGreater", "is greater than"};
const TResStringRec sqcFilterDescGreaterEqual = {"sqcFilterDescGreaterEqual", "is greater than or equal to"};
const TResStringRec sqcFilterDescLike = {"sqcFilterDescLike", "like"};
const TResStringRec sqcFilterDescNotLike = {"sqcFilterDescNotLike", "not like"};
const TResStringRec sqcFilterDescBeginsWith = {"sqcFilterDescBeginsWith", "begins with"};
const TResStringRec sqcFilterDescDoesNotBeginWith = {"sqcFilterDescDoesNotBeginWith", "does not begin with"};
const TResStringRec sqcFilterDescEndsWith = {"sqcFilterDescEndsWith", "ends with"};
const TResStringRec sqcFilterDescDoesNotEndWith = {"sqcFilterDescDoesNotEndWith", "does not end with"};
const TResStringRec sqcFilterDescContains = {"sqcFilterDescContains", "contains"};
const TResStringRec sqcFilterDescDoesNotContain = {"sqcFilterDescDoesNotContain", "does not contain"};
const TResStringRec sqcFilterDescBetween = {"sqcFilterDescBetween", "between"};
const TResStringRec sqcFilterDescNotBetween = {"sqcFilterDescNotBetween", "not between"};
const TResStringRec sqcFilterDescInList = {"sqcFilterDescInList", "in"};
const TResStringRec sqcFilterDescNotInList = {"sqcFilterDescNotInList", "not in"};
const TResStringRec sqcFilterDescYesterday = {"sqcFilterDescYesterday", "is yesterday"};
const TResStringRec sqcFilterDescToday = {"sqcFilterDescToday", "is today"};
const TResStringRec sqcFilterDescTomorrow = {"sqcFilterDescTomorrow", "is tomorrow"};
const TResStringRec sqcFilterDescLastWeek = {"sqcFilterDescLastWeek", "is last week"};
const TResStringRec sqcFilterDescLastMonth = {"sqcFilterDescLastMonth", "is last month"};
const TResStringRec sqcFilterDescLastYear = {"sqcFilterDescLastYear", "is last year"};
const TResStringRec sqcFilterDescThisWeek = {"sqcFilterDescThisWeek", "is this week"};
const TResStringRec sqcFilterDescThisMonth = {"sqcFilterDescThisMonth", "is this month"};
const TResStringRec sqcFilterDescThisYear = {"sqcFilterDescThisYear", "is this year"};
const TResStringRec sqcFilterDescNextWeek = {"sqcFilterDescNextWeek", "is next week"};
const TResStringRec sqcFilterDescNextMonth = {"sqcFilterDescNextMonth", "is next month"};
const TResStringRec sqcFilterDescNextYear = {"sqcFilterDescNextYear", "is next year"};
const TResStringRec sqcFilterDescNull = {"sqcFilterDescNull", "is blank"};
const TResStringRec sqcFilterDescNotNull = {"sqcFilterDescNotNull", "is not blank"};
const TResStringRec sqcFilterAndCaption = {"sqcFilterAndCaption", "and"};
const TResStringRec sqcFilterOrCaption = {"sqcFilterOrCaption", "or"};
const TResStringRec sqcFilterNotCaption = {"sqcFilterNotCaption", "not"};
const TResStringRec sqcFilterBlankCaption = {"sqcFilterBlankCaption", "blank"};
const TResStringRec sqcFilterBoxAllCaption = {"sqcFilterBoxAllCaption", "(All)"};
const TResStringRec sqcFilterBoxCustomCaption = {"sqcFilterBoxCustomCaption", "(Custom...)"};
const TResStringRec sqcFilterBoxBlanksCaption = {"sqcFilterBoxBlanksCaption", "(Blanks)"};
const TResStringRec sqcFilterBoxNonBlanksCaption = {"sqcFilterBoxNonBlanksCaption", "(NonBlanks)"};
