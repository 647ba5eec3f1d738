#include "qcDataConsts.h"

const TResStringRec sqcStreamReadError = {"sqcStreamReadError", "Stream read error"};
const TResStringRec sqcStreamWriteError = {"sqcStreamWriteError", "Stream write error"};
const TResStringRec sqcItemAlreadyExists = {"sqcItemAlreadyExists", "Item already exists"};
const TResStringRec sqcRecordIndexError = {"sqcRecordIndexError", "RecordIndex out of range"};
const TResStringRec sqcItemIndexError = {"sqcItemIndexError", "ItemIndex out of range"};
const TResStringRec sqcRowIndexError = {"sqcRowIndexError", "RowIndex out of range"};
const TResStringRec sqcGetInfoForCompareNotImplemented = {"sqcGetInfoForCompareNotImplemented", "GetInfoForCompare not implemented"};
const TResStringRec sqcDetailFilterControllerNotFound = {"sqcDetailFilterControllerNotFound", "DetailFilterController not found"};
const TResStringRec sqcDataControllerNotInGridMode = {"sqcDataControllerNotInGridMode", "DataController not in GridMode"};
