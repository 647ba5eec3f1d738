// Message texts of the data layer.
#pragma once

#include "platform/rtl/ResStrings.h"

extern const TResStringRec sqcStreamReadError;
extern const TResStringRec sqcStreamWriteError;
extern const TResStringRec sqcItemAlreadyExists;
extern const TResStringRec sqcRecordIndexError;
extern const TResStringRec sqcItemIndexError;
extern const TResStringRec sqcRowIndexError;
extern const TResStringRec sqcGetInfoForCompareNotImplemented;
extern const TResStringRec sqcDetailFilterControllerNotFound;
extern const TResStringRec sqcDataControllerNotInGridMode;
